// New textures, audio, meshes, layers and tracks, and the property editor's opening. Each creation is
// one step of the history, so it can be undone, marks the project unsaved and survives undoing earlier
// steps only as history allows.
#include "engine/gui/workspace/editor_workspace.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/camera_pose_keyframe.h"
#include "engine/editing/edit_history.h"
#include "engine/editing/keyframe_commands.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/new_records.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The first flag is the result's ok and the second its changed. The kind inside stays none,
// because each edit here names its kind in the call to execute_edit instead.
timeline_command_result changed() { return {true, true, timeline_change_kind::none, {}}; }
timeline_command_result refused() { return {false, false, timeline_change_kind::none, {}}; }

// The record's name from a file: its stem, else "<noun> <n>".
std::string name_from_file(const std::filesystem::path& path, const char* noun, std::size_t number) {
    // "art/brick.png" gives "brick" and "wood.old.png" gives "wood.old", since only the last
    // extension goes. A path that ends in a slash has no file name, so its stem is empty and the
    // numbered name is used, such as "Texture 3".
    std::string stem = path.filename().stem().string();
    return stem.empty() ? fmt::format("{} {}", noun, number) : stem;
}

// Appends the 3D-scene layer when the scene has none; false when it had one.
bool append_scene_3d_layer(scene_record& scene) {
    for (const framebuffer_layer& layer : scene.framebuffer_layers) {
        // Returns before anything is touched, so callers may run this on any scene without ending
        // up with a second 3D layer.
        if (layer.source_type == framebuffer_layer_source_type::scene_3d) return false;
    }
    framebuffer_layer layer;
    // The id is asked for while the layer is still outside the list, so it is picked against the
    // layers already there.
    layer.id = next_unique_id(scene.framebuffer_layers, "fb_layer");
    layer.name = "3D Scene";
    layer.source_type = framebuffer_layer_source_type::scene_3d;
    layer.z_order = 0;
    layer.enabled = true;
    layer.postprocess_enabled = true;
    // The keyframe is made from the layer itself, so this must follow the assignments above and
    // come before the layer is moved away.
    layer.keyframes.push_back(make_layer_keyframe(layer, first_key_time(scene)));
    scene.framebuffer_layers.push_back(std::move(layer));
    return true;
}

// Takes the project rather than opening an edit of its own, so that add_object can make a mesh and
// an object in one undoable step.
void append_cube_mesh(project& p) {
    object_asset asset;
    asset.id = next_unique_id(p.resources.object_assets, "mesh");
    // The number counts mesh assets from any source, not only cubes: with two assets present the
    // new one is "Cube 3".
    asset.name = fmt::format("Cube {}", p.resources.object_assets.size() + 1);
    asset.source_kind = object_source_kind::recipe;
    asset.recipe.source.primitive = "cube";
    // The value types are spelled out on purpose: the size goes in as a float and the segment
    // counts as 32-bit integers.
    asset.recipe.source.params = {{"size", 1.0f}, {"segments_x", std::int32_t{1}}, {"segments_y", std::int32_t{1}},
                                  {"segments_z", std::int32_t{1}}};
    asset.shader_id = "default";
    p.emplace_object_asset(std::move(asset));
}

}  // namespace

// The edit's function writes the new index into the local captured by reference. Neither editors
// nor the timeline are refreshed here; that is left to the caller.
std::uint64_t editor_workspace::add_texture() {
    std::uint64_t index = 0;
    app_.history().execute_edit(app_.project(), timeline_change_kind::material, {}, [&](project& p) {
        texture_asset t;
        t.id = next_unique_id(p.resources.textures, "texture");
        t.name = fmt::format("Texture {}", p.resources.textures.size() + 1);
        // The template id is wrapped in std::string so that a string goes into the parameters and
        // not a character pointer.
        t.params = {{"template_id", std::string("texture.procedural.checkerboard")},
                    {"width", std::int32_t{512}},
                    {"height", std::int32_t{512}}};
        p.resources.textures.push_back(std::move(t));
        // Taken after the push, so it is the new texture's own position: the third texture gets
        // index 2.
        index = p.resources.textures.size() - 1;
        return changed();
    });
    return index;
}

