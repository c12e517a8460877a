// Full HD costs of the final post passes, the native sky and the tunnel effects, serial
// and on 2, 4 and 8 workers. The worker count is set through the hardware thread count
// every split reads (1 = serial).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "effects_bench_util.h"
#include "effects_render_bench.h"
#include "core/owned_pixels.h"
#include "core/row_blend.h"
#include "engine/effects/final_postprocess.h"
#include "engine/effects/native_sky.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/procedural_sky_frame.h"

namespace {

using effects_bench::fill_pattern;
using effects_bench::thread_scope;
namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;
namespace playback = velmar::gamedev::engine::playback;

constexpr int width = 1920;
constexpr int height = 1080;

void run_pass(benchmark::State& state, const std::function<void(core::pixel_data*, playback::bloom_postprocess_buffers&)>& pass) {
    thread_scope threads(static_cast<int>(state.range(0)));
    core::owned_pixels frame(width, height);
    fill_pattern(*frame, 7);
    playback::bloom_postprocess_buffers buffers;
    for (auto _ : state) {
        pass(frame.get(), buffers);
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void post_bloom(benchmark::State& state) {
    run_pass(state, [](auto* f, auto& b) { playback::apply_bloom_postprocess(f, b, 0.8f, 100); });
}
// The sample garden's bloom: an opaque frame with a bright sky over its top third and dark ground
// below (under the threshold, so most of the bright mask is zeros) with a few lit spots; the frame
// is put back before each bloom (a copy in the timing), so every iteration blooms the same picture.
void post_bloom_dusk(benchmark::State& state) {
    thread_scope threads(static_cast<int>(state.range(0)));
    core::owned_pixels picture(width, height);
    fill_pattern(*picture, 11);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = picture->pixels + static_cast<std::size_t>(y) * width * 4u;
        for (int x = 0; x < width; ++x, p += 4) {
            const bool sky = y < height / 3;
            const bool spot = ((x / 40) * 7 + (y / 30) * 3) % 29 == 0;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(sky || spot ? 150 + p[c] % 100 : p[c] % 90);
            p[3] = 255;
        }
    }
    core::owned_pixels frame(width, height);
    playback::bloom_postprocess_buffers buffers;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4u;
    for (auto _ : state) {
        std::memcpy(frame->pixels, picture->pixels, bytes);
        playback::apply_bloom_postprocess(frame.get(), buffers, 0.4f, 110);
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
void post_blur(benchmark::State& state) {
    run_pass(state, [](auto* f, auto& b) { playback::apply_final_gaussian_blur(f, b, 1.0f); });
}
void post_zoom_blur(benchmark::State& state) {
    run_pass(state, [](auto* f, auto& b) { playback::apply_final_screen_distortions(f, b, 1.0f, 0.0f, 0.0f); });
}
void post_twirl_wave(benchmark::State& state) {
    run_pass(state, [](auto* f, auto& b) { playback::apply_final_screen_distortions(f, b, 0.0f, 0.6f, 0.2f); });
}
void post_displacement(benchmark::State& state) {
    run_pass(state, [](auto* f, auto& b) { playback::apply_final_composite_glitches(f, b, 0.7f, 0.0f, 1.3f); });
}
void post_vhs(benchmark::State& state) {
    run_pass(state, [](auto* f, auto& b) { playback::apply_final_composite_glitches(f, b, 0.0f, 0.7f, 1.3f); });
}
void post_fade(benchmark::State& state) {
    run_pass(state, [](auto* f, auto&) { playback::apply_final_fade(f, 0.4f, {10, 20, 30, 255}); });
}
// The title's chain: the bloom, then the fade.
void post_bloom_fade(benchmark::State& state) {
    playback::final_postprocess_values v;
    v.bloom_intensity = 0.6f;
    v.bloom_threshold = 110;
    v.fade_level = 0.5f;
    run_pass(state, [&](auto* f, auto& b) { playback::apply_final_postprocess_chain(f, b, v); });
}
// The bloom and the blur on each row path (0 SSE2, 1 AVX2, 2 AVX-512) the processor has.
void on_blend_path(benchmark::State& state, const std::function<void(core::pixel_data*, playback::bloom_postprocess_buffers&)>& pass) {
    const core::blend_path before = core::active_blend_path();
    if (!core::force_blend_path(static_cast<core::blend_path>(state.range(1)))) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    run_pass(state, pass);
    core::force_blend_path(before);
}
void post_bloom_on_path(benchmark::State& state) {
    on_blend_path(state, [](auto* f, auto& b) { playback::apply_bloom_postprocess(f, b, 0.8f, 100); });
}
void post_blur_on_path(benchmark::State& state) {
    on_blend_path(state, [](auto* f, auto& b) { playback::apply_final_gaussian_blur(f, b, 1.0f); });
}
void post_chain(benchmark::State& state) {
    const playback::final_postprocess_values v = effects_bench::every_post_stage();
    run_pass(state, [&](auto* f, auto& b) { playback::apply_final_postprocess_chain(f, b, v); });
}

void run_sky(benchmark::State& state, const engine::scene_settings& s, const playback::native_sky_cubemap* cubemap) {
    thread_scope threads(static_cast<int>(state.range(0)));
    core::owned_pixels frame(width, height);
    velmar::gamedev::renderer::camera camera;
    camera.target = {0.2f, 0.3f, 1.0f};
    double t = 0.0;
    for (auto _ : state) {
        playback::draw_native_sky(frame.get(), camera, s, t, nullptr, cubemap);
        t += 1.0 / 60.0;
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void cloudy_sky(benchmark::State& state) {
    engine::scene_settings s;
    s.sky_enabled = true;
    s.sky_cloud_coverage = 0.6f;
    s.sky_time_of_day = 16.0f;
    s.sky_galactic_intensity = 0.3f;
    run_sky(state, s, nullptr);
}

// The sample demo's garden sky: late afternoon, haze, clouds, stars, no galactic band.
engine::scene_settings garden_sky_settings() {
    engine::scene_settings s;
    s.sky_enabled = true;
    s.sky_time_of_day = 17.5f;
    s.sky_haze = 0.35f;
    s.sky_star_density = 0.35f;
    s.sky_galactic_intensity = 0.0f;
    s.sky_cloud_coverage = 0.4f;
    s.sky_cloud_scale = 3.0f;
    s.sky_cloud_detail = 5.0f;
    s.sky_cloud_variance = 0.65f;
    return s;
}

void garden_sky(benchmark::State& state) { run_sky(state, garden_sky_settings(), nullptr); }

// The garden's sky as the 3D renderer paints it under a scene: a 32 x 32 tile at a time, one
// thread (the tile jobs' share of the sky).
void garden_sky_tiles(benchmark::State& state) {
    const engine::scene_settings s = garden_sky_settings();
    core::owned_pixels frame(width, height);
    velmar::gamedev::renderer::camera camera;
    camera.target = {0.2f, 0.3f, 1.0f};
    double t = 0.0;
    constexpr int tile = 32;
    for (auto _ : state) {
        const playback::procedural_sky_background sky(playback::make_procedural_sky_frame(frame.get(), camera, s, t));
        for (int y = 0; y < height; y += tile) {
            for (int x = 0; x < width; x += tile) sky.paint({x, y, tile, tile});
        }
        t += 1.0 / 60.0;
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// A cube map of six 512 x 512 faces, every pixel sampled (the sample's title scene).
void cubemap_sky(benchmark::State& state) {
    core::owned_pixels face(512, 512);
    fill_pattern(*face, 3);
    playback::native_sky_cubemap cubemap;
    for (auto& f : cubemap.faces) f = face.get();
    engine::scene_settings s;
    s.sky_enabled = true;
    s.sky_source = "cubemap";
    run_sky(state, s, &cubemap);
}

void twirl(benchmark::State& state) { effects_bench::render_effect_frames(state, "twirl"); }
void tunnel(benchmark::State& state) { effects_bench::render_effect_frames(state, "effect.tunnel"); }

}  // namespace

#define WORKERS ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
BENCHMARK(post_bloom)->WORKERS;
BENCHMARK(post_bloom_fade)->WORKERS;
BENCHMARK(post_bloom_dusk)->WORKERS;
BENCHMARK(post_bloom_on_path)->ArgNames({"workers", "path"})->ArgsProduct({{1, 8}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(post_blur_on_path)->ArgNames({"workers", "path"})->ArgsProduct({{1, 8}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(post_blur)->WORKERS;
BENCHMARK(post_zoom_blur)->WORKERS;
BENCHMARK(post_twirl_wave)->WORKERS;
BENCHMARK(post_displacement)->WORKERS;
BENCHMARK(post_vhs)->WORKERS;
BENCHMARK(post_fade)->WORKERS;
BENCHMARK(post_chain)->WORKERS;
BENCHMARK(cloudy_sky)->WORKERS;
BENCHMARK(garden_sky)->WORKERS;
BENCHMARK(garden_sky_tiles)->Unit(benchmark::kMillisecond);
BENCHMARK(cubemap_sky)->WORKERS;
BENCHMARK(twirl)->WORKERS;
BENCHMARK(tunnel)->WORKERS;
