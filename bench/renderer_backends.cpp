// Triangles per second through each render back end: the submit phase alone
// and the whole frame (submit + draw), for screen sizes, triangle counts and
// worker counts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "core/hardware_threads.h"
#include "core/owned_pixels.h"
#include "core/render_target.h"
#include "renderer/render_backend.h"

namespace {

namespace core = velmar::gamedev::core;
namespace r = velmar::gamedev::renderer;

// Pixels, depth and the target that ties them together. The target holds plain pointers to the
// colour image and to this object's own depth member, so an instance must stay where it was built:
// a copy's target would still point at the first object's depth.
struct frame_buffers {
    core::owned_pixels color;
    core::float_data depth;
    core::render_target target;

    frame_buffers(int w, int h) : color(w, h) {
        depth.width = w;
        depth.height = h;
        // 1e9 serves as the empty depth. The triangles made below have z under 52, so they all lie
        // in front of it. The cast comes first so that the product is computed in std::size_t.
        depth.values.assign(static_cast<std::size_t>(w) * h, 1e9f);
        target.color = color.get();
        target.depth = &depth;
        target.viewport = {0, 0, w, h};
    }

    void clear() {
        // Four bytes per pixel, with rows taken as following one another without padding.
        std::memset(color->pixels, 0, static_cast<std::size_t>(color->width) * color->height * 4);
        std::fill(depth.values.begin(), depth.values.end(), 1e9f);
    }
};

// Screen-space triangles scattered over the target so that together they
// cover about twice its area; one in ten is translucent.
std::vector<r::prepared_triangle_work> make_commands(int width, int height, int count) {
    std::vector<r::prepared_triangle_work> out;
    out.reserve(static_cast<std::size_t>(count));
    // A right triangle with two equal legs covers leg * leg / 2, so count of them cover twice the
    // target when leg = sqrt(4 * width * height / count). At 1280x720, 1,000 triangles have legs
    // of about 61 pixels, 100,000 about 6, and a million about 0.6, less than a pixel.
    const float leg = std::sqrt(4.0f * static_cast<float>(width) * static_cast<float>(height) / static_cast<float>(count));
    // A fixed seed gives each back end the same triangles, so their rates can be compared.
    std::uint32_t seed = 2024;
    auto unit = [&seed]() {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top 24 bits
        // divided by 2^24 fit a float exactly and give a value from 0 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < count; ++i) {
        r::prepared_triangle_work cmd;
        // Taking the leg off the range keeps the right and lower corners inside the target.
        const float x = unit() * (static_cast<float>(width) - leg);
        const float y = unit() * (static_cast<float>(height) - leg);
        const float z = 1.0f + unit() * 50.0f;
        const bool blended = i % 10 == 9;
        const r::color_u8 c{static_cast<std::uint8_t>(unit() * 255), static_cast<std::uint8_t>(unit() * 255),
                            static_cast<std::uint8_t>(unit() * 255), static_cast<std::uint8_t>(blended ? 128 : 255)};
        const core::vec3 corners[3] = {{x, y, z}, {x + leg, y, z + 0.5f}, {x, y + leg, z + 1.0f}};
        for (int k = 0; k < 3; ++k) {
            cmd.vertices[k].position = corners[k];
            cmd.vertices[k].color = c;
        }
        // Bounds are widened outwards to whole pixels: x = 10.3 with a leg of 6.07 gives 10 to 17.
        // They must enclose the vertices, so change both together.
        cmd.min_x = static_cast<int>(std::floor(x));
        cmd.min_y = static_cast<int>(std::floor(y));
        cmd.max_x = static_cast<int>(std::ceil(x + leg));
        cmd.max_y = static_cast<int>(std::ceil(y + leg));
        cmd.blended = blended;
        out.push_back(cmd);
    }
    return out;
}

// The reference lasts until a call with another size or count, which empties the cache.
// backend_args lists the seven mode and worker cases of one size and count in a row, so they share
// one set.
const std::vector<r::prepared_triangle_work>& commands_for(int width, int height, int count) {
    static std::map<std::tuple<int, int, int>, std::vector<r::prepared_triangle_work>> cache;
    auto key = std::make_tuple(width, height, count);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Keep one command set alive at a time: the million-triangle sets are large.
        cache.clear();
        it = cache.emplace(key, make_commands(width, height, count)).first;
    }
    return it->second;
}

