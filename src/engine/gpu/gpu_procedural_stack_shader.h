#pragma once

#include <cstddef>

namespace velmar::gamedev::runtime {

// The procedural stack effects. Their constant block is larger than a uniform block is sure to
// hold, so it lives in a storage buffer (binding 0) of this many bytes; the pass's own uniform
// block is small.
constexpr std::size_t gpu_procedural_stack_block_size = 17120;
constexpr std::size_t gpu_procedural_stack_constants_size = 16;

// GLSL 4.50 fragment source of the pass (conventions in dx11_fullscreen_pass.h).
const char* gpu_procedural_stack_pixel_source();

}  // namespace velmar::gamedev::runtime
