// A playback frame of 200 objects and 20 layers at 1280x720 and 1920x1080:
// evaluation, scene preparation, the 3D picture alone, and the whole frame
// (evaluation, preparation, 3D and layers), time moving one 60 Hz frame per run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/owned_pixels.h"
#include "engine/playback/runtime_context.h"
#include "engine/playback/runtime_host.h"
#include "engine/project/project.h"
#include "engine/timeline/timeline_evaluation.h"

namespace {

using namespace velmar::gamedev;
using namespace velmar::gamedev::engine;

// The seed shifts the color, so two textures from one template still differ: tex0 and tex2 are
// both plasma, with shifts 0 and 0.2.
parameter_list texture_params(const char* template_id, int seed) {
    return {{"template_id", std::string(template_id)}, {"width", 512}, {"height", 512}, {"color_shift", 0.1f * seed}};
}

// Takes the layer by value and copies its state into both keys before the key list is assigned.
// The second key sits at the scene's end, 0.2 further along x and at half the opacity, so an image
// layer fades from 0.6 to 0.3 and its state differs from frame to frame.
framebuffer_layer keyed_layer(framebuffer_layer layer) {
    framebuffer_layer_keyframe a;
    a.time = 0.0;
    a.state = layer;
    framebuffer_layer_keyframe b = a;
    b.time = 60.0;
    b.state.position[0] += 0.2f;
    b.state.opacity *= 0.5f;
    layer.keyframes = {a, b};
    return layer;
}

// One scene of 60 s: a camera, two lights, 200 objects over four meshes
// animated by two keys each, and 20 layers: the 3D picture, 15 image layers
// of 512x512 textures in several blend modes and fits, 4 effect layers.
project bench_project() {
    project p;
    const char* primitives[4] = {"mesh.primitive.cube", "mesh.primitive.sphere", "mesh.primitive.torus",
                                 "mesh.primitive.cylinder"};
    for (int i = 0; i < 4; ++i) {
        object_asset asset;
        asset.id = "mesh" + std::to_string(i);
        asset.params = {{"template_id", std::string(primitives[i])}};
        p.resources.object_assets.push_back(asset);
    }
    for (int i = 0; i < 4; ++i) {
        texture_asset texture;
        texture.id = "tex" + std::to_string(i);
        texture.params = texture_params(i % 2 == 0 ? "texture.procedural.plasma" : "texture.procedural.checkerboard", i);
        p.resources.textures.push_back(texture);
    }
    scene_record scene;
    scene.id = "bench";
    scene.start_time = 0.0;
    scene.end_time = 60.0;
    scene.settings.active_lighting = true;
    camera_track camera;
    camera.id = "camera";
    camera_keyframe view;
    view.position[2] = 24.0f;
    view.position[1] = 6.0f;
    camera.keyframes = {view};
    // The same keyframe object is changed and added again, so the second key keeps the height and
    // distance of the first and only x moves, to 8 at the scene's end.
    view.time = 60.0;
    view.position[0] = 8.0f;
    camera.keyframes.push_back(view);
    scene.camera_tracks.push_back(camera);
    for (int i = 0; i < 2; ++i) {
        light_track light;
        light.id = "light" + std::to_string(i);
        light_keyframe key;
        key.type = i == 0 ? light_type::directional : light_type::point;
        key.position[1] = 8.0f;
        key.radius = 30.0f;
        light.keyframes = {key};
        scene.light_tracks.push_back(light);
    }
    for (int i = 0; i < 200; ++i) {
        object_track track;
        track.id = "object" + std::to_string(i);
        track.name = track.id;
        // Spreads the 200 objects evenly, 50 to each of the four meshes.
        track.mesh_asset_id = "mesh" + std::to_string(i % 4);
        object_keyframe a;
        // A grid of 20 columns and 10 rows; the integer division picks the row. Object 45 is in
        // column 5, row 2, at x = -7.5 and y = -3.6. The grid spans x from -15 to 13.5 and y from
        // -6 to 4.8.
        a.position[0] = static_cast<float>(i % 20) * 1.5f - 15.0f;
        a.position[1] = static_cast<float>(i / 20) * 1.2f - 6.0f;
        a.scale[0] = a.scale[1] = a.scale[2] = 0.6f;
        // Copied after position and scale are set, so the second key differs only in time and
        // rotation: each object turns in place.
        object_keyframe b = a;
        b.time = 60.0;
        b.rotation[1] = 6.0f;
        track.keyframes = {a, b};
        scene.object_tracks.push_back(track);
    }
    framebuffer_layer scene_3d;
    scene_3d.id = "scene";
    scene_3d.source_type = framebuffer_layer_source_type::scene_3d;
    scene.framebuffer_layers.push_back(keyed_layer(scene_3d));
    for (int i = 0; i < 15; ++i) {
        framebuffer_layer layer;
        layer.id = "image" + std::to_string(i);
        layer.source_type = framebuffer_layer_source_type::image;
        layer.source_asset_id = "tex" + std::to_string(i % 4);
        // The first five images get orders -1 to -5, the other ten 6 to 15, which leaves both
        // under the effects at 20 to 23.
        layer.z_order = i < 5 ? -1 - i : 1 + i;
        layer.postprocess_enabled = i % 3 != 0;
        // 5 and 28 share no factor, so the 15 layers get 15 different modes: 0, 5, 10, 15, 20, 25,
        // 2 and so on.
        layer.blend_mode = (i * 5) % 28;
        layer.opacity = 0.6f;
        layer.params = {{"fit", std::string(i % 2 == 0 ? "stretch" : "original")}};
        layer.position[0] = 0.05f * static_cast<float>(i % 5);
        scene.framebuffer_layers.push_back(keyed_layer(layer));
    }
    const char* effects[4] = {"plasma", "rings", "twirl", "effect.tunnel"};
    for (int i = 0; i < 4; ++i) {
        framebuffer_layer layer;
        layer.id = "effect" + std::to_string(i);
        layer.source_type = framebuffer_layer_source_type::procedural_effect;
        layer.effect_id = effects[i];
        layer.z_order = 20 + i;
        layer.blend_mode = 1 + i;
        layer.opacity = 0.4f;
        // Asks for half resolution, so the effect layers also bring scaling into the measured
        // frame.
        layer.params = {{"resolution_policy", std::string("scaled")}, {"resolution_scale", 0.5f}};
        scene.framebuffer_layers.push_back(keyed_layer(layer));
    }
    p.scenes.push_back(std::move(scene));
    return p;
}

// The host is given pointers into p and context, so both are declared before it: members are built
// in this order and destroyed in reverse. Copying or moving a frame_setup would leave those
// pointers aimed at the old object, so the benchmarks keep it as a local.
struct frame_setup {
    project p = bench_project();
    playback::runtime_context context;
    playback::RuntimeHost host{playback::runtime_host_dependencies{&context, &p, &context.templates,
                                                                   &context.primitive_builder,
                                                                   &context.fake_phong_intensity,
                                                                   &context.instance_labels, &context.light_names},
                               playback::runtime_host_callbacks{}};
    core::owned_pixels frame;

