/*
 * Runs the camera, light and object keyframe windows and decides, for a clicked timeline key,
 * whether one of them or the property editor opens. Setup creates an editor per window and wires
 * its callbacks; opening loads one key and hides the other windows. Each edit then runs as a
 * history command under a merge key that belongs to that opening. While a number is being typed,
 * the shared entry record keeps the project and history mark from before the first keystroke, so
 * cancelling or retyping the old text can restore them. Undo and edits made elsewhere reach the
 * open window through its refresh.
 */
#include <fmt/format.h>

#include "engine/editing/edit_history.h"

#include "engine/app/zudadedudo_app.h"
#include "engine/gui/timeline/camera_keyframe_editor.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/timeline/light_keyframe_editor.h"
#include "engine/gui/timeline/object_keyframe_editor.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/gui/workspace/keyframe_entry_start.h"
#include "engine/gui/workspace/row_key_lookups.h"
#include "engine/project/distinct_key_identities.h"
#include "engine/project/project.h"
#include "engine/project/stored_bits.h"
#include "gui/gui_input_box.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The first record of the list whose effective id (prefix, position) is the row's item id.
template <typename Record>
std::optional<std::size_t> row_record(const std::vector<Record>& records, const char* prefix, const timeline_entry& row) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (effective_item_id(records[i].id, prefix, i) == row.item_id) return i;
    return std::nullopt;
}

// The kind decides how the two inner positions are read: item is the place in the scene's list of
// tracks, layers or clips, and sub the place of a modifier or key inside that item. Targets
// without such a level pass 0, as a scene settings key does for its item and an audio clip for its
// sub.
property_editor_target_ref property_target(std::int32_t kind, std::size_t scene, std::size_t item, std::size_t sub,
                                           const std::string& focus_key) {
    property_editor_target_ref t;
    t.kind = kind;
    t.scene_index = scene;
    t.item_index = item;
    t.sub_index = sub;
    t.focus_key = focus_key;
    return t;
}

// The windows' titles and heights, camera, light and object; all stand at the right of a 1920 wide frame.
struct keyframe_window_look {
    const char* title;
    float height;
};
// The position in this table is the editor kind, 0 camera, 1 light, 2 object. The same number
// picks the editor class during setup and the slot in the editor and track index arrays, so the
// order must stay in step with those.
constexpr std::array<keyframe_window_look, 3> keyframe_window_looks = {
    {{"CAMERA KEYFRAME", 360.0f}, {"LIGHT KEYFRAME", 430.0f}, {"OBJECT KEYFRAME", 360.0f}}};

// Whether the entry that began at `start` is still the box's current one: same box and opening, no commit
// since, and nothing but the entry's own writes moved the history.
bool entry_goes_on(const keyframe_entry_start* start, const toolkit::gui_input_box& box, std::uint64_t opening,
                   const edit_history& history) {
    // The null test comes first, so a caller may pass a missing entry. An undo, or an edit from
    // another part of the editor, changes the move count and thereby ends the entry; the next
    // keystroke then starts a fresh one with a new starting project.
    return start && start->box == &box && start->box_commits == box.commit_count && start->opening == opening &&
           start->history_moves == history.moves();
}

}  // namespace

