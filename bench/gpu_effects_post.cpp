// The final post chain with every stage on, on the GPU accelerator against the CPU chain on 2,
// 4 and 8 workers, at 640x360 and 1920x1080. The GPU figures include the frame's upload and
// read-back; their label is the renderer string. Times are wall-clock (the GPU works on its own
// thread). Without a hardware GPU run it with TINDREL_ALLOW_SOFTWARE_GL=1 (Mesa's software
// rasteriser then stands in for the GPU).
#include <benchmark/benchmark.h>

#include "core/owned_pixels.h"
#include "effects_bench_util.h"
#include "engine/effects/final_postprocess.h"
#include "gpu_effects_bench_util.h"

namespace {

namespace core = velmar::gamedev::core;
namespace playback = velmar::gamedev::engine::playback;

void BM_GpuPostChain(benchmark::State& state) {
    gpu_effects_bench::shared_gpu* g = gpu_effects_bench::gpu_or_skip(state);
    if (g == nullptr) return;
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    core::owned_pixels frame(width, height);
    effects_bench::fill_pattern(*frame, 7);
    const playback::final_postprocess_values values = effects_bench::every_post_stage();
    for (auto _ : state) {
        if (!g->accelerator->apply_postprocess(frame.get(), values)) {
            state.SkipWithError("the accelerator declined the chain");
            return;
        }
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    state.SetLabel(g->renderer);
}

void BM_CpuPostChain(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const effects_bench::thread_scope threads(static_cast<int>(state.range(2)));
    core::owned_pixels frame(width, height);
    effects_bench::fill_pattern(*frame, 7);
    playback::bloom_postprocess_buffers buffers;
    const playback::final_postprocess_values values = effects_bench::every_post_stage();
    for (auto _ : state) {
        playback::apply_final_postprocess_chain(frame.get(), buffers, values);
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

}  // namespace

BENCHMARK(BM_GpuPostChain)->ArgNames({"width", "height"})->Args({640, 360})->Args({1920, 1080})->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuPostChain)->ArgNames({"width", "height", "workers"})->ArgsProduct({{640}, {360}, {2, 4, 8}})
    ->ArgsProduct({{1920}, {1080}, {2, 4, 8}})->UseRealTime()->Unit(benchmark::kMillisecond);
