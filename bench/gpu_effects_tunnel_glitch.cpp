// The tunnel and both image glitches on the GPU effect accelerator against the CPU effects with
// 2, 4 and 8 workers, at 640x360 and 1920x1080. The GPU time includes the constant upload, the
// draw and the read-back into the caller's image. Each GPU run's label records the renderer
// string. Without a hardware GPU run it with TINDREL_ALLOW_SOFTWARE_GL=1 (Mesa's
// software rasteriser then stands in for the GPU).
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "core/owned_pixels.h"
#include "effects_bench_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/procedural_effect_registry.h"
#include "gpu_effects_bench_util.h"

namespace {

namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;
namespace playback = velmar::gamedev::engine::playback;

// The position in this table is the benchmarks' first argument and also picks the layer in
// bench_inputs, so the order here, the size of layers and the loops up to 3 must change together.
const char* const effect_ids[] = {"effect.tunnel", "effect.glitch_vhs", "effect.glitch_breakup"};

struct bench_inputs {
    engine::assets::resource_manager resources;
    engine::framebuffer_layer layers[3];

    bench_inputs() {
        core::pixel_data image = core::allocate_pixels(512, 512);
        // The product wraps modulo 2^32 and its top byte is kept, which gives an uneven pattern
        // that is the same on each run: i = 0, 1, 2 give 0, 158, 60. The loop covers 512 x 512
        // pixels of four bytes.
        for (int i = 0; i < 512 * 512 * 4; ++i) image.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
        resources.store_texture("bench_wall", std::move(image));
        for (int k = 0; k < 3; ++k) {
            engine::framebuffer_layer& layer = layers[k];
            // This assignment replaces the whole layer, so the asset id and the parameters have to
            // be set after it.
            layer = gpu_effects_bench::effect_layer(effect_ids[k]);
            layer.source_asset_id = "bench_wall";
            engine::set_parameter(layer.params, "effect_shape_a", 3);
            engine::set_parameter(layer.params, "effect_shape_b", 7);
            engine::set_parameter(layer.params, "effect_strength", 0.8f);
        }
    }
};

// Built on the first call and kept until the program ends, so the layer and resource pointers that
// context_for hands out stay valid from run to run.
bench_inputs& inputs() {
    static bench_inputs in;
    return in;
}

// Makes a new context for each frame. The target is borrowed from the caller, who must keep it
// alive through the render call.
playback::procedural_effect_context context_for(core::pixel_data* target, int effect, double time) {
    playback::procedural_effect_context context;
    context.target = target;
    context.layer = &inputs().layers[effect];
    context.time = time;
    context.resources = &inputs().resources;
    return context;
}

// Arguments: effect (0 tunnel, 1 VHS, 2 breakup), width, height.
void BM_GpuEffect(benchmark::State& state) {
    gpu_effects_bench::shared_gpu* g = gpu_effects_bench::gpu_or_skip(state);
    if (g == nullptr) return;
    const int effect = static_cast<int>(state.range(0));
    core::owned_pixels target(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    // Each run starts its clock at zero and steps it before drawing, so the first frame is at 1/60
    // s and the GPU and CPU runs go through the same sequence of times.
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        if (!g->accelerator->render_effect(effect_ids[effect], context_for(target.get(), effect, time))) {
            state.SkipWithError("the accelerator refused");
            return;
        }
        benchmark::DoNotOptimize(target->pixels);
    }
    state.SetLabel(std::string(effect_ids[effect]) + " on " + g->renderer);
}

// Arguments: effect, width, height, workers.
void BM_CpuEffect(benchmark::State& state) {
    const int effect = static_cast<int>(state.range(0));
    // The worker count is the fourth argument here. The scope is a named local so that it lasts
    // through the timed loop.
    const effects_bench::thread_scope threads(static_cast<int>(state.range(3)));
    const playback::procedural_effect_definition* definition =
        playback::find_procedural_effect(playback::procedural_effect_registry(), effect_ids[effect]);
    core::owned_pixels target(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        definition->renderer->render(context_for(target.get(), effect, time));
        benchmark::DoNotOptimize(target->pixels);
    }
    state.SetLabel(effect_ids[effect]);
}

void gpu_args(benchmark::internal::Benchmark* b) {
    for (int effect = 0; effect < 3; ++effect) {
        b->Args({effect, 640, 360});
        b->Args({effect, 1920, 1080});
    }
}

// Three effects, three worker counts and two sizes make 18 runs, against 6 from gpu_args.
void cpu_args(benchmark::internal::Benchmark* b) {
    for (int effect = 0; effect < 3; ++effect) {
        for (int workers : {2, 4, 8}) {
            b->Args({effect, 640, 360, workers});
            b->Args({effect, 1920, 1080, workers});
        }
    }
}

}  // namespace

BENCHMARK(BM_GpuEffect)->Apply(gpu_args)->ArgNames({"effect", "w", "h"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuEffect)->Apply(cpu_args)->ArgNames({"effect", "w", "h", "workers"})->Unit(benchmark::kMillisecond)->UseRealTime();
