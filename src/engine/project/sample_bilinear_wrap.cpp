#include "engine/project/sample_bilinear_wrap.h"

#include <cmath>

namespace velmar::gamedev::engine::playback {

namespace {

float wrap01(float t) {
    if (!std::isfinite(t)) return 0.0f;
    float f = t - std::floor(t);
    if (f < 0.0f) f += 1.0f;
    return f;
}

std::uint8_t to_byte(float c) {
    if (!(c > 0.0f)) return 0;
    if (c >= 255.0f) return 255;
    return static_cast<std::uint8_t>(c);
}

}  // namespace

rgb_bytes sample_bilinear_wrap(const core::pixel_data* image, float u, float v) {
    if (image == nullptr || image->pixels == nullptr || image->width <= 0 || image->height <= 0) {
        return {};
    }
    const std::int32_t w = image->width;
    const std::int32_t h = image->height;
    const float x = static_cast<float>(w - 1) * wrap01(u);
    const float y = static_cast<float>(h - 1) * wrap01(v);
    std::int32_t x0 = static_cast<std::int32_t>(std::floor(x));
    std::int32_t y0 = static_cast<std::int32_t>(std::floor(y));
    // A fraction that rounds up to 1 lands on the last texel, never past it.
    if (x0 > w - 1) x0 = w - 1;
    if (y0 > h - 1) y0 = h - 1;
    const std::int32_t x1 = (x0 + 1) % w;
    const std::int32_t y1 = (y0 + 1) % h;
    const float tx = x - static_cast<float>(x0);
    const float ty = y - static_cast<float>(y0);

    const std::uint8_t* p = image->pixels;
    const auto at = [&](std::int32_t px, std::int32_t py) {
        return p + (static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px)) * 4u;
    };
    const std::uint8_t* p00 = at(x0, y0);
    const std::uint8_t* p10 = at(x1, y0);
    const std::uint8_t* p01 = at(x0, y1);
    const std::uint8_t* p11 = at(x1, y1);
    const float sx = 1.0f - tx;
    const float sy = 1.0f - ty;
    rgb_bytes out;
    std::uint8_t* dst[3] = {&out.r, &out.g, &out.b};
    for (int c = 0; c < 3; ++c) {
        // Evaluated left to right as p * wx * wy, the order the results are defined in.
        const float value = static_cast<float>(p00[c]) * sx * sy + static_cast<float>(p10[c]) * tx * sy +
                            static_cast<float>(p01[c]) * sx * ty + static_cast<float>(p11[c]) * tx * ty;
        *dst[c] = to_byte(value);
    }
    return out;
}

}  // namespace velmar::gamedev::engine::playback
