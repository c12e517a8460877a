#include <array>

#include "engine/gpu/dx11_procedural_accelerator.h"
#include "engine/gpu/gpu_layer_compositor_shader.h"

namespace velmar::gamedev::runtime {

engine::playback::layer_batch_result dx11_procedural_accelerator::draw_layers(
    core::pixel_data* /*target*/, const std::vector<const engine::framebuffer_layer*>& /*layers*/,
    const engine::assets::resource_manager& /*resources*/, const engine::project& /*project*/, double /*time*/,
    const core::float_data* /*depth*/) {
    return {};
}

bool dx11_procedural_accelerator::ensure_depth_mask_target(int width, int height) {
    if (width < 1 || height < 1) return false;
    if (depth_mask_target_.created() && depth_mask_target_.width == width && depth_mask_target_.height == height) {
        return true;
    }
    return depth_mask_target_.create(*device_, width, height, false);
}

void dx11_procedural_accelerator::warm_up_layer_compositor_passes(dx11_render_texture& target,
                                                                  const dx11_render_texture& source) {
    const std::array<float, gpu_layer_compositor_constants_size / 4> constants{};
    for (dx11_fullscreen_pass* pass : {&compositor_linear_pass_, &compositor_nearest_pass_}) {
        pass->draw(target.framebuffer, 1, 1, {source.texture, 0, 0, 0}, constants.data(), sizeof(constants));
    }
}

}  // namespace velmar::gamedev::runtime