// Stores the path without opening the file. route_picker_select checks that the image decodes
// before it calls this, and a new caller has to do the same if it wants bad files kept out.
std::uint64_t editor_workspace::add_texture_from_file(const std::filesystem::path& path) {
    std::uint64_t index = 0;
    app_.history().execute_edit(app_.project(), timeline_change_kind::material, {}, [&](project& p) {
        texture_asset t;
        t.id = next_unique_id(p.resources.textures, "texture");
        t.name = name_from_file(path, "Texture", p.resources.textures.size() + 1);
        t.params = {{"template_id", std::string("texture.file")}, {"path", path.string()}};
        t.format = texture_format::rgba8;
        p.resources.textures.push_back(std::move(t));
        index = p.resources.textures.size() - 1;
        return changed();
    });
    return index;
}

std::uint64_t editor_workspace::add_audio_from_file(const std::filesystem::path& path) {
    std::uint64_t index = 0;
    app_.history().execute_edit(app_.project(), timeline_change_kind::audio, {}, [&](project& p) {
        audio_track audio;
        audio.id = next_unique_id(p.resources.audio_tracks, "audio");
        audio.name = name_from_file(path, "Audio", p.resources.audio_tracks.size() + 1);
        audio.path = path.string();
        p.emplace_audio_track(std::move(audio));
        // Relies on emplace_audio_track adding at the end of the list.
        index = p.resources.audio_tracks.size() - 1;
        return changed();
    });
    return index;
}

// The runtime sync is only requested here, whereas add_object, whose result belongs to a scene,
// calls sync_runtime directly.
void editor_workspace::add_mesh() {
    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [](project& p) {
        append_cube_mesh(p);
        return changed();
    });
    refresh_editors();
    app_.request_runtime_sync(true);
}

// False covers two cases: the index is past the last scene, or the scene already had its 3D layer.
// A caller can't read it as a failure alone.
bool editor_workspace::ensure_scene_3d_layer(std::uint64_t scene_index) {
    // The check has to come before the edit, because the edit's function indexes the scenes
    // without one.
    if (scene_index >= document().scenes.size()) return false;
    return app_.history()
        .execute_edit(app_.project(), timeline_change_kind::framebuffer, {},
                      [&](project& p) { return append_scene_3d_layer(p.scenes[scene_index]) ? changed() : refused(); })
        .ok;
}

void editor_workspace::add_camera(std::uint64_t scene_index) {
    if (scene_index >= document().scenes.size()) return;
    const playback::runtime_context* ctx = app_.runtime();
    // The pose is copied before the edit begins. Without a runtime this is a default camera, and
    // its near plane then decides below whether its pose is used.
    const renderer::camera from = ctx != nullptr ? ctx->camera : renderer::camera{};
    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& p) {
        scene_record& scene = p.scenes[scene_index];
        // The result is ignored because the camera is wanted either way. A layer added here
        // belongs to the same step, so one undo takes back both.
        append_scene_3d_layer(scene);
        camera_track track;
        track.id = next_unique_id(scene.camera_tracks, "cam");
        track.name = fmt::format("Camera {}", scene.camera_tracks.size() + 1);
        track.interpolation = interpolation_mode::linear;
        camera_keyframe key;
        key.time = first_key_time(scene);
        key.active = true;
        // A positive near plane marks a camera whose pose can be taken over, so the new track
        // starts from the current view. Otherwise the key gets a fixed pose, 2 up and 4 back, with
        // a field of view of 60.
        if (from.near > 0.0f) {
            take_camera_pose(key, from);
        } else {
            key.position[1] = 2.0f;
            key.position[2] = 4.0f;
            key.fov = 60.0f;
            key.near_z = 0.1f;
        }
        track.keyframes.push_back(key);
        scene.camera_tracks.push_back(std::move(track));
        return changed();
    });
    rebuild_timeline_entries();
    refresh_editors();
}

