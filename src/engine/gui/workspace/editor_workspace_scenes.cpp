// Scene choice and the scene operations: every change is one scene command through the history.
#include "engine/gui/workspace/editor_workspace.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/apply_timeline_command.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/gui/workspace/edit_times.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "engine/timeline/timeline_evaluation.h"

namespace velmar::gamedev::engine::gui {

// An index past the end selects the last scene instead of failing: with 3 scenes, index 7 becomes
// 2. A project without scenes stores index 0 and returns before the runtime and the panels are
// touched.
void editor_workspace::select_scene(std::uint64_t index) {
    const project& p = document();
    if (p.scenes.empty()) {
        app_.set_current_scene(0);
        remember_current_scene();
        return;
    }
    // The subtraction relies on the empty case having returned above; with no scenes the unsigned
    // size minus one would wrap to a huge index.
    const std::uint64_t i = std::min<std::uint64_t>(index, p.scenes.size() - 1);
    app_.set_current_scene(i);
    remember_current_scene();
    playback::runtime_context* ctx = app_.runtime();
    // The host is prepared with the timeline evaluated at the chosen scene's own start time, after
    // sane_time, using the runtime's resources and camera as defaults. Without a runtime or host
    // the selection still changes and only this preparation is skipped.
    if (ctx != nullptr && ctx->host) {
        playback::scene_evaluation_defaults defaults;
        defaults.resources = &ctx->resource_manager;
        defaults.camera = ctx->camera;
        ctx->host->prepare_scene(playback::evaluate_timeline(p, sane_time(p.scenes[i].start_time), defaults));
    }
    refresh_scene_manager();
    app_.sync_menu_checks();
    refresh_editors();
    refresh_stats_panel();
}

// An id that matches no scene falls back to index 0, so the first scene is selected. Looking up by
// id rather than index lets callers name a scene whose position a command has just changed.
void editor_workspace::select_scene_by_id(const std::string& id) {
    const auto& scenes = document().scenes;
    std::uint64_t index = 0;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i].id == id) {
            index = i;
            break;
        }
    }
    select_scene(index);
    rebuild_timeline_entries();
    refresh_scene_manager();
    refresh_editors();
    // The pending mark follows the history, so selecting a scene does not by itself count as an
    // edit.
    app_.set_pending_edit(app_.history().has_unsaved_changes());
}

// Common ending of the scene commands. A refused result is shown and leaves selection and windows
// as they were; an accepted one selects the scene with the given id, refreshes what shows its keys
// and syncs the runtime.
void editor_workspace::finish_scene_command(const timeline_command_result& r, const std::string& scene_id) {
    if (!r.ok) return show_scene_refusal(r);
    select_scene_by_id(scene_id);
    // The scene's keys may have moved under an open window or the inspector.
    refresh_keyframe_window();
    refresh_property_editor();
    // The rebuild ends keyframe editing: a window whose key the command only moved opens on it again.
    const KeyframeEditorBase* window = keyframe_editing ? active_keyframe_editor : nullptr;
    // Kind, scene, track and key are copied by value before the sync, because they are needed to
    // reopen the window once the sync has ended the editing.
    const std::int32_t kind = keyframe_editor_kind;
    const std::string window_scene = keyframe_scene_id;
    const std::uint64_t track = window ? window->track_index() : 0;
    const std::uint64_t key = window ? window->keyframe_index() : 0;
    app_.sync_runtime(true);
    // Reopens only when a window was being edited before the sync and the sync ended that editing;
    // a window that stayed in editing is left alone.
    if (window && !keyframe_editing) open_keyframe_editor(kind, window_scene, track, key);
}

// A refusal without a message stays silent, and a successful result is ignored.
void editor_workspace::show_scene_refusal(const timeline_command_result& r) {
    if (!r.ok && !r.message.empty()) show_message("SCENE NOT CHANGED", r.message);
}

// Runs the command inside one history edit together with the transition cuts it makes necessary,
// so both belong to the same step. A refusal by the command or by the cuts is returned from the
// edit as a failed result. The set_by_user list names the transitions that must be refused rather
// than cut.
timeline_command_result editor_workspace::execute_scene_command(const timeline_command& command,
                                                                const std::vector<scene_blend>& set_by_user) {
    const timeline_command_result r =
        app_.history().execute_edit(document(), command.change_kind(), {}, [&](project& p) {
            // Has to be collected before the command changes the project: it is the earlier state
            // that the cuts are worked out against.
            const std::vector<scene_blend> before = blends_without_endpoint(p);
            timeline_command_result applied = apply_timeline_command(p, command);
            if (!applied.ok) return applied;
            blend_cuts cuts = cut_blends_without_endpoint(p, before, set_by_user);
            if (cuts.refused) return timeline_command_result{false, false, timeline_change_kind::none, cuts.message};
            applied.message = std::move(cuts.message);
            return applied;
        });
    // On success the message is the one from the cuts, which replaced the command's own, so the
    // status line tells the user about transitions that changed along with the scene.
    if (r.ok && !r.message.empty()) show_status("", r.message);
    return r;
}

