// Frame time of the reference scene (a 10 x 10 grid of lit spheres on a floor, the scene other
// CPU renderers are timed on): clear colour and depth, then draw the whole scene through the
// parallel tile back end with per-pixel lighting and shadows off. The clear is the frame's
// background, so each tile is cleared in its own job just before it is drawn. The median frame goes into
// the counter median_ms, the figure scripts/compare-llvmpipe sets beside llvmpipe's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "../tests/renderer/benchmark_scenes.h"
#include "core/hardware_threads.h"
#include "core/render_backend_settings.h"
#include "renderer/clear_background.h"
#include "renderer/scene_renderer.h"

namespace {

namespace core = velmar::gamedev::core;
namespace r = velmar::gamedev::renderer;
namespace bs = velmar::gamedev::renderer::bench_scenes;

const r::scene& cached_scene(int triangles, int lights) {
    static std::map<std::tuple<int, int>, std::unique_ptr<r::scene>> cache;
    auto& slot = cache[{triangles, lights}];
    if (!slot) slot = bs::build_reference_scene(bs::reference_size(triangles, lights));
    return *slot;
}

// Args: triangles, lights, workers, width, height.
void reference_frames(benchmark::State& state) {
    const int triangles = static_cast<int>(state.range(0));
    const int lights = static_cast<int>(state.range(1));
    const int workers = static_cast<int>(state.range(2));
    const int width = static_cast<int>(state.range(3));
    const int height = static_cast<int>(state.range(4));

    const bs::reference_params params = bs::reference_size(triangles, lights);
    const r::scene& sc = cached_scene(triangles, lights);
    const r::camera cam = bs::reference_camera(params);
    core::set_hardware_thread_count_override(workers);
    r::render_backend_settings settings;
    settings.mode = r::parallel_tile;
    const r::scoped_render_backend_settings scoped(settings);
    bs::frame_target ft(width, height);
    r::SceneRenderer renderer;
    const r::clear_background clear(ft.target(), bs::reference_clear, bs::frame_target::far_depth);
    // Warm-up frames fill the pool, the allocator and the kept command storage.
    r::scene_stats stats{};
    for (int i = 0; i < 3; ++i) {
        stats = renderer.render(ft.target(), cam, sc, nullptr, &clear);
    }
    std::vector<double> frames;
    frames.reserve(4096);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(renderer.render(ft.target(), cam, sc, nullptr, &clear));
        benchmark::DoNotOptimize(ft.bytes.data());
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
        if (frames.size() < frames.capacity()) frames.push_back(ms.count());
    }
    core::set_hardware_thread_count_override(0);
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2];
    state.counters["triangles"] = static_cast<double>(stats.triangles_total);
    state.counters["drawn"] = static_cast<double>(stats.triangles_rendered);
}

// Both sizes, 10k / 100k / 1M triangles, 1 and 4 lights, 1 and 8 workers.
void reference_cases(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
        for (int triangles : {10002, 100002, 1000002}) {
            for (int lights : {1, 4}) {
                for (int workers : {1, 8}) b->Args({triangles, lights, workers, w, h});
            }
        }
    }
}

BENCHMARK(reference_frames)
    ->Name("reference_scene")
    ->ArgNames({"tris", "lights", "workers", "w", "h"})
    ->Apply(reference_cases)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

}  // namespace
