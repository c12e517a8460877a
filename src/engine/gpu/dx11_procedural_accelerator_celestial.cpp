#include <array>

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_celestial_shader.h"

namespace velmar::gamedev::runtime {

bool dx11_procedural_accelerator::ensure_celestial_pass() {
    const char* source = sources_.celestial != nullptr ? sources_.celestial : gpu_celestial_pixel_source();
    return ensure_pass(celestial_pass_, source, gpu_celestial_constants_size, true, true,
                       "[dx11] celestial shader initialization failed: %s\n");
}

bool dx11_procedural_accelerator::render_celestial_effect(
    const engine::playback::procedural_effect_context& /*context*/, std::int32_t /*kind*/) {
    return false;
}

bool dx11_procedural_accelerator::draw_procedural_sky(core::pixel_data* /*target*/,
                                                      const renderer::camera& /*camera*/,
                                                      const engine::scene_settings& /*settings*/,
                                                      double /*time*/) {
    return false;
}

void dx11_procedural_accelerator::warm_up_celestial_pass(dx11_render_texture& target,
                                                         const dx11_render_texture& /*source*/) {
    const std::array<float, gpu_celestial_constants_size / 4> constants{};
    celestial_pass_.draw(target.framebuffer, 1, 1, {0, 0, 0, 0}, constants.data(), sizeof(constants));
}

}  // namespace velmar::gamedev::runtime