// The new scene follows the current one and lasts 10: a current scene from 12 to 20 gives 20 to
// 30. It takes over settings, texture references and audio clips. With no current scene it runs
// from 0 to 10 with default contents.
void editor_workspace::add_scene() {
    const project& p = document();
    scene_record scene;
    scene.id = next_unique_id(p.scenes, "scene");
    scene.name = fmt::format("Scene {}", p.scenes.size() + 1);
    double start = 0.0;
    if (const scene_record* current = current_scene()) {
        start = current->end_time;
        scene.settings = current->settings;
        scene.texture_refs = current->texture_refs;
        scene.audio_clips = current->audio_clips;
    }
    scene.start_time = start;
    scene.end_time = start + 10.0;
    // Copied before the record is moved into the command, since the id is needed afterwards to
    // select the scene.
    const std::string id = scene.id;
    finish_scene_command(execute_scene_command(make_create_scene_command(std::move(scene))), id);
}

// Identical values return success without a history step, a refusal goes back to the caller
// without a message box, and an accepted change ends in finish_scene_command.
timeline_command_result editor_workspace::update_scene(std::uint64_t index, const std::string& name,
                                                       double start_time, double end_time,
                                                       std::int32_t transition_in_type, double transition_in_duration,
                                                       std::int32_t transition_out_type, double transition_out_duration,
                                                       const scene_settings& settings) {
    const project& p = document();
    if (index >= p.scenes.size()) return {};
    const scene_record& stored = p.scenes[index];
    // Each side counts as set by the user when its type or its duration differs from the stored
    // record. Only those sides are passed on; untouched transitions may still be cut.
    const bool in_set =
        stored.transition_in_type != transition_in_type || stored.transition_in_duration != transition_in_duration;
    const bool out_set = stored.transition_out_type != transition_out_type ||
                         stored.transition_out_duration != transition_out_duration;
    // The same values again: no step.
    if (stored.name == name && stored.start_time == start_time && stored.end_time == end_time && !in_set &&
        !out_set && stored.settings == settings)
        return {true, false, timeline_change_kind::none, {}};
    scene_record scene = stored;
    scene.name = name;
    scene.start_time = start_time;
    scene.end_time = end_time;
    scene.transition_in_type = transition_in_type;
    scene.transition_in_duration = transition_in_duration;
    scene.transition_out_type = transition_out_type;
    scene.transition_out_duration = transition_out_duration;
    scene.settings = settings;
    const std::string id = scene.id;
    // A transition the user chose or timed is theirs to mend: it is refused rather than made a cut.
    std::vector<scene_blend> set_by_user;
    // The flag beside the id tells the sides apart: false is the transition in, true the
    // transition out.
    if (in_set) set_by_user.push_back({id, false});
    if (out_set) set_by_user.push_back({id, true});
    const timeline_command_result r =
        execute_scene_command(make_update_scene_command(id, std::move(scene)), set_by_user);
    // A refusal is the scene manager's to show, beside what the user typed.
    if (r.ok) finish_scene_command(r, id);
    return r;
}

// The copy starts where the source ends and keeps its length, but is at least 1.0 long: 4 to 9
// gives 9 to 14, while 4 to 4.5 gives 4.5 to 5.5.
void editor_workspace::duplicate_scene(std::uint64_t index) {
    const project& p = document();
    if (index >= p.scenes.size()) return;
    const scene_record& source = p.scenes[index];
    scene_record copy = source;
    copy.id = next_unique_id(p.scenes, "scene");
    copy.name = source.name + " Copy";
    copy.start_time = source.end_time;
    copy.end_time = copy.start_time + std::max(source.end_time - source.start_time, 1.0);
    // The source is a reference into the project's scene list, which the command is about to
    // change, so both ids are held as copies.
    const std::string source_id = source.id;
    const std::string id = copy.id;
    finish_scene_command(execute_scene_command(make_duplicate_scene_command(source_id, std::move(copy))), id);
}

// The last remaining scene is never deleted here. The selection moves to the scene before the
// deleted one, or to the second scene when the first goes.
void editor_workspace::delete_scene(std::uint64_t index) {
    const project& p = document();
    if (p.scenes.size() < 2 || index >= p.scenes.size()) return;
    // Kept as an id, not an index, because positions shift once the scene is removed.
    const std::string next_current = p.scenes[index == 0 ? 1 : index - 1].id;
    const std::string id = p.scenes[index].id;
    finish_scene_command(execute_scene_command(make_delete_scene_command(id)), next_current);
}

// A move past either end is ignored, not clamped. The moved scene is selected afterwards by its
// id, as its index has changed.
void editor_workspace::move_scene(std::uint64_t index, std::int32_t offset, bool keep_times) {
    const project& p = document();
    if (index >= p.scenes.size() || offset == 0) return;
    // Signed arithmetic keeps a move above the top detectable: index 0 with offset -1 gives -1,
    // which the next test rejects.
    const std::int64_t target = static_cast<std::int64_t>(index) + offset;
    if (target < 0 || target >= static_cast<std::int64_t>(p.scenes.size())) return;
    const std::string id = p.scenes[index].id;
    const auto destination = static_cast<std::uint64_t>(target);
    finish_scene_command(execute_scene_command(make_reorder_scene_command(id, destination, keep_times ? 1 : 0)), id);
}

}  // namespace velmar::gamedev::engine::gui
