/*
 * Prepares the one GPU device that the effect benchmarks share and runs the timed loop for a
 * single effect. time_gpu_effect first asks gpu_or_skip for the device and returns at once on
 * null. Otherwise it points a context at its own layer and image and renders one frame per
 * iteration.
 */
#include "gpu_effects_bench_util.h"

#include "core/owned_pixels.h"
#include "engine/effects/procedural_effect.h"

namespace gpu_effects_bench {

shared_gpu* gpu_or_skip(benchmark::State& state) {
    static shared_gpu g;
    // The lambda runs once, so a failure is remembered too: later calls skip with the same g.error
    // and do not try the device again.
    static const bool made = [] {
        if (!g.device.create(&g.error)) return false;
        g.accelerator = std::make_unique<velmar::gamedev::runtime::dx11_procedural_accelerator>(g.device);
        g.renderer = g.device.adapter_name();
        return true;
    }();
    if (made) return &g;
    state.SkipWithError(("no usable GPU device: " + g.error).c_str());
    return nullptr;
}

velmar::gamedev::engine::framebuffer_layer effect_layer(const char* id) {
    velmar::gamedev::engine::framebuffer_layer layer;
    layer.source_type = velmar::gamedev::engine::framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = id;
    return layer;
}

void time_gpu_effect(benchmark::State& state, const char* id, int width, int height) {
    shared_gpu* g = gpu_or_skip(state);
    if (g == nullptr) return;
    const velmar::gamedev::engine::framebuffer_layer layer = effect_layer(id);
    velmar::gamedev::core::owned_pixels frame(width, height);
    velmar::gamedev::engine::playback::procedural_effect_context context;
    context.target = frame.get();
    context.layer = &layer;
    for (auto _ : state) {
        if (!g->accelerator->render_effect(id, context)) {
            state.SkipWithError("the accelerator refused the effect");
            return;
        }
        context.time += 1.0 / 60.0;
        benchmark::DoNotOptimize(frame->pixels);
    }
    // Items are pixels: one iteration at 1920x1080 counts 2,073,600.
    state.SetItemsProcessed(state.iterations() * width * height);
    state.SetLabel(g->renderer);
}

}  // namespace gpu_effects_bench
