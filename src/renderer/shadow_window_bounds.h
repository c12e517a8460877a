#pragma once

#include <cstddef>

namespace velmar::gamedev::renderer {

// Side of the texel blocks that share window bounds: a lookup reads one small table whose lines
// its neighbours share (per texel, the bounds took twice the depth map's memory and most lookups
// waited on them), at the price of wider bounds near depth edges, where the texels are counted.
constexpr int shadow_bounds_block = 4;

// Blocks across (or down) a map `extent` texels wide (or high).
inline int shadow_bounds_blocks(int extent) {
    return extent > 0 ? (extent + shadow_bounds_block - 1) / shadow_bounds_block : 0;
}

// Floats of a map's window bounds: two a block.
inline std::size_t shadow_window_bounds_size(int width, int height) {
    return 2 * static_cast<std::size_t>(shadow_bounds_blocks(width)) *
           static_cast<std::size_t>(shadow_bounds_blocks(height));
}

}  // namespace velmar::gamedev::renderer
