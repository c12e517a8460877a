#pragma once

#include <cstddef>

namespace velmar::gamedev::runtime {

// One framebuffer layer composited over the frame: one constant block of this many bytes.
constexpr std::size_t gpu_layer_compositor_constants_size = 144;

// GLSL 4.50 fragment source of the pass (conventions in dx11_fullscreen_pass.h).
const char* gpu_layer_compositor_pixel_source();

}  // namespace velmar::gamedev::runtime