void editor_workspace::setup_keyframe_editors(toolkit::gui_manager& manager, const core::font* font) {
    for (std::size_t kind = 0; kind < 3; ++kind) {
        toolkit::gui_panel* panel = manager.add_panel();
        // The left edge at 1470 plus the width of 430 ends at 1900, which leaves 20 free at the
        // right of the 1920 wide frame. The minimum size equals the initial size, so a window can
        // grow but not shrink below its layout.
        panel->x = 1470.0f;
        panel->y = 60.0f;
        panel->set_size(430.0f, keyframe_window_looks[kind].height);
        panel->set_min_size(430.0f, keyframe_window_looks[kind].height);
        panel->set_title(keyframe_window_looks[kind].title);
        std::unique_ptr<KeyframeEditorBase> editor;
        if (kind == 0) editor = std::make_unique<CameraKeyframeEditor>(manager, panel);
        if (kind == 1) editor = std::make_unique<LightKeyframeEditor>(manager, panel);
        if (kind == 2) editor = std::make_unique<ObjectKeyframeEditor>(manager, panel);
        // Setup may run again over existing editors. Everything that still points at the old
        // editor is cut here, before the owning slot is overwritten further down and destroys it.
        if (KeyframeEditorBase* old = keyframe_editors[kind]; old) {
            // The manager keeps the old window: it must never call into the editor that goes.
            if (old->panel()) {
                old->panel()->set_visible(false);
                old->panel()->set_on_close({});
            }
            // The active pointer does not own the editor, so it would dangle once the old one is
            // destroyed. The typed entry goes too, since it refers to an input box of that window.
            if (active_keyframe_editor == old) {
                active_keyframe_editor = nullptr;
                keyframe_editing = false;
                keyframe_entry_.reset();
            }
        }
        // The plain pointer is replaced before the owner: assigning the owner deletes the previous
        // editor, and at that moment the array already names the new one.
        keyframe_editors[kind] = editor.get();
        owned_keyframe_editors_[kind] = std::move(editor);
        keyframe_editors[kind]->set_font(font);
    }
    connect_keyframe_editors();
}

// Returns the workspace to having nothing selected and no key open. The editors themselves stay
// created and wired, so a later open needs no new setup; only the state that names a key in the
// project is cleared.
void editor_workspace::reset_editing_state() {
    selection = editor_selection{};
    for (KeyframeEditorBase* editor : keyframe_editors)
        if (editor && editor->panel()) editor->panel()->set_visible(false);
    active_keyframe_editor = nullptr;
    keyframe_editing = false;
    keyframe_entry_.reset();
    keyframe_editor_kind = 0;
    keyframe_scene_id.clear();
    keyframe_track_index = {};
    keyframe_index = 0;
    // The runtime's resources go: a running build stops, and the modeler's request waits for the rebuild.
    hold_mesh_builds();
}

// Scenes are matched by effective id, and more than one may answer to it. The search goes on to
// the next matching scene when the row's item is not in the current one, and stops at the first
// scene that handles the row.
void editor_workspace::edit_keyframe_at(const entry& row, float t, const std::string& focus_key) {
    const project& p = document();
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        if (effective_scene_id(p.scenes[s].id, s) != row.scene_id) continue;
        if (edit_keyframe_in_scene(s, row, t, focus_key)) return;
    }
}

