// Full HD framebuffer layers: one full-screen image layer per blend class (normal,
// multiply, overlay, hue, and a warped normal layer) and 8 effect layers pre-rendered at
// once, serial and on 2, 4 and 8 workers (the hardware thread count every split reads).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effects_bench_util.h"
#include "effects_prerender_bench.h"
#include "core/owned_pixels.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/effect_framebuffer_layer.h"
#include "engine/effects/image_framebuffer_layer.h"
#include "engine/project/project.h"

namespace {

using effects_bench::fill_pattern;
using effects_bench::thread_scope;
namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;
namespace playback = velmar::gamedev::engine::playback;

constexpr int width = 1920;
constexpr int height = 1080;

// A layer of a source_w x source_h picture stretched bilinear over the frame.
void stretched_layer(benchmark::State& state, int mode, bool warped, int source_w, int source_h, float opacity,
                     bool opaque = false) {
    thread_scope threads(static_cast<int>(state.range(0)));
    core::owned_pixels frame(width, height);
    core::owned_pixels source(source_w, source_h);
    fill_pattern(*frame, 1);
    fill_pattern(*source, 2);
    if (opaque) {
        for (std::size_t i = 3; i < static_cast<std::size_t>(source_w) * static_cast<std::size_t>(source_h) * 4u; i += 4) {
            source->pixels[i] = 255;
        }
    }
    engine::framebuffer_layer layer;
    layer.blend_mode = mode;
    layer.opacity = opacity;
    engine::set_parameter(layer.params, "fit", std::string("stretch"));
    if (warped) engine::set_parameter(layer.params, "warp_twirl_degrees", 120.0f);
    for (auto _ : state) {
        playback::draw_image_framebuffer_layer(frame.get(), *source, layer, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
void full_screen_layer(benchmark::State& state, int mode, bool warped) {
    stretched_layer(state, mode, warped, 1024, 1024, 0.8f);
}
void layer_normal(benchmark::State& state) { full_screen_layer(state, 0, false); }
void layer_multiply(benchmark::State& state) { full_screen_layer(state, 4, false); }
void layer_overlay(benchmark::State& state) { full_screen_layer(state, 13, false); }
void layer_hue(benchmark::State& state) { full_screen_layer(state, 24, false); }
void layer_normal_warped(benchmark::State& state) { full_screen_layer(state, 0, true); }

// A small effect picture (320x180) stretched bilinear over the frame: the tunnel scene's
// twenty-odd layers are such.
void small_picture_layer(benchmark::State& state, int mode, bool opaque = false) {
    stretched_layer(state, mode, false, 320, 180, 0.6f, opaque);
}
void small_picture_additive(benchmark::State& state) { small_picture_layer(state, 3); }
void small_picture_screen(benchmark::State& state) { small_picture_layer(state, 9); }
// Most of them are opaque pictures.
void small_opaque_picture_screen(benchmark::State& state) { small_picture_layer(state, 9, true); }
void small_opaque_picture_overlay(benchmark::State& state) { small_picture_layer(state, 13, true); }

void eight_effects_prerendered(benchmark::State& state) {
    std::vector<engine::framebuffer_layer> layers;
    for (int i = 0; i < 8; ++i) {
        layers.push_back(effects_bench::effect_layer("fx" + std::to_string(i), i % 2 ? "twirl" : "effect.tunnel"));
    }
    effects_bench::prerender_effect_layers(state, layers);
}

}  // namespace

#define WORKERS ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
BENCHMARK(layer_normal)->WORKERS;
BENCHMARK(layer_multiply)->WORKERS;
BENCHMARK(layer_overlay)->WORKERS;
BENCHMARK(layer_hue)->WORKERS;
BENCHMARK(layer_normal_warped)->WORKERS;
BENCHMARK(small_picture_additive)->WORKERS;
BENCHMARK(small_picture_screen)->WORKERS;
BENCHMARK(small_opaque_picture_screen)->WORKERS;
BENCHMARK(small_opaque_picture_overlay)->WORKERS;
BENCHMARK(eight_effects_prerendered)->WORKERS;
