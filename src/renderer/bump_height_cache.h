#pragma once

#include <cstddef>
#include <cstdint>

#include "core/large_storage.h"

namespace velmar::gamedev::renderer {

// Height grid made from a bump image (its luminance); valid only when both
// sides exceed 1 and the vector holds exactly width * height values. Shared by
// every instance that bumps with the same image revision.
struct bump_height_cache {
    std::int32_t width = 0;
    std::int32_t height = 0;
    core::float_values heights;  // row-major

    bool is_valid() const {
        return width > 1 && height > 1 &&
               heights.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};

}  // namespace velmar::gamedev::renderer