// The result says whether this scene holds the row, not whether an editor opened. A row that is
// found but has no key to show still returns true, which keeps the caller from trying another
// scene with the same id.
bool editor_workspace::edit_keyframe_in_scene(std::size_t s, const entry& row, float t, const std::string& focus_key) {
    const scene_record& scene = document().scenes[s];
    // Camera, light and object rows: a procedural key opens its modifier or nothing, never the window.
    const auto track_row = [&](const auto& tracks, const char* prefix, std::int32_t modifier_kind, auto open) {
        const std::optional<std::size_t> i = row_record(tracks, prefix, row);
        if (!i) return false;
        // The time decides between the two sorts of key on a row. A procedural key must match a
        // modifier, or nothing opens; a plain key takes the nearest one in the track, so a click
        // slightly beside it still lands.
        if (row.is_procedural_key_at(t)) {
            if (const std::optional<std::size_t> m = modifier_at(tracks[*i].modifiers, t))
                open_property_editor(property_target(modifier_kind, s, *i, *m, {}));
        } else {
            (this->*open)(row.scene_id, *i, nearest_row_key(tracks[*i].keyframes, t));
        }
        return true;
    };
    switch (static_cast<timeline_entry_kind>(row.kind)) {
        case timeline_entry_kind::scene:
            // Settings keys belong to the scene itself, so the item position is 0 and the sub
            // position is the key's place in the settings list.
            if (const std::optional<std::size_t> k = key_within(scene.settings_keyframes, double{t}))
                open_property_editor(property_target(14, s, 0, *k, focus_key));
            return true;
        case timeline_entry_kind::camera:
            return track_row(scene.camera_tracks, "camera", 5, &editor_workspace::open_camera_keyframe_editor);
        case timeline_entry_kind::light:
            return track_row(scene.light_tracks, "light", 6, &editor_workspace::open_light_keyframe_editor);
        case timeline_entry_kind::object: {
            // The material channel shares its object's item id, so it has to be told apart before
            // the track lookup; its keys live in a separate list and open in the property editor
            // instead of the window.
            if (!row.is_material_channel())
                return track_row(scene.object_tracks, "object", 7, &editor_workspace::open_object_keyframe_editor);
            const std::optional<std::size_t> i = row_record(scene.object_tracks, "object", row);
            if (!i) return false;
            const object_track& track = scene.object_tracks[*i];
            // Taking the nearest key needs at least one key to choose from, so an empty list opens
            // nothing while the row still counts as handled.
            if (!track.material_keyframes.empty())
                open_property_editor(property_target(15, s, *i, nearest_material_keyframe_index(track, double{t}), focus_key));
            return true;
        }
        case timeline_entry_kind::framebuffer_layer: {
            const std::optional<std::size_t> i = row_record(scene.framebuffer_layers, "framebuffer_layer", row);
            if (!i) return false;
            const framebuffer_layer& layer = scene.framebuffer_layers[*i];
            if (row.is_procedural_key_at(t)) {
                if (const std::optional<std::size_t> m = modifier_at(layer.modifiers, t))
                    open_property_editor(property_target(8, s, *i, *m, {}));
            } else if (!layer.keyframes.empty()) {
                open_property_editor(property_target(12, s, *i, nearest_row_key(layer.keyframes, t), {}));
            }
            return true;
        }
        case timeline_entry_kind::postprocess: {
            const std::optional<std::size_t> i = row_record(scene.postprocess_tracks, "postprocess", row);
            if (!i) return false;
            const postprocess_track& track = scene.postprocess_tracks[*i];
            if (!track.keyframes.empty())
                open_property_editor(property_target(13, s, *i, nearest_row_key(track.keyframes, t), focus_key));
            return true;
        }
        case timeline_entry_kind::audio: {
            const std::optional<std::size_t> i = row_record(scene.audio_clips, "audio", row);
            if (!i) return false;
            // The clip's main row opens the clip as a whole; only its automation channel goes on
            // to look for a single control key.
            if (!row.is_channel) {
                open_property_editor(property_target(9, s, *i, 0, {}));
                return true;
            }
            // Control keys are timed from the scene's start, while the row gives timeline time.
            // With a scene starting at 10, a click at 12.5 looks for a key at 2.5, and a click at
            // 8 is held at 0.
            const double in_scene = std::max(double{t} - scene.start_time, 0.0);
            if (const std::optional<std::size_t> k = key_at(scene.audio_clips[*i].control_keyframes, in_scene))
                open_property_editor(property_target(10, s, *i, *k, focus_key));
            return true;
        }
        default:
            return true;
    }
}

// Null slots are skipped, so this can run before all editors exist. Closing a window drops the
// active editor and the typed entry, after which a late edit callback finds no active editor and
// writes nothing.
void editor_workspace::connect_keyframe_editors() {
    for (KeyframeEditorBase* editor : keyframe_editors) {
        if (!editor) continue;
        editor->on_edit = [this] { apply_keyframe_editor(); };
        editor->on_put_back = [this](const toolkit::gui_input_box* box) { put_back_keyframe_entry(box); };
        editor->on_close = [this] {
            keyframe_editing = false;
            active_keyframe_editor = nullptr;
            keyframe_entry_.reset();
        };
        editor->wire_inputs();
    }
}

void editor_workspace::open_keyframe_editor(std::int32_t kind, const std::string& scene_id,
                                            std::uint64_t track_index, std::uint64_t key_index) {
    // The kind is used as an array index without a check, so callers must pass 0, 1 or 2, as the
    // three open functions below do. An empty slot leaves all state as it was.
    KeyframeEditorBase* editor = keyframe_editors[static_cast<std::size_t>(kind)];
    if (!editor) return;
    keyframe_editing = true;
    keyframe_scene_id = scene_id;
    keyframe_editor_kind = kind;
    keyframe_track_index[static_cast<std::size_t>(kind)] = track_index;
    keyframe_index = key_index;
    for (KeyframeEditorBase* other : keyframe_editors)
        if (other && other != editor && other->panel()) other->panel()->set_visible(false);
    active_keyframe_editor = editor;
    // The opening number is part of the merge key and of the typed entry's identity. Raising it
    // keeps edits in this opening from joining the undo step of an earlier one, even when the same
    // key is opened again.
    ++keyframe_window_openings_;
    keyframe_entry_.reset();
    // The window holds its key by identity: one that another key of its list shares would name both.
    make_key_identities_distinct(app_.project());
    editor->load(app_.project(), scene_id, track_index, key_index);
    editor->bring_to_front();
}

