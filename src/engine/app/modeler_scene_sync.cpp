/*
 * Carries a runtime scene that was built outside the project back into it, once per such scene,
 * since the flag that permits the write is cleared as it starts. The project's shape then decides
 * the path: several scenes get a few shared values, a missing scene or a different mesh count
 * leads to a full rebuild, and a single matching scene is updated in place. The in-place path
 * writes the current pose into the first keyframe of the tracks it syncs and moves their modifier
 * phases on to the same playback time, so the two belong together.
 */
#include "engine/app/modeler_scene_sync.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/app/modeler_scene_records.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/format_enums.h"
#include "engine/project/project.h"
#include "engine/timeline/modifier_timing.h"

namespace velmar::gamedev::engine {

namespace {

// The first project audio entry plays the runtime's main audio file.
void take_main_audio(project& p, const std::string& path) {
    // A project without audio entries gets none here. Otherwise the first entry is overwritten
    // even by an empty path.
    if (p.resources.audio_tracks.empty()) return;
    audio_track& audio = p.resources.audio_tracks.front();
    audio.name = path_file_name(path);
    audio.path = path;
}

void advance_all(std::vector<modifier>& modifiers, float t) {
    for (modifier& m : modifiers) advance_modifier_phase(m, t);
}

// The time the camera's second keyframe moves to; a NaN end time counts as none.
double second_camera_key_time(double end_time) { return end_time > 10.0 ? end_time : 10.0; }

// Whether a keyframe other than the first two already stands at t: moving the second one there
// would give the track two keys at one time, which the next load refuses.
bool later_key_at(const core::cow_vector<camera_keyframe>& keys, double t) {
    for (std::size_t i = 2; i < keys.size(); ++i) {
        if (keys[i].time == t) return true;
    }
    return false;
}

// Writes the first camera track and leaves further ones alone. A scene without a camera gets a
// track first, so that front() below is valid.
void sync_camera(scene_record& scene, const renderer::camera& cam, float t) {
    if (scene.camera_tracks.empty()) {
        camera_track track;
        track.id = "cam_main";
        track.name = "Main Camera";
        scene.camera_tracks.push_back(std::move(track));
    }
    camera_track& track = scene.camera_tracks.front();
    advance_all(track.modifiers, t);
    std::vector<camera_keyframe>& keys = track.keyframes.write();
    if (keys.empty()) keys.emplace_back();
    keys[0].time = 0.0;
    take_camera_pose(keys[0], cam);
    if (keys.size() >= 2) {
        // A scene end of 25 moves the second key to 25, and one of 4 moves it to 10. When a later
        // key already stands there, the second keeps its own time but still takes the pose.
        const double moved = second_camera_key_time(scene.end_time);
        if (!later_key_at(track.keyframes, moved)) keys[1].time = moved;
        take_camera_pose(keys[1], cam);
    }
}

void sync_lights(scene_record& scene, const std::vector<renderer::scene_light>& lights,
                 const std::vector<std::string>& names, float t) {
    // Tracks and lights are paired by index, which needs equal counts. On a mismatch the tracks
    // are made anew, which drops their modifiers and keyframes; with equal counts they keep their
    // names and ids.
    if (scene.light_tracks.size() != lights.size()) {
        scene.light_tracks.clear();
        for (std::size_t i = 0; i < lights.size(); ++i) {
            light_track track;
            track.id = fmt::format("light_{}", i);
            track.name = listed_name(names, i, "Light");
            scene.light_tracks.push_back(std::move(track));
        }
    }
    for (std::size_t i = 0; i < lights.size(); ++i) {
        light_track& track = scene.light_tracks[i];
        advance_all(track.modifiers, t);
        std::vector<light_keyframe>& keys = track.keyframes.write();
        if (keys.empty()) keys.emplace_back();
        keys[0].time = 0.0;
        take_light_values(keys[0], lights[i]);
    }
}

void sync_objects(scene_record& scene, const project& p, const std::vector<renderer::mesh_instance>& instances,
                  const std::vector<std::string>& names, float t) {
    // The same pairing rule as for lights: a different count replaces the tracks, along with their
    // modifiers and later keyframes.
    if (scene.object_tracks.size() != instances.size()) {
        scene.object_tracks.clear();
        for (std::size_t k = 0; k < instances.size(); ++k) {
            scene.object_tracks.push_back(object_track_for_instance(k, instances[k], p, names));
        }
    }
    const std::vector<object_asset>& assets = p.resources.object_assets;
    for (std::size_t k = 0; k < instances.size(); ++k) {
        const renderer::mesh_instance& inst = instances[k];
        object_track& track = scene.object_tracks[k];
        // An instance without a label leaves the track's present name alone, so a name given in
        // the project is not replaced by a numbered one.
        if (k < names.size() && !names[k].empty()) track.name = names[k];
        // A mesh index outside the assets keeps the old asset id. An existing track also keeps its
        // shader and texture parameters; the asset's are taken only when the track is created.
        if (inst.mesh_index < assets.size()) track.mesh_asset_id = assets[inst.mesh_index].id;
        take_instance_look(track, inst);
        advance_all(track.modifiers, t);
        std::vector<object_keyframe>& keys = track.keyframes.write();
        if (keys.empty()) keys.emplace_back();
        keys[0].time = 0.0;
        take_instance_placement(keys[0], inst.transform);
    }
}

}  // namespace

// Adds to the phase rather than setting it, so a second call with the same t would advance it
// twice; sync_to_project avoids this by clearing its flag. If the local time comes out as 3, an
// orbit with angular speed 0.4 gains 1.2. A modifier that is disabled or has not started yet keeps
// its phase.
void advance_modifier_phase(modifier& m, float t) {
    if (!m.enabled || m.start_time > t) return;
    double e = 0.0;
    if (!loop_local_time(static_cast<double>(t) - m.start_time, m.duration, m.loop, m.repeat_count, &e)) return;
    const float played = static_cast<float>(e);
    switch (m.type) {
        case modifier_type::orbit:
            m.phase += played * m.angular_speed;
            break;
        case modifier_type::sine:
        case modifier_type::shake:
        case modifier_type::pulse:
            m.phase += played * m.frequency;
            break;
        default:
            break;
    }
}

// The runtime and project pointers are used without a null test, so both must be set and must
// outlive this object.
modeler_scene_sync::modeler_scene_sync(modeler_scene_sync_sources sources) : sources_(std::move(sources)) {}

bool modeler_scene_sync::wants_write_back() const {
    const playback::runtime_context& ctx = *sources_.runtime;
    return ctx.ready && ctx.scene_outside_project;
}

bool modeler_scene_sync::sync_to_project() {
    if (!wants_write_back()) return false;
    playback::runtime_context& ctx = *sources_.runtime;
    project& p = *sources_.project;
    // From here on the project holds what the runtime shows.
    ctx.scene_outside_project = false;

    // With several scenes, just the main audio and the project's default shading model are
    // written; the scenes themselves stay as they are.
    if (p.scenes.size() > 1) {
        take_main_audio(p, ctx.now_playing_path);
        p.settings.default_shading_model = ctx.scene.default_shading_model;
        return true;
    }
    // Meshes and assets are matched by index, so equal counts are needed for an in-place update.
    // Past this test the project has exactly one scene, which update_scene_in_place relies on when
    // it takes front().
    if (p.scenes.empty() || p.resources.object_assets.size() != ctx.scene.meshes.size()) {
        build_demo_project();
        return true;
    }
    update_scene_in_place();
    return true;
}

void modeler_scene_sync::update_scene_in_place() {
    const playback::runtime_context& ctx = *sources_.runtime;
    const renderer::scene& sc = ctx.scene;
    project& p = *sources_.project;
    scene_record& scene = p.scenes.front();
    const float t = ctx.position;

    p.settings.default_shading_model = sc.default_shading_model;
    take_render_settings(scene.settings, sc);
    take_main_audio(p, ctx.now_playing_path);
    // Without a player the stored end time stays. The test is needed because scene_end_for_audio
    // would return the start time then and wipe that end.
    if (ctx.main_player) scene.end_time = scene_end_for_audio(ctx.main_player.get(), scene.start_time);

    // Comes after the end time is set, because the second camera key is placed by it.
    sync_camera(scene, ctx.camera, t);
    sync_lights(scene, sc.lights, ctx.light_names, t);
    sync_objects(scene, p, sc.instances, ctx.instance_labels, t);
}

}  // namespace velmar::gamedev::engine
