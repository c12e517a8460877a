// The object explorer's window in the editor and its callbacks: each reaches the workspace operation that
// does the work, so the explorer itself never changes the project.
#include "engine/gui/workspace/editor_workspace.h"

#include <memory>
#include <string>

#include "engine/app/zudadedudo_app.h"
#include "engine/gui/explorer/object_explorer.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

// Creates the explorer, places its window and connects it to the workspace. Data flows to the
// explorer through pointers to the live project and texture ids and through a texture lookup, and
// user actions come back through callbacks that capture the workspace. Setup must run first, since
// installing the callbacks dereferences the explorer; the window and layout methods accept a
// missing one. Generic edits enter the history through on_edit_project, and the remaining
// callbacks call workspace methods directly.
void editor_workspace::setup_object_explorer(toolkit::gui_manager& manager, const core::font* font) {
    object_explorer_owner = std::make_shared<ObjectExplorer>(manager, manager.add_panel());
    // The shared pointer keeps the explorer alive, and this raw pointer is what the other methods
    // test and use.
    object_explorer = object_explorer_owner.get();
    ObjectExplorer& e = *object_explorer;
    // With no panel, setup ends before any callback is installed. The explorer object stays, and
    // object_explorer_window returns null for it.
    if (e.panel == nullptr) return;
    // Every callback below stores this raw pointer, so the workspace must outlive them and stay at
    // the same address.
    editor_workspace* const w = this;

    toolkit::gui_panel& window = *e.panel;
    window.x = 1600.0f;
    window.y = 60.0f;
    window.set_size(300.0f, 260.0f);
    // The window takes its state from the workspace's flag, which the close handler keeps in step,
    // and is raised only if it is shown.
    window.visible = object_explorer_visible;
    if (window.visible) e.bring_to_front(manager);
    window.set_on_close([w] {
        w->object_explorer_visible = false;
        // The panel is looked up again at closing time, so the handler holds no reference to it.
        if (toolkit::gui_panel* shown = w->object_explorer_window()) shown->visible = false;
    });

    e.set_font(font);
    e.context_menu = timeline_context_menu;
    // This is the address of the live project, not a copy, so the explorer sees edits without
    // being handed the project again. The same goes for the texture ids.
    e.document = &app().project();
    e.texture_names = &app().texture_ids();
    // A map entry counts only while the resource cache still holds its image.
    e.texture_lookup = [w](const std::string& id) -> const core::pixel_data* {
        // The runtime is fetched on each call because it can be absent. A missing runtime or an
        // empty id gives null, meaning no image.
        const playback::runtime_context* rt = w->app().runtime();
        if (rt == nullptr || id.empty()) return nullptr;
        return rt->resource_manager.find_texture(id);
    };
    // The modeler is made after the explorer; setup_resource_editors hands it over.
    e.on_edit_project = [w](timeline_change_kind kind, const ObjectExplorer::project_edit& edit) {
        // The empty merge key keeps each explorer edit a separate undo step, unlike the keyed
        // group moves in the mesh actions.
        const timeline_command_result r =
            w->app().history().execute_edit(w->app().project(), kind, {}, [&edit](project& p) {
                timeline_command_result result;
                // The edit's single bool serves as both success and change, so an edit that
                // returns false is reported as failed, and the callback answers false.
                result.ok = edit(p);
                result.changed = result.ok;
                return result;
            });
        return r.ok && r.changed;
    };
    install_object_explorer_callbacks();
}

