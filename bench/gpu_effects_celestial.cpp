// The celestial effects and the procedural sky on the GPU against the CPU renderers on 2, 4 and
// 8 workers, at 640x360 and 1920x1080. The GPU numbers include the read-back into the caller's
// image. The cached sky is timed on a valid panorama; the 4096x2048 panorama render is timed
// apart. Every GPU row carries the renderer string as its label. Without a hardware GPU run it
// with TINDREL_ALLOW_SOFTWARE_GL=1 (Mesa's software rasteriser then stands in for the GPU).
#include <benchmark/benchmark.h>

#include "core/owned_pixels.h"
#include "effects_bench_util.h"
#include "engine/effects/native_sky.h"
#include "engine/effects/procedural_effect_accelerator.h"
#include "engine/effects/procedural_effect_registry.h"
#include "gpu_effects_bench_util.h"

namespace {

namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;
namespace playback = velmar::gamedev::engine::playback;

using gpu_effects_bench::effect_layer;
using gpu_effects_bench::gpu_or_skip;
using gpu_effects_bench::shared_gpu;

// Args: width, height.
void gpu_effect(benchmark::State& state, const char* id) {
    gpu_effects_bench::time_gpu_effect(state, id, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

// Args: width, height, workers.
void cpu_effect(benchmark::State& state, const char* id) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    effects_bench::thread_scope threads(static_cast<int>(state.range(2)));
    const playback::procedural_effect_definition* d =
        playback::find_procedural_effect(playback::procedural_effect_registry(), id);
    const engine::framebuffer_layer layer = effect_layer(id);
    core::owned_pixels frame(width, height);
    playback::procedural_effect_context context;
    context.target = frame.get();
    context.layer = &layer;
    for (auto _ : state) {
        d->renderer->render(context);
        context.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

// A night sky with stars, galaxy and clouds: the costly case.
engine::scene_settings night_sky(const char* mode) {
    engine::scene_settings s;
    s.sky_enabled = true;
    s.sky_render_mode = mode;
    s.sky_time_of_day = 22.0f;
    s.sky_star_density = 0.8f;
    s.sky_galactic_intensity = 2.0f;
    s.sky_cloud_coverage = 0.45f;
    return s;
}

void gpu_sky(benchmark::State& state, const char* mode) {
    shared_gpu* g = gpu_or_skip(state);
    if (g == nullptr) return;
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const engine::scene_settings settings = night_sky(mode);
    const velmar::gamedev::renderer::camera camera;
    core::owned_pixels frame(width, height);
    double time = 0.0;
    // The cached mode's first draw renders the panorama: outside the timing.
    if (!g->accelerator->draw_procedural_sky(frame.get(), camera, settings, time)) {
        state.SkipWithError("draw_procedural_sky refused");
        return;
    }
    for (auto _ : state) {
        time += 1.0 / 60.0;
        g->accelerator->draw_procedural_sky(frame.get(), camera, settings, time);
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    state.SetLabel(g->renderer);
}

void gpu_sky_live(benchmark::State& state) { gpu_sky(state, "procedural_live"); }
void gpu_sky_cached_view(benchmark::State& state) { gpu_sky(state, "procedural_cached"); }

// Every iteration steps back in time, so the 4096x2048 panorama is rendered again; the view is
// drawn into an 8x8 image, so the panorama is nearly all of the time.
void gpu_sky_panorama(benchmark::State& state) {
    shared_gpu* g = gpu_or_skip(state);
    if (g == nullptr) return;
    const engine::scene_settings settings = night_sky("procedural_cached");
    const velmar::gamedev::renderer::camera camera;
    core::owned_pixels frame(8, 8);
    double time = 1.0e6;
    for (auto _ : state) {
        time -= 1.0;
        if (!g->accelerator->draw_procedural_sky(frame.get(), camera, settings, time)) {
            state.SkipWithError("draw_procedural_sky refused");
            return;
        }
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * 4096 * 2048);
    state.SetLabel(g->renderer);
}

void cpu_sky(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    effects_bench::thread_scope threads(static_cast<int>(state.range(2)));
    playback::scoped_thread_accelerator cpu_only({nullptr, true});
    const engine::scene_settings settings = night_sky("procedural_live");
    const velmar::gamedev::renderer::camera camera;
    core::owned_pixels frame(width, height);
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        playback::draw_native_sky(frame.get(), camera, settings, time, nullptr, nullptr);
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void gpu_sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 360})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void cpu_sizes(benchmark::internal::Benchmark* b) {
    for (int workers : {2, 4, 8}) b->Args({640, 360, workers})->Args({1920, 1080, workers});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

#define CELESTIAL_BENCH(name, id)                                       \
    void gpu_##name(benchmark::State& state) { gpu_effect(state, id); } \
    void cpu_##name(benchmark::State& state) { cpu_effect(state, id); } \
    BENCHMARK(gpu_##name)->Apply(gpu_sizes);                            \
    BENCHMARK(cpu_##name)->Apply(cpu_sizes);

CELESTIAL_BENCH(starfield, "effect.starfield")
CELESTIAL_BENCH(star_trails, "effect.star_trails")
CELESTIAL_BENCH(meteor_shower, "effect.meteor_shower")
CELESTIAL_BENCH(nebula, "effect.nebula")
CELESTIAL_BENCH(celestial_glow, "effect.celestial_glow")

BENCHMARK(gpu_sky_live)->Apply(gpu_sizes);
BENCHMARK(gpu_sky_cached_view)->Apply(gpu_sizes);
BENCHMARK(cpu_sky)->Apply(cpu_sizes);
BENCHMARK(gpu_sky_panorama)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
