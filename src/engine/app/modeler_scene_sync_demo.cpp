// The one-scene demo project made from the runtime scene when the project cannot take it in place.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/app/modeler_scene_records.h"
#include "engine/app/modeler_scene_sync.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/format_enums.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine {

namespace {

// Sets identity and type; the remaining fields keep the modifier's own defaults until a caller
// fills them.
modifier make_modifier(const char* id, const char* name, std::int32_t type) {
    modifier m;
    m.id = id;
    m.name = name;
    m.type = type;
    return m;
}

modifier orbit(const char* id, const char* name, float radius, float angular_speed, float height) {
    modifier m = make_modifier(id, name, modifier_type::orbit);
    m.radius = radius;
    m.angular_speed = angular_speed;
    m.height = height;
    return m;
}

modifier sine(const char* id, const char* name, std::int32_t channel, float amplitude, float frequency) {
    modifier m = make_modifier(id, name, modifier_type::sine);
    m.channel = channel;
    m.amplitude = amplitude;
    m.frequency = frequency;
    return m;
}

// Both pointers are borrowed, the name from the map passed to live_textures, so an entry must not
// outlive that map or a change to it.
struct named_image {
    const core::pixel_data* image;
    const std::string* name;
};

// The texture-name entries whose image the resource manager still holds under that name (an
// entry left over from an earlier build names freed pixels) and that have pixels, by name.
std::vector<named_image> live_textures(const std::unordered_map<const core::pixel_data*, std::string>& names,
                                       const assets::resource_manager& resources) {
    std::vector<named_image> live;
    for (const auto& [image, name] : names) {
        // The order of these tests matters. The image pointer may be stale, so it is first
        // compared with what the manager holds under that name, which does not read through it;
        // has_pixels runs only on a pointer that matched.
        if (image == nullptr || resources.find_texture(name) != image || !core::has_pixels(image)) continue;
        live.push_back({image, &name});
    }
    // An unordered map has no stable order, so sorting makes the same scene give the same texture
    // list. A name resolves to a single image, so no two entries left share a name, and the names
    // can serve as ids.
    std::sort(live.begin(), live.end(), [](const named_image& a, const named_image& b) { return *a.name < *b.name; });
    return live;
}

// A texture with a recorded origin keeps the parameters it was made from. One without becomes a
// file texture with an empty path, which scan_missing_media does not count as missing.
void add_textures(project& p, const modeler_scene_sync_sources& sources, const assets::resource_manager& resources) {
    for (const named_image& entry : live_textures(*sources.texture_names, resources)) {
        texture_asset t;
        t.id = *entry.name;
        t.name = *entry.name;
        const auto origin = sources.texture_origins->find(entry.image);
        if (origin != sources.texture_origins->end()) {
            t.params = origin->second.params;
        } else {
            t.params = {{"template_id", std::string("texture.file")}, {"path", std::string()}};
        }
        // Width and height are appended only when the parameters lack them, so values from the
        // origin win and no name appears twice.
        if (find_parameter(t.params, "width") == nullptr) t.params.push_back({"width", entry.image->width});
        if (find_parameter(t.params, "height") == nullptr) t.params.push_back({"height", entry.image->height});
        t.format = texture_format::rgba8;
        p.emplace_texture(std::move(t));
    }
}

bool has_faces(const renderer::mesh& m) { return !m.vertices.empty() && !m.triangles.empty(); }

// Assets are added one per mesh and in mesh order. Instances refer to meshes by index, and
// object_track_for_instance uses that same index on the assets, so skipping or reordering a mesh
// here would attach tracks to the wrong asset.
void add_meshes(project& p, const renderer::scene& sc, const std::vector<std::string>& names,
                const std::unordered_map<std::uint64_t, MeshOrigin>& origins) {
    for (std::size_t j = 0; j < sc.meshes.size(); ++j) {
        object_asset asset;
        asset.id = fmt::format("mesh_{}", j);
        // The list names meshes by index too, an empty entry included.
        asset.name = j < names.size() ? names[j] : fmt::format("Mesh {}", j + 1);
        // Origins are keyed by mesh index. A mesh with one keeps its parameters and shader; one
        // without carries its geometry in the asset itself, as an inline snapshot.
        const auto origin = origins.find(j);
        if (origin != origins.end()) {
            asset.params = origin->second.params;
            asset.shader_id = origin->second.shader_id;
        } else {
            // A project refuses an editable snapshot without faces: a mesh with nothing to draw stays
            // a plain asset of the snapshot template, which builds the same nothing from its copy.
            if (has_faces(sc.meshes[j])) asset.source_kind = object_source_kind::snapshot;
            asset.params = {{"template_id", std::string("mesh.snapshot.inline")}};
            asset.editable_mesh = sc.meshes[j];
            asset.refresh_editable_mesh_ids();
        }
        // Set in both cases, so an asset made from an origin also starts with the geometry the
        // runtime shows now.
        asset.evaluated_mesh = sc.meshes[j];
        p.emplace_object_asset(std::move(asset));
    }
}

// The second keyframe is a copy of the first moved to time 10, the earliest time
// second_camera_key_time gives. With equal poses at both ends, any camera motion comes from the
// three modifiers.
camera_track demo_camera(const renderer::camera& cam) {
    camera_track track;
    track.id = "cam_main";
    track.name = "Main Camera";
    camera_keyframe first;
    take_camera_pose(first, cam);
    camera_keyframe second = first;
    second.time = 10.0;
    track.keyframes = {first, second};
    track.modifiers = {orbit("cam_orbit", "Camera Orbit", 4.0f, 0.4f, 2.0f),
                       sine("cam_roll", "Camera Roll", modifier_channel::roll, 0.7853982f, 0.6f),
                       sine("cam_yaw", "Camera Yaw", modifier_channel::yaw, 15.0f, 0.0005f)};
    return track;
}

// The first light alone gets motion, an orbit and a bob; the others stay where the runtime has
// them. The orbit's speed is negative, so its phase runs backwards: 2 seconds played take 2.4 off
// it in advance_modifier_phase.
void add_lights(scene_record& scene, const std::vector<renderer::scene_light>& lights,
                const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < lights.size(); ++i) {
        light_track track;
        track.id = fmt::format("light_{}", i);
        track.name = listed_name(names, i, "Light");
        light_keyframe key;
        take_light_values(key, lights[i]);
        track.keyframes = {key};
        if (i == 0) {
            modifier bob = sine("key_light_bob", "Key Light Bob", modifier_channel::position_y, 0.4f, 0.8f);
            bob.bias = 1.5f;
            track.modifiers = {orbit("key_light_orbit", "Key Light Orbit", 2.5f, -1.2f, 1.5f), std::move(bob)};
        }
        scene.light_tracks.push_back(std::move(track));
    }
}