// Runs as the last part of setup and needs object_explorer to be set already.
void editor_workspace::install_object_explorer_callbacks() {
    ObjectExplorer& e = *object_explorer;
    editor_workspace* const w = this;
    using index = ObjectExplorer::index;

    e.on_refresh_after_edit = [w] { w->refresh_after_edit(); };
    e.on_refresh_editors = [w] { w->refresh_editors(); };
    // Camera, light and object keyframes name their scene by string, while the postprocess
    // callbacks pass a scene index.
    e.on_edit_camera_keyframe = [w](const std::string& scene, index track, index key) {
        w->open_camera_keyframe_editor(scene, track, key);
    };
    e.on_edit_light_keyframe = [w](const std::string& scene, index track, index key) {
        w->open_light_keyframe_editor(scene, track, key);
    };
    e.on_edit_object_keyframe = [w](const std::string& scene, index track, index key) {
        w->open_object_keyframe_editor(scene, track, key);
    };
    e.on_edit_postprocess_keyframe = [w](index scene, index track, index key) {
        const project& p = w->document();
        // Each level is checked before the next one is indexed, so the order of the tests matters.
        // With 2 scenes, scene 2 stops at the first test and scenes[2] is never read.
        if (scene >= p.scenes.size() || track >= p.scenes[scene].postprocess_tracks.size() ||
            key >= p.scenes[scene].postprocess_tracks[track].keyframes.size())
            return;
        w->request_inspector(13, scene, track, key);
    };
    e.on_delete_postprocess_keyframe = [w](index scene, index track, index key) {
        w->delete_postprocess_keyframe(scene, track, key);
    };
    e.on_delete_texture = [w](index texture) { w->delete_texture(texture); };
    // This does not delete at once: delete_object_asset goes through ask_before_deleting with the
    // number of uses.
    e.on_delete_object_asset = [w](index asset) { w->delete_object_asset(asset); };
    e.on_delete_audio_track = [w](index track) { w->delete_audio_track(track); };
    e.on_select_scene = [w](index scene) { w->select_scene(scene); };
    e.on_edit_sky = [w](index scene) { w->edit_scene_sky(scene); };
    e.on_add_scene = [w] { w->add_scene(); };
    e.on_duplicate_scene = [w](index scene) { w->duplicate_scene(scene); };
    e.on_delete_scene = [w](index scene) { w->delete_scene(scene); };
    e.on_add_camera = [w](index scene) { w->add_camera(scene); };
    e.on_add_orbit_modifier = [w](index scene, index camera) { w->add_camera_orbit_modifier(scene, camera); };
    // The first argument tells the inspector requests apart: 5, 6 and 7 for camera, light and
    // object modifiers, and 2, 3 and 4 for the properties of the same three. Property requests
    // pass 0 last because they have no modifier or keyframe to name.
    e.on_edit_camera_modifier = [w](index scene, index track, index m) { w->request_inspector(5, scene, track, m); };
    e.on_edit_light_modifier = [w](index scene, index track, index m) { w->request_inspector(6, scene, track, m); };
    e.on_edit_object_modifier = [w](index scene, index track, index m) { w->request_inspector(7, scene, track, m); };
    e.on_add_light = [w](index scene) { w->add_light(scene); };
    e.on_add_object = [w](index scene) { w->add_object(scene); };
    e.on_add_object_with_asset = [w](index scene, index asset) { w->place_object(scene, asset); };
    e.on_add_texture = [w] {
        // The refresh and the runtime sync follow the addition so that both work from a project
        // that already holds the texture.
        w->add_texture();
        w->refresh_editors();
        w->app().sync_runtime(true);
    };
    e.on_load_audio = [w] { w->open_file_request(9); };
    e.on_add_audio_to_active_scene = [w](index track) { w->add_audio_at_playback_time(track); };
    e.on_add_audio_clip = [w](index scene, index track) { w->add_audio_at_scene_start(scene, track); };
    e.on_edit_audio_clip = [w](index scene, index clip) { w->open_audio_clip_properties(scene, clip); };
    e.on_remove_audio_clip = [w](index scene, index clip) { w->delete_audio_clip(scene, clip); };
    // Calls add_mesh alone, so unlike new_mesh it does not go on to open the mesh editor.
    e.on_add_object_asset = [w] { w->add_mesh(); };
    e.on_add_object_asset_to_active_scene = [w](index asset) { w->place_object_in_current_scene(asset); };
    e.on_edit_texture = [w](index texture) { w->open_texture_editor(texture); };
    e.on_edit_audio = [w](index track) { w->open_audio_editor(track, true, true); };
    e.on_edit_object_asset = [w](index asset) { w->open_mesh_editor(asset, true); };
    e.on_camera_properties = [w](index scene, index track) { w->request_inspector(2, scene, track, 0); };
    e.on_light_properties = [w](index scene, index track) { w->request_inspector(3, scene, track, 0); };
    e.on_object_properties = [w](index scene, index track) { w->request_inspector(4, scene, track, 0); };
    // One method removes all three kinds of track, and its first argument picks the kind: 0
    // camera, 1 light, 2 object.
    e.on_remove_camera = [w](index scene, index track) { w->remove_scene_track(0, scene, track); };
    e.on_remove_light = [w](index scene, index track) { w->remove_scene_track(1, scene, track); };
    e.on_remove_object = [w](index scene, index track) { w->remove_scene_track(2, scene, track); };
    e.on_add_texture_layer = [w](index scene, std::int32_t z) { w->add_texture_layer(scene, z); };
    e.on_add_procedural_layer = [w](index scene, std::int32_t z) { w->add_procedural_layer(scene, z); };
    e.on_add_scene_anchor_layer = [w](index scene) {
        // The range test runs first, so ensure_scene_3d_layer gets only an existing scene. If it
        // fails, selection, views and runtime are left alone.
        if (scene >= w->document().scenes.size() || !w->ensure_scene_3d_layer(scene)) return;
        w->select_scene(scene);
        w->refresh_after_edit();
        w->app().request_runtime_sync(false);
    };
    e.on_add_postprocess_track = [w](index scene) { w->add_postprocess_track(scene); };
    e.on_delete_layer = [w](index scene, index layer) { w->delete_layer(scene, layer); };
    e.on_layer_properties = [w](index scene, index layer) { w->request_inspector(11, scene, layer, 0); };
    e.on_duplicate_layer = [w](index scene, index layer) { w->duplicate_layer(scene, layer); };
    // The delta is signed, unlike the indices beside it, so one callback can carry a move in
    // either direction.
    e.on_move_layer = [w](index scene, index layer, std::int32_t delta) { w->move_layer(scene, layer, delta); };
    e.on_toggle_layer = [w](index scene, index layer) { w->toggle_layer(scene, layer); };
    e.on_isolate_layer = [w](index scene, index layer) { w->isolate_layer(scene, layer); };
    e.on_show_all_layers = [w](index scene) { w->show_all_layers(scene); };
}

// Gives null both before setup and when the explorer has no panel, so callers must test the result
// as the close handler does.
toolkit::gui_panel* editor_workspace::object_explorer_window() {
    return object_explorer != nullptr ? object_explorer->panel : nullptr;
}

void editor_workspace::layout_object_explorer() {
    // A layout pass that comes before setup does nothing.
    if (object_explorer != nullptr) object_explorer->layout();
}

}  // namespace velmar::gamedev::engine::gui
