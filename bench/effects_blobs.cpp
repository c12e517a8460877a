// Full HD costs of the 2D and 3D blob effects, serial and on 2, 4 and 8
// workers (the hardware thread count the blob row threads read; 1 = the
// calling thread alone), and 8 blob layers pre-rendered at once.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "core/owned_pixels.h"
#include "effects_prerender_bench.h"
#include "effects_render_bench.h"

namespace {

using effects_bench::render_effect_frames;
namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;

void blobs_2d(benchmark::State& state) { render_effect_frames(state, "effect.blobs_2d"); }
void blobs_2d_32(benchmark::State& state) {
    render_effect_frames(state, "effect.blobs_2d", {{"effect_blob_count", 32}});
}
void blobs_3d(benchmark::State& state) { render_effect_frames(state, "effect.blobs_3d"); }
void blobs_3d_32(benchmark::State& state) {
    render_effect_frames(state, "effect.blobs_3d", {{"effect_blob_count", 32}});
}

// A surface texture of side x side as "surface" and an environment of width x 256 as "environment".
void store_blob_textures(engine::assets::resource_manager& resources, int side, int width) {
    core::owned_pixels surface(side, side);
    core::owned_pixels environment(width, 256);
    effects_bench::fill_pattern(*surface, 3);
    effects_bench::fill_pattern(*environment, 4);
    resources.store_texture("surface", std::move(*surface));
    resources.store_texture("environment", std::move(*environment));
}

// Every path wrapped in a 256 x 256 texture and a 512 x 256 environment reflected.
void blobs_3d_textured(benchmark::State& state) {
    engine::assets::resource_manager resources;
    store_blob_textures(resources, 256, 512);
    render_effect_frames(state, "effect.blobs_3d",
                         {{"effect_path_1_texture_id", std::string("surface")},
                          {"effect_path_2_texture_id", std::string("surface")},
                          {"effect_path_3_texture_id", std::string("surface")},
                          {"effect_environment_texture_id", std::string("environment")}},
                         &resources);
}

// The sample demo's layer: 10 blobs at 320 x 180, path 1 textured (128 x 128) and a 256 x 256
// environment reflected.
void blobs_3d_sample_layer(benchmark::State& state) {
    namespace playback = engine::playback;
    constexpr int width = 320;
    constexpr int height = 180;
    effects_bench::thread_scope threads(static_cast<int>(state.range(0)));
    engine::assets::resource_manager resources;
    store_blob_textures(resources, 128, 256);
    engine::framebuffer_layer layer = effects_bench::effect_layer("blobs", "effect.blobs_3d");
    engine::set_parameter(layer.params, "effect_blob_count", 10);
    engine::set_parameter(layer.params, "effect_path_1_texture_id", std::string("surface"));
    engine::set_parameter(layer.params, "effect_environment_texture_id", std::string("environment"));
    const playback::procedural_effect_definition* d =
        playback::find_procedural_effect(playback::procedural_effect_registry(), "effect.blobs_3d");
    core::owned_pixels frame(width, height);
    playback::procedural_effect_context context;
    context.target = frame.get();
    context.layer = &layer;
    context.resources = &resources;
    for (auto _ : state) {
        d->renderer->render(context);
        context.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// Four 2D and four 3D blob layers at frame size, each pre-rendered as one pool
// item that starts its own row threads.
void eight_blob_layers_prerendered(benchmark::State& state) {
    std::vector<engine::framebuffer_layer> layers;
    for (int i = 0; i < 8; ++i) {
        layers.push_back(effects_bench::effect_layer("blobs" + std::to_string(i),
                                                     i % 2 ? "effect.blobs_3d" : "effect.blobs_2d"));
        engine::set_parameter(layers.back().params, "effect_speed", 0.4f + 0.1f * static_cast<float>(i));
    }
    effects_bench::prerender_effect_layers(state, layers);
}

}  // namespace

#define WORKERS ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
BENCHMARK(blobs_2d)->WORKERS;
BENCHMARK(blobs_2d_32)->WORKERS;
BENCHMARK(blobs_3d)->WORKERS;
BENCHMARK(blobs_3d_32)->WORKERS;
BENCHMARK(blobs_3d_textured)->WORKERS;
BENCHMARK(blobs_3d_sample_layer)->WORKERS;
BENCHMARK(eight_blob_layers_prerendered)->WORKERS;
