#pragma once

#include <cstddef>

namespace velmar::gamedev::runtime {

// One stage of the final post chain: one constant block of this many bytes.
constexpr std::size_t gpu_postprocess_constants_size = 80;

// GLSL 4.50 fragment source of the pass (conventions in dx11_fullscreen_pass.h).
const char* gpu_postprocess_pixel_source();

}  // namespace velmar::gamedev::runtime
