/*
 * Builds a project in memory from four counts, with no input files and no randomness, so equal
 * counts give equal data and timings can be compared between runs. bench_project fills a single
 * 60-second scene and moves it into the project, taking its layers from bench_layer and the
 * modifiers of tracks and lights from bench_modifier. Variation comes from item and key indices. A
 * count of zero leaves its list empty, which lets a benchmark load one kind of item alone.
 */
#pragma once

// A busy scene for the timeline benchmarks: many keyed object tracks with
// modifiers, lights, keyed layers and clips.
#include "engine/project/project.h"

#include <string>

namespace timeline_bench {

using namespace velmar::gamedev::engine;

// Expects i to be zero or more, since a negative remainder would give a negative type. As 5
// divides 10, type follows from channel: i = 7 gives channel 7 and type 2.
inline modifier bench_modifier(int i) {
    modifier m;
    m.type = i % 5;
    m.channel = i % 10;
    m.amplitude = 0.5f;
    m.frequency = 1.3f;
    m.radius = 2.0f;
    m.angular_speed = 0.7f;
    m.angular_velocity[1] = 0.4f;
    m.loop = modifier_loop::repeat_forever;
    m.duration = 3.0 + i;
    m.distorter = modifier_distorter::shake;
    m.distort_amplitude = 0.1f;
    m.distort_frequency = 4.0f;
    return m;
}

inline framebuffer_layer bench_layer(int i) {
    framebuffer_layer layer;
    layer.id = "layer_" + std::to_string(i);
    layer.source_type = i == 0 ? framebuffer_layer_source_type::scene_3d : framebuffer_layer_source_type::image;
    layer.interpolation = interpolation_mode::ease_in_out;
    layer.params = {{"fit", std::string("original")}, {"strength", 0.5f}};
    for (int k = 0; k < 10; ++k) {
        framebuffer_layer_keyframe key;
        key.time = k * 6.0;
        // Stays within -4..4 and changes from key to key, so layers change places over time: for i
        // = 1, key 0 gives 7 - 4 = 3 and key 2 gives 9 % 9 - 4 = -4.
        key.state.z_order = (i * 7 + k) % 9 - 4;
        key.state.opacity = 0.2f + 0.08f * static_cast<float>(k);
        key.state.position[0] = 0.01f * static_cast<float>(k);
        key.state.params = {{"strength", static_cast<float>(k)}, {"count", k}};
        layer.keyframes.push_back(key);
    }
    layer.modifiers = {bench_modifier(i), bench_modifier(i + 1)};
    return layer;
}

inline project bench_project(int object_tracks, int lights, int layers, int clips) {
    project p;
    scene_record scene;
    scene.id = "bench";
    scene.start_time = 0.0;
    scene.end_time = 60.0;
    object_asset asset;
    asset.id = "mesh";
    p.resources.object_assets.push_back(asset);
    for (int i = 0; i < object_tracks; ++i) {
        object_track track;
        track.id = "object_" + std::to_string(i);
        track.mesh_asset_id = "mesh";
        track.interpolation = i % 7;
        for (int k = 0; k < 100; ++k) {
            object_keyframe key;
            // The hundred keys run from 0 to 59.4 seconds, so they span nearly the whole scene.
            key.time = k * 0.6;
            key.position[0] = static_cast<float>(k % 13);
            key.rotation[1] = 0.1f * static_cast<float>(k);
            track.keyframes.push_back(key);
        }
        track.modifiers = {bench_modifier(i), bench_modifier(i + 1), bench_modifier(i + 2)};
        scene.object_tracks.push_back(std::move(track));
    }
    for (int i = 0; i < lights; ++i) {
        light_track light;
        light.name = "light_" + std::to_string(i);
        for (int k = 0; k < 20; ++k) {
            light_keyframe key;
            key.time = k * 3.0;
            key.intensity = 1.0f + static_cast<float>(k % 3);
            light.keyframes.push_back(key);
        }
        light.modifiers = {bench_modifier(i)};
        scene.light_tracks.push_back(std::move(light));
    }
    for (int i = 0; i < layers; ++i) scene.framebuffer_layers.push_back(bench_layer(i));
    for (int i = 0; i < clips; ++i) {
        timeline_clip clip;
        clip.id = "clip_" + std::to_string(i);
        clip.source_id = "object_" + std::to_string(i);
        // Sources and targets are separate tracks: with 8 clips, object_0 to object_7 drive
        // object_8 to object_15. Both ids name existing tracks only when object_tracks is at least
        // 2 * clips.
        clip.target_id = "object_" + std::to_string(i + clips);
        clip.blend_mode = i % 3;
        clip.blend_weight = 0.5f;
        clip.loop = true;
        (i % 2 == 0 ? scene.animation_clips : scene.material_clips).push_back(clip);
    }
    p.scenes.push_back(std::move(scene));
    return p;
}

}  // namespace timeline_bench
