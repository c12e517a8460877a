// One runner frame (the application's per-frame hook: clock, transport, timeline audio, the
// playback frame and its post chain) on the bundled sample at 1280x720 and 1920x1080 with 1 to
// 8 workers. A whole-demo row draws each of 60 times spread over the demo's 30 seconds once (60
// iterations), so every row averages the same frames; then each scene alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "app_runner_bench.h"
#include "core/hardware_threads.h"
#include "counting_new.h"
#include "engine/playback/runtime_context.h"

namespace {

using namespace velmar::gamedev;

constexpr int demo_times = 60;
constexpr float demo_step_seconds = 0.5f;

// A runner at width x height with `workers` threads that has loaded the sample.
struct loaded_runner {
    loaded_runner(int width, int height, int workers) {
        core::set_hardware_thread_count_override(workers);
        const app_bench::quiet_console quiet;
        const app_bench::runner_resources resources(
            app_bench::source_dir() / "Resources" / "projects" / "sample_demo.qdy.txt", width, height);
        app = app_bench::make_runner();
        app_bench::load(*app);
    }
    ~loaded_runner() {
        const app_bench::quiet_console quiet;
        app.reset();
        core::set_hardware_thread_count_override(0);
    }
    loaded_runner(const loaded_runner&) = delete;
    loaded_runner& operator=(const loaded_runner&) = delete;

    // One frame of the per-frame hook at `seconds` into the demo: no clock step is added to it.
    void frame_at(float seconds) {
        engine::playback::runtime_context& runtime = *app->runtime();
        runtime.position = seconds;
        runtime.previous_wall_seconds = 0.0f;
        app->on_frame();
    }

    std::unique_ptr<app_bench::ZudaDedudoApp> app;
};

double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The slowest frame of the last timed loop: a mean can hide the frames a viewer sees stutter.
double slowest_frame_ms = 0.0;

// The processor time of the last timed loop, every thread's: on a loaded machine it moves far
// less than the frame's wall time.
double loop_cpu_ms = 0.0;

// Counts the allocations of the timed loop (every operator new of this program, on every thread)
// and its processor time.
struct allocation_count {
    allocation_count() : cpu_start(process_cpu_ms()) {
        slowest_frame_ms = 0.0;
        counting_new::start();
    }
    ~allocation_count() {
        counting_new::stop();
        loop_cpu_ms = process_cpu_ms() - cpu_start;
    }
    allocation_count(const allocation_count&) = delete;
    allocation_count& operator=(const allocation_count&) = delete;
    double cpu_start;
};

// Times one frame of the timed loop into slowest_frame_ms.
struct frame_clock {
    frame_clock() : start(std::chrono::steady_clock::now()) {}
    ~frame_clock() {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowest_frame_ms = std::max(slowest_frame_ms, ms);
    }
    frame_clock(const frame_clock&) = delete;
    frame_clock& operator=(const frame_clock&) = delete;
    std::chrono::steady_clock::time_point start;
};

// The counters, with the allocations of the timed loop per frame (a steady frame should make none).
void report(benchmark::State& state, const loaded_runner& runner) {
    const double frames = static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = runner.app->runtime()->last_scene_stats.triangles_rendered;
    state.counters["allocs_per_frame"] = static_cast<double>(counting_new::count()) / frames;
    state.counters["cpu_ms_per_frame"] = loop_cpu_ms / frames;
    state.counters["max_frame_ms"] = slowest_frame_ms;
}

// Args: width, height, workers.
void runner_frame(benchmark::State& state) {
    loaded_runner runner(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                         static_cast<int>(state.range(2)));
    runner.frame_at(demo_step_seconds * 0.5f);  // first-use caches out of the timing
    std::int64_t n = 0;
    {
        const allocation_count count;
        for (auto _ : state) {
            const frame_clock clock;
            runner.frame_at(demo_step_seconds * 0.5f + demo_step_seconds * static_cast<float>(n++ % demo_times));
        }
    }
    report(state, runner);
}

// Args: width, height, workers, the time in tenths of a second (one per scene of the sample).
void runner_frame_at(benchmark::State& state) {
    loaded_runner runner(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                         static_cast<int>(state.range(2)));
    const float seconds = static_cast<float>(state.range(3)) / 10.0f;
    runner.frame_at(seconds);
    {
        const allocation_count count;
        for (auto _ : state) {
            const frame_clock clock;
            runner.frame_at(seconds);
        }
    }
    report(state, runner);
}

// Args: width, height, workers, the first and the end time in tenths of a second. Each iteration
// draws the next of the span's times a half second apart, each round of them 10 ms later than the
// last, so every frame is a new time of that part of the demo (its effect pictures made anew), as
// playing it makes them: the effect cache keeps pictures by the millisecond and holds a short
// span's times whole, so a round of the same times would reuse them.
void runner_frame_span(benchmark::State& state) {
    loaded_runner runner(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                         static_cast<int>(state.range(2)));
    const float first = static_cast<float>(state.range(3)) / 10.0f;
    const int times = static_cast<int>((state.range(4) - state.range(3)) / 5);
    runner.frame_at(first);
    std::int64_t n = 1;
    {
        const allocation_count count;
        for (auto _ : state) {
            const frame_clock clock;
            const float round_shift = 0.01f * static_cast<float>(n / times);
            runner.frame_at(first + demo_step_seconds * static_cast<float>(n % times) + round_shift);
            ++n;
        }
    }
    report(state, runner);
}

void sizes_and_workers(benchmark::internal::Benchmark* b) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        for (int workers = 1; workers <= 8; ++workers) b->Args({w, h, workers});
    }
}

