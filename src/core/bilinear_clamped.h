#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

struct rgba_floats {
    float r;
    float g;
    float b;
    float a;
};

// Edge-clamped bilinear sample, channels 0..255 unrounded. Unlike
// sample_bilinear_clamped the coordinate itself is clamped to the image first,
// so samples outside it take the edge texel exactly; NaN samples at 0. The
// image must hold pixels. Inline: post passes call it per pixel.
inline rgba_floats sample_rgba_bilinear_clamped(const pixel_data& image, float x, float y) {
    const float max_x = static_cast<float>(image.width - 1);
    const float max_y = static_cast<float>(image.height - 1);
    x = x > 0.0f ? (x < max_x ? x : max_x) : 0.0f;
    y = y > 0.0f ? (y < max_y ? y : max_y) : 0.0f;
    const std::int32_t x0 = static_cast<std::int32_t>(std::floor(x));
    const std::int32_t y0 = static_cast<std::int32_t>(std::floor(y));
    const std::int32_t x1 = x0 + 1 < image.width ? x0 + 1 : image.width - 1;
    const std::int32_t y1 = y0 + 1 < image.height ? y0 + 1 : image.height - 1;
    const float tx = x - static_cast<float>(x0);
    const float ty = y - static_cast<float>(y0);
    const std::size_t w = static_cast<std::size_t>(image.width);
    const std::uint8_t* p00 = image.pixels + (static_cast<std::size_t>(y0) * w + static_cast<std::size_t>(x0)) * 4u;
    const std::uint8_t* p10 = image.pixels + (static_cast<std::size_t>(y0) * w + static_cast<std::size_t>(x1)) * 4u;
    const std::uint8_t* p01 = image.pixels + (static_cast<std::size_t>(y1) * w + static_cast<std::size_t>(x0)) * 4u;
    const std::uint8_t* p11 = image.pixels + (static_cast<std::size_t>(y1) * w + static_cast<std::size_t>(x1)) * 4u;
    const float sx = 1.0f - tx;
    const float sy = 1.0f - ty;
    float out[4];
    for (int c = 0; c < 4; ++c) {
        out[c] = (static_cast<float>(p00[c]) * sx + static_cast<float>(p10[c]) * tx) * sy +
                 (static_cast<float>(p01[c]) * sx + static_cast<float>(p11[c]) * tx) * ty;
    }
    return {out[0], out[1], out[2], out[3]};
}

}  // namespace velmar::gamedev::core
