/*
 * Supplies the export tests with input and with ways to look at the result. It builds a small
 * project that exercises effects, an image, post-processing, a crossfade and optional sound,
 * together with a matching tone file and small options. The tests hand these to a job and call
 * finish to wait for its end. For comparison, runner_frames renders a project without the export
 * job, through the playback frame and the software driver.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/effects/final_postprocess.h"
#include "engine/export/export_audio_mix.h"
#include "engine/export/video_export_job.h"
#include "engine/export/wav_file_writer.h"
#include "engine/playback/playback_frame.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/app_paths.h"
#include "export_test_util.h"
#include "renderer/render_driver_software.h"

namespace velmar::gamedev::engine::video_export::testing {

namespace fs = std::filesystem;
using playback::testing::keyed_layer;
using playback::testing::scratch_folder;
using playback::testing::timed_scene;

inline framebuffer_layer effect_layer(const std::string& id, const std::string& effect, int z) {
    framebuffer_layer layer = keyed_layer(id, z);
    layer.source_type = framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = effect;
    // Copied last, so that the state in the keyframe carries the source type and effect set above.
    // A copy made earlier would still hold the plain layer.
    layer.keyframes[0].state = layer;
    return layer;
}

// One keyframe is enough here, since the levels are not meant to change within a scene.
inline postprocess_track post_track(float bloom, float blur, float displacement, float vhs, float wave) {
    postprocess_track track;
    track.id = "post";
    postprocess_keyframe key;
    key.bloom_intensity = bloom;
    key.blur_level = blur;
    key.image_displacement_level = displacement;
    key.vhs_glitch_level = vhs;
    key.wave_level = wave;
    track.keyframes = {key};
    return track;
}

// Two scenes of `seconds` / 2 each: effect and image layers, a post chain with
// glitches, and a crossfade into the second. With `audio_file` a clip plays it.
inline project layered_project(double seconds, const std::string& audio_file = {}) {
    project p;
    p.settings.bloom_threshold = 300;  // held to 255
    texture_asset checker;
    checker.id = "checker";
    checker.params = {{"template_id", std::string("texture.procedural.checkerboard")}, {"width", 16}, {"height", 16}};
    p.resources.textures = {checker};
    // With 0.5 seconds, the first scene runs from 0 to 0.25, the second from 0.25 to 0.5, and the
    // crossfade lasts 0.125.
    const double half = seconds / 2.0;
    scene_record a = timed_scene("a", 0.0, half);
    framebuffer_layer image = keyed_layer("image", 1);
    image.source_asset_id = "checker";
    image.blend_mode = 9;
    image.opacity = 0.7f;
    // As in effect_layer, the keyframe takes its copy only after the asset, blend mode and opacity
    // are set.
    image.keyframes[0].state = image;
    a.framebuffer_layers = {effect_layer("plasma", "plasma", -1), image};
    a.postprocess_tracks = {post_track(1.0f, 1.5f, 0.5f, 0.6f, 0.0f)};
    scene_record b = timed_scene("b", half, seconds);
    b.transition_in_type = scene_transition_type::crossfade;
    b.transition_in_duration = half / 2.0;
    b.framebuffer_layers = {effect_layer("rings", "rings", 0)};
    b.postprocess_tracks = {post_track(0.5f, 0.0f, 0.0f, 0.8f, 0.3f)};
    // Sound needs two entries: a resource that names the file, and a clip in the first scene that
    // refers to it by the id "music". With an empty name neither is made and the project is
    // silent.
    if (!audio_file.empty()) {
        audio_track entry;
        entry.id = "music";
        entry.path = audio_file;
        p.resources.audio_tracks = {entry};
        audio_track clip;
        clip.id = "music_clip";
        clip.source_audio_id = "music";
        a.audio_clips = {clip};
    }
    // The scenes are copied into the project here, so changes to a or b must come before this
    // line. Tests rely on the order and lengthen the timeline through scenes[1].
    p.scenes = {a, b};
    return p;
}

// One second of a quiet 440 Hz stereo tone as a WAV file.
inline void write_tone(const fs::path& path) {
    playback::export_audio_mix tone;
    tone.sample_rate = 44100;
    tone.channels = 2;
    for (int f = 0; f < 44100; ++f) {
        const float v = 0.25f * static_cast<float>(std::sin(6.283185307179586 * 440.0 * f / 44100.0));
        // The samples are interleaved, left then right, so the same value goes in twice and one
        // second holds 88200 entries.
        tone.samples.push_back(v);
        tone.samples.push_back(v);
    }
    // A fatal check leaves only this function, not the calling test, and it needs a function that
    // returns void.
    ASSERT_TRUE(playback::write_wav_file(tone, path));
}

// The defaults keep runs short: at 10 FPS half a second is 5 frames. Width and height must be
// even, or start refuses them.
inline options tiny_options(const fs::path& output, int width = 32, int height = 32, int fps = 10) {
    options o;
    o.output_path = output;
    o.width = width;
    o.height = height;
    o.fps = fps;
    o.sample_rate = 48000;
    o.channels = 2;
    return o;
}

// Waits for the run to end (bounded, so a hang fails instead of stalling) and joins it.
inline video_export_status finish(video_export_job& job) {
    // Uses the steady clock, so a change of the system time cannot shorten or stretch the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (job.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(job.is_running()) << "the export did not end";
    // Joining before the status is read means the run's thread has ended, so callers can also read
    // what their hooks collected without a lock.
    job.join_worker();
    return job.status();
}

// Gives bare names from the top level only and in no set order, so it suits folders with a single
// entry or a plain count.
inline std::vector<fs::path> folder_entries(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) entries.push_back(e.path().filename());
    return entries;
}

inline std::vector<std::uint8_t> bytes_of(const core::pixel_data& frame) {
    // Assumes 4 bytes per pixel and rows without gaps. The cast comes first so that the product is
    // computed in std::size_t and not in int.
    return {frame.pixels, frame.pixels + static_cast<std::size_t>(frame.width) * frame.height * 4u};
}

// The runner's way to a frame: the playback frame through the software
// driver, each post-processed group through the final chain with the
// runtime's levels, the project's bloom threshold and the frame time as the
// glitch clock.
inline std::vector<std::vector<std::uint8_t>> runner_frames(const project& source, const fs::path& project_file, int width,
                                                     int height, int fps, std::uint64_t count,
                                                            double first_time = 0.0) {
    // The host takes a pointer to a project it may change, so it works on a copy and the caller's
    // project stays as it was.
    project p = source;
    playback::runtime_context context;
    EXPECT_TRUE(context.templates.load_file(core::asset_templates_path()));
    // The host is given the addresses of the context, its members and the project copy, so all of
    // them must be declared before it and outlive it.
    playback::RuntimeHost host({&context, &p, &context.templates, &context.primitive_builder,
                                &context.fake_phong_intensity, &context.instance_labels, &context.light_names},
                               playback::runtime_host_callbacks{});
    std::string error;
    EXPECT_TRUE(host.rebuild(project_file, &error, true, false)) << error;
    const std::unique_ptr<renderer::render_driver> driver = renderer::make_software_render_driver();
    std::vector<std::uint8_t> target_bytes(static_cast<std::size_t>(width) * height * 4u);
    std::vector<std::uint8_t> scratch_bytes(target_bytes.size());
    core::pixel_data target{target_bytes.data(), width, height};
    core::pixel_data scratch{scratch_bytes.data(), width, height};
    playback::bloom_postprocess_buffers buffers;
    // Clamped before the cast: 300 becomes 255, while a bare cast would wrap it to 44.
    const auto threshold = static_cast<std::uint8_t>(std::clamp(p.settings.bloom_threshold, 0, 255));
    playback::playback_frame_render_request request;
    request.context = &context;
    request.host = &host;
    request.driver = driver.get();
    request.target = &target;
    request.scratch = &scratch;
    request.width = width;
    request.height = height;
    // Reads the levels from the context at the time of the call, so each group is processed with
    // the values that apply to it at that point.
    request.callbacks.on_frame_rendered = [&](core::pixel_data* pixels) {
        const postprocess_values& e = context.post_levels;
        playback::final_postprocess_values v;
        v.bloom_intensity = e.bloom_intensity;
        v.bloom_threshold = threshold;
        v.blur_level = e.blur_level;
        v.zoom_blur_level = e.zoom_blur_level;
        v.twirl_level = e.twirl_level;
        v.wave_level = e.wave_level;
        v.image_displacement_level = e.image_displacement_level;
        v.vhs_glitch_level = e.vhs_glitch_level;
        v.time = context.wall_seconds;
        v.fade_level = e.fade_level;
        // The colour is packed with red in the lowest byte: 0x112233 gives red 0x33, green 0x22
        // and blue 0x11.
        v.fade_r = static_cast<std::uint8_t>(e.fade_color & 0xFFu);
        v.fade_g = static_cast<std::uint8_t>((e.fade_color >> 8) & 0xFFu);
        v.fade_b = static_cast<std::uint8_t>((e.fade_color >> 16) & 0xFFu);
        playback::apply_frame_postprocess(pixels, buffers, v);
    };
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The cast avoids integer division. At 4 FPS from 0.3, the first two frames are at 0.3 and
        // 0.55 seconds.
        const double t = first_time + static_cast<double>(i) / fps;
        // Must be set before the frame is rendered, because the callback reads it as the clock for
        // the glitch effects.
        context.wall_seconds = static_cast<float>(t);
        playback::render_playback_frame(static_cast<float>(t), request);
        // Stores a copy, since the next frame is drawn into the same buffer.
        frames.push_back(target_bytes);
    }
    return frames;
}

}  // namespace velmar::gamedev::engine::video_export::testing
