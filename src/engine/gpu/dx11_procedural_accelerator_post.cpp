#include <array>

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_postprocess_shader.h"

namespace velmar::gamedev::runtime {

bool dx11_procedural_accelerator::apply_postprocess(core::pixel_data* /*frame*/,
                                                    const engine::playback::final_postprocess_values& /*values*/) {
    return false;
}

void dx11_procedural_accelerator::warm_up_postprocess_pass(dx11_render_texture& target,
                                                           const dx11_render_texture& source) {
    const std::array<float, gpu_postprocess_constants_size / 4> constants{};
    for (int kind = 0; kind < 7; ++kind) {
        postprocess_pass_.draw(target.framebuffer, 1, 1, {source.texture, source.texture, 0, 0}, constants.data(),
                               sizeof(constants));
    }
}

}  // namespace velmar::gamedev::runtime
