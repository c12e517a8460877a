// The editor object: the timeline's rows and handlers, the after-edit refresh, undo and redo, and the
// current scene kept by id.
#include "engine/gui/workspace/editor_workspace.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/editing/runtime_resource_changes.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/timeline/timeline_entries_builder.h"
#include "engine/gui/workspace/edit_times.h"
#include "engine/gui/workspace/keyframe_entry_start.h"
#include "engine/gui/workspace/picker_folders.h"
#include "engine/meshes/mesh_preview_build_job.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "gui/gui_manager.h"
#include "platform/font.h"

namespace velmar::gamedev::engine::gui {

// The row keeps its kind as a plain integer, so a number outside the enum also reaches the default
// and gives none instead of naming a record of the wrong kind.
timeline_target_kind target_kind_for_entry_kind(std::int32_t kind) {
    switch (static_cast<timeline_entry_kind>(kind)) {
        case timeline_entry_kind::light:
            return timeline_target_kind::light;
        case timeline_entry_kind::camera:
            return timeline_target_kind::camera;
        case timeline_entry_kind::object:
            return timeline_target_kind::object;
        case timeline_entry_kind::texture:
            return timeline_target_kind::texture;
        case timeline_entry_kind::scene:
            return timeline_target_kind::scene;
        case timeline_entry_kind::audio:
            return timeline_target_kind::audio_track;
        case timeline_entry_kind::framebuffer_layer:
            return timeline_target_kind::framebuffer_layer;
        case timeline_entry_kind::postprocess:
            return timeline_target_kind::postprocess;
        default:
            return timeline_target_kind::none;
    }
}

// The remembered folders are read once, here. last_preset_folders_ is filled by position (texture,
// color, mesh), so this order has to stay in step with the preset kinds.
editor_workspace::editor_workspace(ZudaDedudoApp& app) : app_(app), untitled_path_(app.project_path()) {
    const picker_folders remembered = read_picker_folders(editor_settings_file());
    last_save_folder_ = remembered.last_save;
    last_project_folder_ = remembered.last_project;
    last_use_folder_ = remembered.last_use;
    last_export_folder_ = remembered.last_export;
    last_preset_folders_ = {remembered.last_texture_preset, remembered.last_color_preset, remembered.last_mesh};
}

// The keyframe editors go first, then the manager with every control, then the fonts they drew with.
editor_workspace::~editor_workspace() = default;

project& editor_workspace::document() { return app_.project(); }

// Goes straight to the history, without the blend handling of execute_scene_command, and updates
// no view: the caller refreshes when the result is ok, as the track reorder handler does.
timeline_command_result editor_workspace::execute(const timeline_command& command) {
    return app_.history().execute(app_.project(), command);
}

// ---- Views ----

void editor_workspace::rebuild_timeline_entries() {
    if (timeline == nullptr) return;
    // Written over the rows shown now, so a rebuild reuses their memory.
    std::vector<timeline_entry> rows = std::move(timeline->rows);
    // From the move above until set_entries the widget's own rows are in a moved-from state, so
    // nothing may read them in between.
    build_timeline_entries(document(), rows);
    timeline->set_entries(std::move(rows));
    install_timeline_handlers();
}

// Only bounds the time to +-max_edit_time; a negative position stays negative here, while
// evaluate_after_edit raises it to 0.
void editor_workspace::follow_playback_position(float seconds) {
    if (timeline != nullptr) timeline->current_time = sane_time(seconds);
}

void editor_workspace::refresh_scene_manager() {
    if (scene_manager_visible()) scene_manager_set_project(document(), current_scene_index());
}

// When mark() gives true, the rows, the editors and the evaluation are skipped here and left to
// follow_up_edits, the callback edit_follow_up_ was built with. The scene index, the open windows
// and the unsaved state are brought up to date in either case.
void editor_workspace::refresh_after_edit() {
    // Within a frame of several acts, what costs the whole project or picture waits for the passes to end: one
    // rebuild and one evaluation a frame, however many keys of it wrote. The windows are what a pass reads.
    const bool once_a_frame = edit_follow_up_.mark();
    // Has to come first: the edit may have moved or removed scenes, and refresh_scene_manager
    // below passes the current index on.
    follow_current_scene();
    if (!once_a_frame) {
        rebuild_timeline_entries();
        refresh_editors();
    }
    refresh_keyframe_window();
    refresh_property_editor();
    refresh_scene_manager();
    if (!once_a_frame) evaluate_after_edit();
    // Hands over the history's state whichever way it is, so a refresh can clear the pending edit
    // as well as set it.
    app_.set_pending_edit(app_.history().has_unsaved_changes());
}

// Does exactly what refresh_after_edit leaves out when mark() gives true, in the same order. A
// step deferred there has to be added here too, or it is lost for that frame.
void editor_workspace::follow_up_edits() {
    rebuild_timeline_entries();
    refresh_editors();
    evaluate_after_edit();
}

// Without a runtime and its host nothing happens, the stats refresh included.
void editor_workspace::evaluate_after_edit() {
    playback::runtime_context* ctx = app_.runtime();
    if (ctx != nullptr && ctx->host) {
        // sane_time goes first so that max never sees NaN: NaN gives 0, -2.5 gives 0, 4 stays 4
        // and 2e9 becomes 1e9. The runtime's position, its last frame time and the widget's time
        // then all take this one value.
        const float p = std::max(sane_time(ctx->position), 0.0f);
        ctx->position = p;
        // The next transport advance counts none of the time the edit took.
        ctx->previous_wall_seconds = ctx->wall_seconds;
        ctx->last_frame_time = p;
        ctx->host->evaluate_at(p, true, true);
        if (timeline != nullptr) timeline->current_time = p;
        refresh_stats_panel();
    }
}

bool editor_workspace::undo() {
    // Settled before the step, since applying a pending modeler edit adds a step of its own, which
    // is then the one undo_last takes back. The previewed track's id is also read beforehand,
    // because the step can move or remove that track.
    settle_modeler_edit(true);
    const std::optional<std::string> previewed = previewed_track_id();
    edit_history& history = app_.history();
    if (!history.undo_last(app_.project())) return false;
    // The undone step keeps the project as it was before the undo.
    const runtime_resource_changes changes =
        find_runtime_resource_changes(history.redo.back().state.resources, document().resources);
    follow_previewed_track(previewed);
    // Tells the window refreshes that the values come from a history step. They run inside this
    // call even when the costly part is deferred, so the flag can be cleared right after it.
    history_stepped_ = true;
    refresh_after_edit();
    history_stepped_ = false;
    // Uses the difference taken before the refresh, while the top of the redo list was certain to
    // be this step.
    follow_resource_changes(changes);
    return true;
}

bool editor_workspace::redo() {
    settle_modeler_edit(false);
    const std::optional<std::string> previewed = previewed_track_id();
    edit_history& history = app_.history();
    if (!history.redo_last(app_.project())) return false;
    // The mirror of undo: after redo_last, the project as it was before the redo lies on top of
    // the undo list.
    const runtime_resource_changes changes =
        find_runtime_resource_changes(history.undo.back().state.resources, document().resources);
    follow_previewed_track(previewed);
    history_stepped_ = true;
    refresh_after_edit();
    history_stepped_ = false;
    follow_resource_changes(changes);
    return true;
}

void editor_workspace::refresh_property_editor() {
    if (inspector != nullptr && !property_editor_applying_) inspector->refresh(document(), history_stepped_);
}

// ---- The current scene ----

std::uint64_t editor_workspace::current_scene_index() const { return app_.current_scene(); }

// Stores the id and the index as a pair. An index past the end stores an empty id, which makes
// follow_current_scene skip its search and go by the index alone.
void editor_workspace::remember_current_scene() {
    const auto& scenes = app_.project().scenes;
    current_scene_seen_ = app_.current_scene();
    current_scene_id_ = current_scene_seen_ < scenes.size() ? scenes[current_scene_seen_].id : std::string();
}

// Keeps the same scene current when the list changes. With A, B, C and B current at 1, a re-sort
// to B, A, C finds B at 0 and selects it. When the id is gone the old index is clamped: deleting C
// at 2 leaves two scenes, so min(2, 1) selects 1.
void editor_workspace::follow_current_scene() {
    const auto& scenes = document().scenes;
    // Handled apart because size() - 1 below would wrap around on an empty list.
    if (scenes.empty()) {
        app_.set_current_scene(0);
        remember_current_scene();
        return;
    }
    std::uint64_t index = app_.current_scene();
    // The application may have chosen a scene itself (a load, a new project): that choice stands.
    if (index == current_scene_seen_ && !current_scene_id_.empty()) {
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            if (scenes[i].id == current_scene_id_) {
                index = i;
                break;
            }
        }
    }
    app_.set_current_scene(std::min<std::uint64_t>(index, scenes.size() - 1));
    remember_current_scene();
}

