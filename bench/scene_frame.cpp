// Frame time of the software scene renderer on a reference scene: a floor and a grid of
// spheres, lit by 1 to 8 lights with shadows off, shadow maps or traced point-light shadows.
// Workers are set through the hardware thread count every parallel pass reads, so one
// machine shows how a frame scales with cores (up to what it really has).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "../tests/renderer/benchmark_scenes.h"
#include "core/hardware_threads.h"
#include "core/render_backend_settings.h"
#include "core/render_target.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer.h"
#include "renderer/shadow_map.h"

namespace {

namespace core = velmar::gamedev::core;
namespace r = velmar::gamedev::renderer;
namespace bs = velmar::gamedev::renderer::bench_scenes;

using bs::shadow_maps;
using bs::shadows_off;
using bs::traced_shadows;

const r::scene& cached_scene(int triangles, int lights, int shadows) {
    static std::map<std::tuple<int, int, int>, std::unique_ptr<r::scene>> cache;
    auto& slot = cache[{triangles, lights, shadows}];
    if (!slot) slot = bs::build_frame_scene(triangles, lights, shadows);
    return *slot;
}

using bs::frame_target;

// Args: triangles, lights, shadow mode, back end, workers, width, height.
void render_frames(benchmark::State& state) {
    const int triangles = static_cast<int>(state.range(0));
    const int lights = static_cast<int>(state.range(1));
    const int shadows = static_cast<int>(state.range(2));
    const int backend = static_cast<int>(state.range(3));
    const int workers = static_cast<int>(state.range(4));
    const int width = static_cast<int>(state.range(5));
    const int height = static_cast<int>(state.range(6));

    const r::scene& sc = cached_scene(triangles, lights, shadows);
    core::set_hardware_thread_count_override(workers);
    r::render_backend_settings settings;
    settings.mode = backend;
    const r::scoped_render_backend_settings scoped(settings);
    frame_target ft(width, height);
    const r::camera cam = bs::frame_camera();
    r::SceneRenderer renderer;
    // One frame with a breakdown warms the allocator and the pool and gives the counters;
    // the timed frames run without one, as a runner frame would.
    r::render_perf_breakdown perf;
    const r::scene_stats stats = renderer.render(ft.target(), cam, sc, &perf);
    for (auto _ : state) {
        std::fill(ft.depth.values.begin(), ft.depth.values.end(), 1000000000.0f);
        benchmark::DoNotOptimize(renderer.render(ft.target(), cam, sc, nullptr));
        benchmark::DoNotOptimize(ft.bytes.data());
    }
    core::set_hardware_thread_count_override(0);
    state.counters["triangles"] = static_cast<double>(stats.triangles_total);
    state.counters["drawn"] = static_cast<double>(stats.triangles_rendered);
    state.counters["shadow_ms"] = perf.lighting_ms;
    state.counters["max_workers"] = perf.max_workers;
    state.counters["shadow_rays"] = perf.shadow_rays;
}

constexpr int k_small = 5000;
constexpr int k_medium = 100000;
constexpr int k_large = 1000000;

// Every back end and worker count on the medium scene with shadow maps, at both sizes.
void backends_and_workers(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        for (int backend : {0, 1, 2, 3}) {
            for (int workers : {1, 2, 4, 8}) b->Args({k_medium, 4, shadow_maps, backend, workers, w, h});
        }
    }
}

// Shadow kinds and light counts on the parallel tile back end, one and all workers.
void shadow_kinds(benchmark::internal::Benchmark* b) {
    for (int shadows : {shadows_off, shadow_maps, traced_shadows}) {
        for (int lights : {1, 8}) {
            for (int workers : {1, 8}) b->Args({k_medium, lights, shadows, 3, workers, 1280, 720});
        }
    }
}

// Scene size and resolution on parallel tiles, one and all workers. The million-triangle
// scene keeps to one shadow-mapped light: every map gathers every triangle.
void sizes(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        for (int workers : {1, 8}) {
            b->Args({k_small, 4, shadow_maps, 3, workers, w, h});
            b->Args({k_medium, 4, shadow_maps, 3, workers, w, h});
            b->Args({k_large, 1, shadows_off, 3, workers, w, h});
        }
    }
    b->Args({k_large, 1, shadow_maps, 3, 8, 1920, 1080});
}

BENCHMARK(render_frames)
    ->Name("scene/backend_workers")
    ->ArgNames({"tris", "lights", "shadows", "backend", "workers", "w", "h"})
    ->Apply(backends_and_workers)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->UseRealTime();
BENCHMARK(render_frames)
    ->Name("scene/shadows")
    ->ArgNames({"tris", "lights", "shadows", "backend", "workers", "w", "h"})
    ->Apply(shadow_kinds)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->UseRealTime();
BENCHMARK(render_frames)
    ->Name("scene/size")
    ->ArgNames({"tris", "lights", "shadows", "backend", "workers", "w", "h"})
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->UseRealTime();

// The shadow pass alone, as a frame runs it: a fresh frame state each time, so what a
// steady frame allocates, fills and faults in is counted; one untimed frame first, as in
// render_frames. Args: triangles, lights, workers.
void build_shadows(benchmark::State& state) {
    const r::scene& sc = cached_scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), shadow_maps);
    core::set_hardware_thread_count_override(static_cast<int>(state.range(2)));
    {
        r::render_frame_state warm;
        r::build_frame_shadows(warm, sc, nullptr);
    }
    std::size_t gathered = 0;
    for (auto _ : state) {
        r::render_frame_state frame;
        r::build_frame_shadows(frame, sc, nullptr);
        gathered = frame.shadow_triangles.size();
        benchmark::DoNotOptimize(frame.shadow_maps.data());
    }
    core::set_hardware_thread_count_override(0);
    state.counters["gathered"] = static_cast<double>(gathered);
}

void shadow_pass_cases(benchmark::internal::Benchmark* b) {
    for (int lights : {1, 8}) {
        for (int workers : {1, 2, 8}) b->Args({k_medium, lights, workers});
    }
}

BENCHMARK(build_shadows)
    ->Name("scene/shadow_pass")
    ->ArgNames({"tris", "lights", "workers"})
    ->Apply(shadow_pass_cases)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2)
    ->UseRealTime();

}  // namespace
