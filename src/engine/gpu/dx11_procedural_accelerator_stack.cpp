#include <array>
#include <vector>

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_procedural_stack_shader.h"

namespace velmar::gamedev::runtime {

bool dx11_procedural_accelerator::render_procedural_stack_effect(
    const engine::playback::procedural_effect_context& /*context*/, std::int32_t /*kind*/) {
    return false;
}

void dx11_procedural_accelerator::warm_up_procedural_stack_pass(dx11_render_texture& target,
                                                                const dx11_render_texture& source) {
    const std::array<float, gpu_procedural_stack_constants_size / 4> constants{};
    for (int kind = 0; kind < 5; ++kind) {
        procedural_stack_pass_.draw(target.framebuffer, 1, 1, {source.texture, 0, 0, 0}, constants.data(),
                                    sizeof(constants), procedural_stack_block_.buffer);
    }
}

}  // namespace velmar::gamedev::runtime
