#pragma once

#include "core/channel_byte.h"
#include "core/pixel_data.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velmar::gamedev::engine::playback {

struct rgb_bytes {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;

    friend bool operator==(const rgb_bytes&, const rgb_bytes&) = default;
};

// t less its floor, in [0, 1); a non-finite t gives 0.
inline float wrap01(float t) {
    if (!std::isfinite(t)) return 0.0f;
    float f = t - std::floor(t);
    if (f < 0.0f) f += 1.0f;
    return f;
}

// The four texels (x0 | x1, y0 | y1) and weights of x1 and y1 for a wrapped bilinear
// sample of a w x h grid (both at least 1), texel centres as in sample_bilinear_wrap.
struct bilinear_wrap_taps {
    std::int32_t x0, y0, x1, y1;
    float tx, ty;
};

inline bilinear_wrap_taps bilinear_wrap_taps_at(std::int32_t w, std::int32_t h, float u, float v) {
    const float x = static_cast<float>(w - 1) * wrap01(u);
    const float y = static_cast<float>(h - 1) * wrap01(v);
    std::int32_t x0 = static_cast<std::int32_t>(std::floor(x));
    std::int32_t y0 = static_cast<std::int32_t>(std::floor(y));
    // A fraction that rounds up to 1 lands on the last texel, never past it.
    if (x0 > w - 1) x0 = w - 1;
    if (y0 > h - 1) y0 = h - 1;
    // x0 and y0 lie in 0..size - 1 (the wrapped coordinate is never negative), so the next texel wraps
    // with a compare instead of a division.
    return {x0, y0, x0 + 1 < w ? x0 + 1 : 0, y0 + 1 < h ? y0 + 1 : 0, x - static_cast<float>(x0),
            y - static_cast<float>(y0)};
}

// Bilinear sample with wrap-around in u and v (fractional parts), texel
// centres of the first and last column at u = 0 and u -> 1. A missing or
// empty image gives white; a non-finite coordinate samples at 0. Inline:
// effects call it per pixel.
inline rgb_bytes sample_bilinear_wrap(const core::pixel_data* image, float u, float v) {
    if (!core::has_pixels(image)) return {};
    const std::int32_t w = image->width;
    const std::int32_t h = image->height;
    const bilinear_wrap_taps taps = bilinear_wrap_taps_at(w, h, u, v);
    const float tx = taps.tx;
    const float ty = taps.ty;

    const std::uint8_t* p = image->pixels;
    const auto at = [&](std::int32_t px, std::int32_t py) {
        return p + (static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px)) * 4u;
    };
    const std::uint8_t* p00 = at(taps.x0, taps.y0);
    const std::uint8_t* p10 = at(taps.x1, taps.y0);
    const std::uint8_t* p01 = at(taps.x0, taps.y1);
    const std::uint8_t* p11 = at(taps.x1, taps.y1);
    const float sx = 1.0f - tx;
    const float sy = 1.0f - ty;
    rgb_bytes out;
    std::uint8_t* dst[3] = {&out.r, &out.g, &out.b};
    for (int c = 0; c < 3; ++c) {
        // Evaluated left to right as p * wx * wy, the order the results are defined in.
        const float value = static_cast<float>(p00[c]) * sx * sy + static_cast<float>(p10[c]) * tx * sy +
                            static_cast<float>(p01[c]) * sx * ty + static_cast<float>(p11[c]) * tx * ty;
        *dst[c] = core::channel_byte(value);
    }
    return out;
}

}  // namespace velmar::gamedev::engine::playback