BENCHMARK(runner_frame)
    ->ArgNames({"w", "h", "workers"})
    ->Apply(sizes_and_workers)
    ->Iterations(demo_times)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each scene alone with every worker: the garden (6 s), the tunnel (18 s), the title (27 s); the
// garden, the tunnel and the crossfade between them (11 s) on one worker too, their whole work on
// one thread (steadier than eight on a busy machine).
BENCHMARK(runner_frame_at)
    ->ArgNames({"w", "h", "workers", "tenths"})
    ->ArgsProduct({{1280}, {720}, {8}, {60, 180, 270}})
    ->ArgsProduct({{1920}, {1080}, {8}, {60, 180, 270}})
    ->Args({1920, 1080, 1, 60})
    ->Args({1920, 1080, 1, 180})
    ->Args({1920, 1080, 1, 110})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// New times of one part of the demo: the tunnel (13.7 to 23.7 s, 21 times), the crossfade from
// the garden to the tunnel (10.7 to 13.2 s, 6 times) and the title's fade to black (24 to 29.5 s,
// 12 times). The crossfade also in its two halves: both scenes showing (10.7 to 11.7 s), then the
// garden faded out fully by its post chain under the tunnel (12.2 to 13.2 s); its first half on one
// worker too, the work a frame of it holds. max_frame_ms is the slowest frame of the timed loop.
BENCHMARK(runner_frame_span)
    ->ArgNames({"w", "h", "workers", "from", "to"})
    ->Args({1920, 1080, 8, 137, 242})
    ->Args({1920, 1080, 8, 107, 137})
    ->Args({1920, 1080, 8, 107, 122})
    ->Args({1920, 1080, 8, 122, 137})
    ->Args({1920, 1080, 8, 240, 300})
    ->Args({1280, 720, 8, 137, 242})
    ->Args({1280, 720, 8, 107, 137})
    ->Args({1280, 720, 8, 107, 122})
    ->Args({1280, 720, 8, 122, 137})
    ->Args({1280, 720, 1, 107, 122})
    ->Args({1280, 720, 8, 240, 300})
    ->Iterations(42)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
