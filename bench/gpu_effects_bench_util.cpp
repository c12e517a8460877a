#include "gpu_effects_bench_util.h"

namespace gpu_effects_bench {

shared_gpu* gpu_or_skip(benchmark::State& state) {
    static shared_gpu g;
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

}  // namespace gpu_effects_bench
