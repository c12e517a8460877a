#pragma once

#include <cstddef>

namespace velmar::gamedev::runtime {

constexpr std::size_t gpu_image_glitch_constants_size = 112;

// GLSL 4.50 fragment source of both glitch passes (conventions in dx11_fullscreen_pass.h).
const char* gpu_image_glitch_pixel_source();

}  // namespace velmar::gamedev::runtime