// Repairs only an index past the end, by taking the last scene; it does not search by id. The
// pointer leads into the project's scene list, so don't hold it across an edit that may change
// that list.
scene_record* editor_workspace::current_scene() {
    auto& scenes = document().scenes;
    if (scenes.empty()) return nullptr;
    if (app_.current_scene() >= scenes.size()) {
        app_.set_current_scene(scenes.size() - 1);
        remember_current_scene();
    }
    return &scenes[app_.current_scene()];
}

// ---- The handlers ----

void editor_workspace::install_timeline_handlers() {
    // The widget must exist; rebuild_timeline_entries has checked that before it calls this.
    gui_timeline& t = *timeline;
    // Each handler holds the editor only; it copies the row first, since a refresh replaces the rows
    // (and the handlers) while it runs.
    editor_workspace* const w = this;
    t.on_keyframe_edit = [w](const entry& r, float time) {
        const entry row = r;
        w->edit_keyframe_at(row, sane_time(time), std::string());
    };
    // Makes a handler from an operation that takes a row and a time and reports whether it wrote.
    // w and op are captured by value because the handler outlives this function.
    const auto refreshing = [w](bool (editor_workspace::*op)(const entry&, float)) {
        return [w, op](const entry& r, float time) {
            const entry row = r;
            // The refresh comes last because it can replace this very handler, after which its
            // captures must not be read.
            if ((w->*op)(row, sane_time(time))) w->refresh_after_edit();
        };
    };
    t.on_keyframe_add = refreshing(&editor_workspace::add_keyframe_at);
    t.on_procedural_keyframe_add = refreshing(&editor_workspace::add_procedural_keyframe_at);
    t.on_remove_keyframe_add = refreshing(&editor_workspace::add_remove_keyframe_at);
    t.on_keyframe_delete = refreshing(&editor_workspace::delete_keyframe_at);
    t.on_keyframe_move = [w](const entry& r, float from, float to) {
        const entry row = r;
        const float target = sane_time(to);
        std::string& refusal = w->app().history().last_result.message;
        // Emptied first, so that a move that fails without reaching the history does not show the
        // message of an earlier command.
        refusal.clear();
        if (!w->move_keyframe_at(row, sane_time(from), target)) {
            // A drop onto a time the track already holds is refused: say so where the user looks.
            if (!refusal.empty()) w->show_message("KEYFRAME NOT MOVED", refusal);
            return;
        }
        // The playhead follows the key only once the move was accepted; a refused drop leaves it
        // where it was.
        w->app().set_playback_time(target);
        w->refresh_after_edit();
    };
    t.on_numeric_value_edit = [w](const entry& r, float time, const std::string& property, float value) {
        const entry row = r;
        if (w->set_inspector_number_at(row, sane_time(time), property, value)) w->refresh_after_edit();
    };
    t.on_bool_value_edit = [w](const entry& r, float time, const std::string& property, bool value) {
        const entry row = r;
        if (w->set_inspector_flag_at(row, sane_time(time), property, value)) w->refresh_after_edit();
    };
    t.on_string_value_menu = [w](const entry& r, float time, const std::string& property, float x, float y) {
        const entry row = r;
        w->show_string_inspector_value_menu(row, sane_time(time), property, x, y);
    };
    t.on_scene_range_change = [w](const entry& r, float start, float end) {
        const entry row = r;
        double new_start = sane_time(double{start});
        double new_end = sane_time(double{end});
        const auto& scenes = w->document().scenes;
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            // Rows carry the effective id, which also depends on the scene's position, so each
            // stored id is converted before comparing. If none matches, the command below still
            // gets the bounded times as handed over.
            if (effective_scene_id(scenes[i].id, i) != row.scene_id) continue;
            // Keeps the full precision of the edge that was not dragged: a stored end of 0.1 shows
            // as the float 0.1, slightly off, and when that same float comes back the stored
            // double is used.
            const double kept_start = dragged_or_kept(start, row.start_time, scenes[i].start_time, new_start);
            const double kept_end = dragged_or_kept(end, row.end_time, scenes[i].end_time, new_end);
            // A stored edge is put back only while the range keeps a positive length; otherwise
            // the handed edge stands. The end is tested against the start just chosen, so the
            // order of these two lines matters.
            if (kept_start < new_end) new_start = kept_start;
            if (new_start < kept_end) new_end = kept_end;
            break;
        }
        const timeline_command_result result =
            w->execute_scene_command(make_trim_scene_command(row.scene_id, new_start, new_end));
        if (result.ok) w->refresh_after_edit();
        else w->show_scene_refusal(result);
    };
    // Passes the times on as they come and leaves bounding and refreshing to the setter, as the
    // clip handler below does.
    t.on_audio_clip_range_change = [w](const entry& r, float start, float end) {
        const entry row = r;
        w->set_audio_clip_time_range(row, start, end);
    };
    t.on_timeline_clip_range_change = [w](const entry& r, float start, float end) {
        const entry row = r;
        w->set_timeline_clip_time_range(row, start, end);
    };
    // A key that matches no scene leaves the selection alone, unlike select_scene_by_id, which
    // falls back to the first scene.
    t.on_scene_select = [w](const std::string& key) {
        const std::string scene_key = key;
        const auto& scenes = w->document().scenes;
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            if (effective_scene_id(scenes[i].id, i) == scene_key) {
                w->select_scene(i);
                return;
            }
        }
    };
    t.on_scene_reorder = [w](const std::string& key, std::uint64_t index, bool keep_times) {
        const std::string scene_key = key;
        const timeline_command_result result =
            w->execute_scene_command(make_reorder_scene_command(scene_key, index, keep_times ? 1 : 0));
        // Called for a refused reorder too; the result goes along so that the common ending can
        // tell the two apart.
        w->finish_scene_command(result, scene_key);
    };
    t.on_track_reorder = [w](const entry& r, std::uint64_t index) {
        const entry row = r;
        // A row kind without a target gives none here. The command is still sent, and the views
        // follow only if the history takes it.
        const timeline_target_ref target{row.scene_id, row.item_id, target_kind_for_entry_kind(row.kind)};
        if (w->execute(make_reorder_track_command(target, index)).ok) w->refresh_after_edit();
    };
    t.on_scene_context_menu = [w](const std::string& key, float x, float y) {
        const std::string scene_key = key;
        w->show_scene_context_menu(scene_key, x, y);
    };
    // Scrubbing moves only the playback position, so it makes no history step and needs no refresh
    // after an edit.
    t.on_time_scrub = [w](float time) { w->app().set_playback_time(sane_time(time)); };
    t.on_row_context_menu = [w](const entry& r, float time, float x, float y, std::vector<std::uint64_t> keys) {
        const entry row = r;
        w->show_row_context_menu(row, sane_time(time), x, y, std::move(keys));
    };
}

}  // namespace velmar::gamedev::engine::gui
