#pragma once

#include <cstddef>
#include <cstdint>

#include "core/pixel_blend.h"
#include "core/pixel_data.h"

namespace velmar::gamedev::renderer {

// Blends a shaded pixel's colour over the target when its alpha is below 255, then stores depth
// (opaque passes) and colour. (x, y) lies inside the target.
inline void put_pixel(core::pixel_data* color, int x, int y, float& stored, float d, bool write_depth,
                      std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a != 255) {
        const std::uint8_t* dst =
            color->pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(color->width) + x) * 4;
        const float af = static_cast<float>(a) / 255.0f;
        const float keep = 1.0f - af;
        r = static_cast<std::uint8_t>(static_cast<int>(dst[0] * keep + r * af));
        g = static_cast<std::uint8_t>(static_cast<int>(dst[1] * keep + g * af));
        b = static_cast<std::uint8_t>(static_cast<int>(dst[2] * keep + b * af));
    }
    if (write_depth) stored = d;
    core::blend_pixel_coverage(color, x, y, r, g, b, 255, 1.0f);
}

}  // namespace velmar::gamedev::renderer