// Args: mode, vertical resolution (720 or 1080), triangle count, workers (parallel tiles only).
void BM_RenderBackend(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // Any height other than 720 gets the width that belongs to 1080.
    const int width = height == 720 ? 1280 : 1920;
    const int count = static_cast<int>(state.range(2));
    const int workers = static_cast<int>(state.range(3));

    const auto& commands = commands_for(width, height, count);
    frame_buffers fb(width, height);
    r::camera cam;
    r::render_backend_settings settings;
    settings.mode = mode;
    settings.min_parallel_commands = 0;
    // workers counts every drawing thread: the caller plus workers - 1 pool threads.
    settings.worker_count = workers > 1 ? workers - 1 : 0;
    // A single-worker run forces the count to 1; other runs pass 0, the same value that is put
    // back after the loop so that this setting does not reach the next benchmark.
    core::set_hardware_thread_count_override(workers > 1 ? 0 : 1);

    std::size_t opaque = 0;
    // reserve takes opaque and blended counts separately; 100,000 commands split into 90,000 and
    // 10,000.
    for (const auto& cmd : commands) opaque += cmd.blended ? 0 : 1;

    r::render_perf_breakdown perf;
    // One frame; returns the seconds spent submitting and in the whole frame.
    auto frame = [&]() {
        // The clock starts before the back end is made, so its construction counts as submit time.
        const auto t0 = std::chrono::steady_clock::now();
        auto backend = r::make_render_backend(settings, commands.size());
        // Reset for each frame, so the active_tiles counter reports the last frame rather than a
        // sum.
        perf.reset();
        const r::render_backend_context ctx{&fb.target, &cam, &perf};
        backend->begin_frame(ctx);
        backend->reserve(opaque, commands.size() - opaque);
        for (const auto& cmd : commands) backend->submit(cmd);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(backend->end_frame());
        const auto t2 = std::chrono::steady_clock::now();
        return std::make_pair(std::chrono::duration<double>(t1 - t0).count(),
                              std::chrono::duration<double>(t2 - t0).count());
    };
    // Steady state: the first frame on a thread pays for the command room.
    frame();

    double submit_seconds = 0.0;
    double frame_seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Depth left from the previous frame would change how much of the next one is drawn.
        // Clearing is kept out of both the library's timing and the clocks inside frame.
        fb.clear();
        state.ResumeTiming();
        const auto [submit, whole] = frame();
        submit_seconds += submit;
        frame_seconds += whole;
    }
    core::set_hardware_thread_count_override(0);
    // Both rates divide the same triangle total, one by submit time alone and one by whole-frame
    // time, so drawn/s cannot exceed submitted/s.
    const double total = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["submitted/s"] = submit_seconds > 0.0 ? total / submit_seconds : 0.0;
    state.counters["drawn/s"] = frame_seconds > 0.0 ? total / frame_seconds : 0.0;
    state.counters["active_tiles"] = perf.active_tiles;
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
}

// Only mode 3 is run with several worker counts; modes 0 to 2 pass 1. That makes seven cases per
// size and count, 42 in all.
void backend_args(benchmark::internal::Benchmark* b) {
    for (int height : {720, 1080}) {
        for (int count : {1000, 100000, 1000000}) {
            for (int mode : {0, 1, 2}) b->Args({mode, height, count, 1});
            for (int workers : {1, 2, 4, 8}) b->Args({3, height, count, workers});
        }
    }
}

}  // namespace

// Wall time is what matters here, because CPU time of the calling thread would leave out work done
// on pool threads. The names follow the order in which the state.range indices are read.
BENCHMARK(BM_RenderBackend)
    ->Apply(backend_args)
    ->ArgNames({"mode", "height", "triangles", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.2);
