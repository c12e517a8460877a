// The procedural stack effects (rings, flare particles, solid and wired cube particles, 3D
// blobs) through the GPU accelerator against the CPU renderers on 2, 4 and 8 workers, at
// 640x360 and 1920x1080, a frame (1/60 s) later each iteration. The GPU time includes the
// CPU-side placement, the block upload and the read-back. The renderer string is the label of
// every GPU row. Without a hardware GPU run it with TINDREL_ALLOW_SOFTWARE_GL=1 (Mesa's
// software rasteriser then stands in for the GPU).
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/owned_pixels.h"
#include "effects_bench_util.h"
#include "engine/effects/procedural_effect_registry.h"
#include "gpu_effects_bench_util.h"

namespace {

namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

const char* const stack_ids[5] = {"rings", "flare_particles", "cube_particles", "wired_cube_particles", "blobs_3d"};
const int frame_sizes[2][2] = {{640, 360}, {1920, 1080}};

// Arguments: effect (0..4), frame size (0: 640x360, 1: 1920x1080).
void BM_StackGpu(benchmark::State& state) {
    const int* size = frame_sizes[state.range(1)];
    gpu_effects_bench::time_gpu_effect(state, stack_ids[state.range(0)], size[0], size[1]);
}

// Arguments: effect (0..4), frame size, workers (2, 4, 8). The target is cleared each frame,
// as the compositor hands the renderer a zero-filled buffer.
void BM_StackCpu(benchmark::State& state) {
    const char* id = stack_ids[state.range(0)];
    const int width = frame_sizes[state.range(1)][0];
    const int height = frame_sizes[state.range(1)][1];
    const effects_bench::thread_scope threads(static_cast<int>(state.range(2)));
    const pb::procedural_effect_definition* d = pb::find_procedural_effect(pb::procedural_effect_registry(), id);
    const engine::framebuffer_layer layer = gpu_effects_bench::effect_layer(id);
    core::owned_pixels frame(width, height);
    pb::procedural_effect_context context;
    context.target = frame.get();
    context.layer = &layer;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    for (auto _ : state) {
        std::memset(frame->pixels, 0, bytes);
        d->renderer->render(context);
        context.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(frame->pixels);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

}  // namespace

BENCHMARK(BM_StackGpu)
    ->ArgNames({"effect", "size"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StackCpu)
    ->ArgNames({"effect", "size", "workers"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
