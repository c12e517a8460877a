#pragma once

#include <cstddef>

namespace velmar::gamedev::runtime {

// Celestial effects and the procedural sky: one constant block of this many bytes.
constexpr std::size_t gpu_celestial_constants_size = 208;

// GLSL 4.50 fragment source of the pass (conventions in dx11_fullscreen_pass.h).
const char* gpu_celestial_pixel_source();

}  // namespace velmar::gamedev::runtime
