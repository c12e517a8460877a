// One runner frame (the application's per-frame hook: clock, transport, timeline audio, the
// playback frame and its post chain) on the bundled sample at 1280x720 and 1920x1080 with 1 to
// 8 workers. Every run draws the next of 60 times spread over the demo's 30 seconds, the same
// times in every row.
#include <benchmark/benchmark.h>

#include "app_runner_bench.h"
#include "core/hardware_threads.h"
#include "engine/playback/runtime_context.h"

namespace {

using namespace velmar::gamedev;

constexpr int demo_times = 60;
constexpr float demo_step_seconds = 0.5f;

void runner_frame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int workers = static_cast<int>(state.range(2));
    core::set_hardware_thread_count_override(workers);
    std::unique_ptr<app_bench::ZudaDedudoApp> app;
    {
        const app_bench::quiet_console quiet;
        const app_bench::runner_resources resources(
            app_bench::source_dir() / "Resources" / "projects" / "sample_demo.qdy.txt", width, height);
        app = app_bench::make_runner();
        app_bench::load(*app);
    }
    engine::playback::runtime_context& runtime = *app->runtime();
    std::int64_t n = 0;
    for (auto _ : state) {
        // Pinned: no clock step is added to the time set here.
        runtime.position = demo_step_seconds * 0.5f + demo_step_seconds * static_cast<float>(n++ % demo_times);
        runtime.previous_wall_seconds = 0.0f;
        app->on_frame();
        benchmark::DoNotOptimize(app->framebuffer().pixels);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = runtime.last_scene_stats.triangles_rendered;
    {
        const app_bench::quiet_console quiet;
        app.reset();
    }
    core::set_hardware_thread_count_override(0);
}

void sizes_and_workers(benchmark::internal::Benchmark* b) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        for (int workers = 1; workers <= 8; ++workers) b->Args({w, h, workers});
    }
}

BENCHMARK(runner_frame)
    ->ArgNames({"w", "h", "workers"})
    ->Apply(sizes_and_workers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