    frame_setup(int width, int height) : frame(width, height) {
        std::string error;
        // The templates have to be loaded before the rebuild, which reaches them through the
        // host's dependencies. The short-circuit skips the rebuild if loading fails, and either
        // failure ends the program.
        if (!context.templates.load_file(std::string(TINDREL_SOURCE_DIR) + "/Resources/config/asset_templates.qdy.txt",
                                         &error) ||
            !host.rebuild("bench.qdy.txt", &error, true, false)) {
            std::abort();
        }
        context.playback_state = playback_state::playing;
    }
};

// Steps one 60 Hz frame per run from 0.5 s and starts over after 3000 frames. The highest value is
// 2999 / 60 + 0.5, about 50.48 s, so every sample lies inside the 60 s scene however many
// iterations run.
double frame_time(std::int64_t n) { return static_cast<double>(n % 3000) / 60.0 + 0.5; }

void evaluate(benchmark::State& state) {
    // Nothing is drawn here, so a tiny frame is enough.
    frame_setup s(16, 16);
    playback::scene_evaluation_defaults defaults;
    defaults.resources = &s.context.resource_manager;
    std::int64_t n = 0;
    for (auto _ : state) {
        // Works straight on the project, without the host; the time advances each pass, so the
        // keys are interpolated at a new point.
        playback::evaluated_scene_state e = playback::evaluate_timeline(s.p, frame_time(n++), defaults);
        benchmark::DoNotOptimize(e.objects.data());
    }
}
BENCHMARK(evaluate)->Unit(benchmark::kMillisecond);

void prepare(benchmark::State& state) {
    frame_setup s(16, 16);
    // Evaluated once outside the loop, so that preparation alone is timed, on the same state each
    // pass.
    s.host.evaluate_at(1.0, false, false);
    for (auto _ : state) {
        s.host.prepare_scene(s.context.state);
        benchmark::DoNotOptimize(s.context.scene.instances.data());
    }
}
BENCHMARK(prepare)->Unit(benchmark::kMillisecond);

void scene_3d(benchmark::State& state) {
    frame_setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Sets up the camera and scene the loop draws; both stay the same, so each pass renders the
    // same picture.
    s.host.evaluate_at(1.0, false, false);
    core::float_data depth;
    depth.width = s.frame->width;
    depth.height = s.frame->height;
    depth.values.assign(static_cast<std::size_t>(depth.width) * depth.height, 1e9f);
    // The target refers to the frame and the depth buffer by pointer, so both have to outlive it
    // and the depth buffer is sized first.
    const core::render_target target{s.frame.get(), &depth, {0, 0, depth.width, depth.height}};
    for (auto _ : state) {
        // Without this, later passes would be tested against the depths of the first and most of
        // the drawing would drop out of the measurement.
        target.clear_depth(1e9f);
        const renderer::scene_stats stats = s.context.software_renderer.render(target, s.context.camera, s.context.scene);
        benchmark::DoNotOptimize(stats.triangles_rendered);
    }
}
BENCHMARK(scene_3d)->Args({1280, 720})->Args({1920, 1080})->ArgNames({"width", "height"})->Unit(benchmark::kMillisecond);

void whole_frame(benchmark::State& state) {
    frame_setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::int64_t n = 0;
    for (auto _ : state) {
        // The clock moves on with each pass, so evaluation and preparation are repeated along with
        // the 3D picture and the layers.
        s.host.render_frame(static_cast<float>(frame_time(n++)), s.frame.get(), {}, false);
        benchmark::DoNotOptimize(s.frame->pixels);
    }
    // Both counters are read after the loop and describe the last frame rendered, not a sum.
    state.counters["layers_sampled"] = s.context.layer_stats.layers_sampled;
    state.counters["triangles"] = s.context.last_scene_stats.triangles_rendered;
}
BENCHMARK(whole_frame)->Args({1280, 720})->Args({1920, 1080})->ArgNames({"width", "height"})->Unit(benchmark::kMillisecond);

}  // namespace