void editor_workspace::add_light(std::uint64_t scene_index) {
    if (scene_index >= document().scenes.size()) return;
    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& p) {
        scene_record& scene = p.scenes[scene_index];
        append_scene_3d_layer(scene);
        // Lighting is switched on within the same edit, so undoing the light also restores the
        // scene's former lighting setting.
        scene.settings.active_lighting = true;
        light_track track;
        track.id = next_unique_id(scene.light_tracks, "light");
        track.name = fmt::format("Light {}", scene.light_tracks.size() + 1);
        track.interpolation = interpolation_mode::linear;
        light_keyframe key;
        key.time = first_key_time(scene);
        key.active = true;
        // A point light, yet the direction and the cone angles are filled in too, with the inner
        // angle below the outer, so the key holds usable values if its type is changed later.
        key.type = light_type::point;
        key.position[0] = 0.0f;
        key.position[1] = 2.0f;
        key.position[2] = 0.0f;
        key.direction[0] = 0.0f;
        key.direction[1] = -1.0f;
        key.direction[2] = 0.0f;
        key.color = 0xFFFFFFFFu;
        key.intensity = 1.0f;
        key.radius = 8.0f;
        key.ambient = 0.1f;
        key.shininess = 32.0f;
        key.wrap = 0.0f;
        key.decay = 2.0f;
        key.casts_shadows = true;
        key.inner_angle = 0.5f;
        key.outer_angle = 0.7f;
        track.keyframes.push_back(key);
        scene.light_tracks.push_back(std::move(track));
        return changed();
    });
    rebuild_timeline_entries();
    refresh_editors();
}

void editor_workspace::add_object(std::uint64_t scene_index) {
    if (scene_index >= document().scenes.size()) return;
    const timeline_command_result r =
        app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& p) {
            scene_record& scene = p.scenes[scene_index];
            append_scene_3d_layer(scene);
            // A project without meshes gets a cube first, in the same step as the object that uses
            // it.
            if (p.resources.object_assets.empty()) append_cube_mesh(p);
            // front() on an empty list is undefined, so the list is tested again after the attempt
            // to fill it.
            if (p.resources.object_assets.empty()) return refused();
            // The object uses the first mesh of the project, not the one selected in an editor.
            // The reference stays valid because nothing below adds to the asset list.
            const object_asset& mesh = p.resources.object_assets.front();
            scene.object_tracks.push_back(
                make_object_track(scene, mesh, fmt::format("Object {}", scene.object_tracks.size() + 1)));
            return changed();
        });
    // A refused edit leaves nothing new to show, so the rebuild and the sync are skipped.
    if (!r.ok) return;
    rebuild_timeline_entries();
    refresh_editors();
    app_.sync_runtime(true);
}

void editor_workspace::add_postprocess_track(std::uint64_t scene_index) {
    if (scene_index >= document().scenes.size()) return;
    app_.history().execute_edit(app_.project(), timeline_change_kind::postprocess, {}, [&](project& p) {
        scene_record& scene = p.scenes[scene_index];
        timeline_target_ref target;
        // The new track's id reaches make_default_postprocess_track through the target, whose
        // other fields keep their defaults.
        target.item_id = next_unique_id(scene.postprocess_tracks, "postprocess");
        scene.postprocess_tracks.push_back(make_default_postprocess_track(p, scene, target));
        return changed();
    });
    // The scene is selected before the refresh, so that the refreshed views already work with it.
    select_scene(scene_index);
    refresh_after_edit();
    app_.sync_runtime(true);
}

void editor_workspace::open_property_editor(property_editor_target_ref target) {
    if (!has_property_editor()) return;
    // Ids are put in order before the editor opens on them. What normalize_ids returns becomes the
    // changed flag, so a project whose ids need no work causes no rebuild.
    const timeline_command_result r = app_.history().execute_edit(
        app_.project(), timeline_change_kind::value, {}, [](project& p) {
            return timeline_command_result{true, p.normalize_ids(), timeline_change_kind::none, {}};
        });
    if (r.changed) {
        rebuild_timeline_entries();
        refresh_editors();
    }
    // The document is fetched after the edit, so the inspector sees the normalized ids.
    property_editor_open(document(), target);
}

}  // namespace velmar::gamedev::engine::gui
