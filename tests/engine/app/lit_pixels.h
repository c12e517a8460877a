#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine::runner_test {

// Pixels of the rows from y0 to y1 (exclusive, clipped to the image) that are not opaque black.
inline int lit_in_rows(const core::pixel_data& image, int y0, int y1) {
    int lit = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixels + (static_cast<std::size_t>(y) * image.width + x) * 4;
            if (p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 255) ++lit;
        }
    }
    return lit;
}

}  // namespace velmar::gamedev::engine::runner_test