void editor_workspace::open_camera_keyframe_editor(const std::string& scene_id, std::uint64_t track_index,
                                                   std::uint64_t key_index) {
    open_keyframe_editor(0, scene_id, track_index, key_index);
}

void editor_workspace::open_light_keyframe_editor(const std::string& scene_id, std::uint64_t track_index,
                                                  std::uint64_t key_index) {
    open_keyframe_editor(1, scene_id, track_index, key_index);
}

void editor_workspace::open_object_keyframe_editor(const std::string& scene_id, std::uint64_t track_index,
                                                   std::uint64_t key_index) {
    open_keyframe_editor(2, scene_id, track_index, key_index);
}

// Writes the active window's values into the project as one history command. True means the
// project changed and kept the change; false covers no active window, a refused or empty edit, and
// a typed entry that ended up back where it began.
bool editor_workspace::apply_keyframe_editor() {
    KeyframeEditorBase* editor = active_keyframe_editor;
    if (!editor) return false;
    const std::string merge_key = keyframe_merge_key();
    edit_history& history = app_.history();
    // Null when the edit does not come from a box being typed in; such an edit skips the entry
    // bookkeeping and is just executed.
    const toolkit::gui_input_box* typed = editor->typed_box();
    if (typed) {
        if (!entry_goes_on(keyframe_entry_.get(), *typed, keyframe_window_openings_, history)) {
            // A new entry: where it begins is kept, so that dropping it can put back exactly what it writes.
            keyframe_entry_ = std::make_unique<keyframe_entry_start>(
                keyframe_entry_start{typed, typed->commit_count, keyframe_window_openings_, typed->committed_text,
                                     history.moves(), history.mark_here(), app_.project()});
        }
        // Typed back to what it showed: the key holds its stored bits again, not the text's rounded value.
        if (typed->text == keyframe_entry_->start_text && take_back_keyframe_entry(*typed, history.revision))
            return false;
    }
    // Taken before the edit, so that a later take-back can tell whether the rest of the editor,
    // last refreshed at this revision, needs refreshing again. If the edit moves 7 to 8 and the
    // take-back returns to 7, the window alone is reloaded.
    const std::uint64_t revision = history.revision;
    const timeline_command_result r =
        history.execute_edit(app_.project(), timeline_change_kind::transform, merge_key, [editor](project& p) {
            timeline_command_result out;
            out.ok = editor->apply(p);
            out.changed = out.ok && editor->last_apply_changed();
            if (!out.ok) out.message = editor->last_error();
            return out;
        });
    // Checked before the result, because a key that has vanished may come with a refused edit. The
    // local editor pointer remains in use below even though the active one is cleared.
    if (editor->panel() && !editor->panel()->visible) {
        // The keyframe is gone: the window closed itself.
        keyframe_editing = false;
        active_keyframe_editor = nullptr;
    }
    if (!r.ok || !r.changed) return false;
    // Typed to another text for the bits the entry began with (50 where 50.000 showed): as if typed back. A
    // refused time stays typed on its message line instead.
    if (typed && keyframe_entry_ && editor->last_error().empty() &&
        same_stored_bits(app_.project(), keyframe_entry_->before) && take_back_keyframe_entry(*typed, revision))
        return false;
    if (editor->time_entry_put_back() && keyframe_entry_ && keyframe_entry_->box == editor->time_input)
        withdraw_put_back_time_entry(merge_key, keyframe_entry_->history.revision);
    // The entry's own writes: they do not end it.
    if (typed && keyframe_entry_) keyframe_entry_->history_moves = history.moves();
    // Read back from the editor, which follows its key by identity, because the edit may have
    // given the key another position in its list.
    keyframe_index = editor->keyframe_index();
    // While this flag is set, refresh_keyframe_window returns at once, so a refresh arriving from
    // inside refresh_after_edit cannot reload the boxes the user is typing in.
    keyframe_window_applying_ = true;
    refresh_after_edit();
    keyframe_window_applying_ = false;
    return true;
}