// Needs the project's assets in place already, since each track looks up its mesh there. The spin
// goes to the instance whose index equals reflective; a value past the last instance gives no
// track a spin.
void add_objects(scene_record& scene, const project& p, const renderer::scene& sc,
                 const std::vector<std::string>& names, std::uint64_t reflective) {
    for (std::size_t k = 0; k < sc.instances.size(); ++k) {
        const renderer::mesh_instance& inst = sc.instances[k];
        object_track track = object_track_for_instance(k, inst, p, names);
        object_keyframe key;
        take_instance_placement(key, inst.transform);
        track.keyframes = {key};
        if (k == reflective) {
            modifier spin = make_modifier("torus_spin", "Torus Spin", modifier_type::rotate_constant);
            spin.angular_velocity[0] = 0.015f;
            spin.angular_velocity[1] = 0.02f;
            spin.angular_velocity[2] = 0.01f;
            track.modifiers = {std::move(spin)};
        }
        scene.object_tracks.push_back(std::move(track));
    }
}

}  // namespace

// Builds from the runtime context into an emptied project, in an order the steps depend on:
// textures before the scene lists their ids, and meshes before object tracks look them up.
void modeler_scene_sync::build_demo_project() {
    const playback::runtime_context& ctx = *sources_.runtime;
    const renderer::scene& sc = ctx.scene;
    project& p = *sources_.project;

    // Discards the whole previous project, its settings and scenes included, so anything worth
    // keeping would have to be copied out before this line.
    p = project{};
    p.name = "Demo Project";
    p.settings.default_shading_model = sc.default_shading_model;

    add_textures(p, sources_, ctx.resource_manager);

    audio_track audio;
    audio.id = "audio_main";
    audio.name = path_file_name(ctx.now_playing_path);
    audio.path = ctx.now_playing_path;
    // The entry is added even when nothing is playing, with an empty name and path. That leaves a
    // first audio entry for take_main_audio to fill in a later sync.
    p.emplace_audio_track(std::move(audio));

    add_meshes(p, sc, ctx.instance_labels, *sources_.mesh_origins);

    scene_record scene;
    scene.id = "scene_1";
    scene.name = "Scene 1";
    scene.start_time = 0.0;
    // The player may be null here, unlike in update_scene_in_place: a new scene has no earlier end
    // to protect, so falling back to the start, 0, loses nothing.
    scene.end_time = scene_end_for_audio(ctx.main_player.get(), scene.start_time);
    take_render_settings(scene.settings, sc);
    scene.camera_tracks.push_back(demo_camera(ctx.camera));
    if (sources_.rebuild_timeline_entries) sources_.rebuild_timeline_entries();

    add_lights(scene, sc.lights, ctx.light_names);
    add_objects(scene, p, sc, ctx.instance_labels, ctx.reflection_instance);
    // Lists the ids of the project's textures in their order there, so it has to follow
    // add_textures.
    for (const texture_asset& t : p.resources.textures) scene.texture_refs.push_back(t.id);
    // The scene is handed over last, once its tracks and references are complete, because the
    // local record is moved from and must not be used afterwards.
    p.emplace_scene(std::move(scene));
}

}  // namespace velmar::gamedev::engine