// All edits of one opening share this text, for example "keyframe window 4" for the fourth, which
// lets the history recognise them as belonging together.
std::string editor_workspace::keyframe_merge_key() const {
    return fmt::format("keyframe window {}", keyframe_window_openings_);
}

// Needs a live typed entry, which both callers make sure of. When the history cannot go back to
// the entry's mark it returns false and leaves the entry as it was, and the caller carries on with
// the normal edit.
bool editor_workspace::take_back_keyframe_entry(const toolkit::gui_input_box& box, std::uint64_t revision) {
    keyframe_entry_start& entry = *keyframe_entry_;
    edit_history& history = app_.history();
    if (!history.take_back_since(app_.project(), entry.history, entry.before, keyframe_merge_key())) return false;
    // The take-back is the entry's own doing, so the new move count is recorded and further typing
    // continues the same entry. This happens before the refresh, which may close the window and
    // clear the active editor.
    entry.history_moves = history.moves();
    if (history.revision != revision)
        refresh_after_edit();
    else
        refresh_keyframe_window();
    if (active_keyframe_editor) active_keyframe_editor->take_text_as_stored(&box);
    return true;
}

void editor_workspace::put_back_keyframe_entry(const toolkit::gui_input_box* box) {
    // Moving the entry out ends it on every path below, including the early return when no window
    // is active.
    const std::unique_ptr<keyframe_entry_start> start = std::move(keyframe_entry_);
    if (!active_keyframe_editor) return;
    edit_history& history = app_.history();
    // Compared after the take-back: an unchanged revision means that nothing had been written, so
    // a refresh of the window is enough.
    const std::uint64_t revision = history.revision;
    // The text shown again may be a rounded form of the stored value: the project itself goes back.
    if (box && entry_goes_on(start.get(), *box, keyframe_window_openings_, history) &&
        history.take_back_since(app_.project(), start->history, std::move(start->before), keyframe_merge_key()) &&
        history.revision != revision) {
        refresh_after_edit();
        return;
    }
    // Nothing of this entry is left to take back: the window shows what is stored, and nothing is written.
    refresh_keyframe_window();
}

void editor_workspace::withdraw_put_back_time_entry(const std::string& merge_key, std::uint64_t entry_began_at) {
    edit_history& history = app_.history();
    // The step can only be withdrawn while it is the newest one and nothing has been undone after
    // it.
    if (history.undo.empty() || !history.redo.empty()) return;
    const edit_history::entry& last = history.undo.back();
    // Only a step the entry began, and only when it now changes nothing at all.
    if (last.merge_key != merge_key || last.revision_before != entry_began_at || last.revision_after != history.revision)
        return;
    // The step's stored state is the project from before it, so equal bits mean that undoing it
    // would show no difference. With an entry begun at revision 12 and the project now at 15, only
    // a step spanning exactly 12 to 15 gets this far; one from 10 to 15 also holds earlier work
    // and stays.
    if (!same_stored_bits(last.state, app_.project())) return;
    history.withdraw_last(app_.project());
}

void editor_workspace::refresh_keyframe_window() {
    KeyframeEditorBase* editor = active_keyframe_editor;
    if (!editor || keyframe_window_applying_) return;
    if (!editor->refresh(document(), history_stepped_)) {
        // The keyframe is gone: the window closed itself.
        keyframe_editing = false;
        active_keyframe_editor = nullptr;
        return;
    }
    // Edits made elsewhere may have shifted the track or the key, so both positions are taken
    // again from the editor after each successful refresh.
    keyframe_track_index[static_cast<std::size_t>(keyframe_editor_kind)] = editor->track_index();
    keyframe_index = editor->keyframe_index();
}

}  // namespace velmar::gamedev::engine::gui
