#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

// The three per-pixel blend rules. Pixels outside the buffer are untouched.

// Integer over-compositing of (r, g, b, a) onto the four bytes at dst, in
// unsigned arithmetic rounded to nearest. The step shared by blend_pixel,
// fill_rect and blit_alpha.
inline void blend_over_integer(std::uint8_t* dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                               std::uint32_t a) {
    if (a == 0) return;
    if (a >= 255) {
        dst[0] = static_cast<std::uint8_t>(r);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(b);
        dst[3] = 255;
        return;
    }
    if (dst[3] == 255) {
        // Over an opaque pixel oa is 255 and w is a, so no division by oa is needed.
        dst[0] = static_cast<std::uint8_t>((dst[0] * (255u - a) + r * a + 127u) / 255u);
        dst[1] = static_cast<std::uint8_t>((dst[1] * (255u - a) + g * a + 127u) / 255u);
        dst[2] = static_cast<std::uint8_t>((dst[2] * (255u - a) + b * a + 127u) / 255u);
        return;
    }
    const std::uint32_t oa = (dst[3] * (255u - a) + 127u) / 255u + a;
    const std::uint32_t w = (a * 255u + oa / 2u) / oa;
    dst[0] = static_cast<std::uint8_t>((dst[0] * (255u - w) + r * w + 127u) / 255u);
    dst[1] = static_cast<std::uint8_t>((dst[1] * (255u - w) + g * w + 127u) / 255u);
    dst[2] = static_cast<std::uint8_t>((dst[2] * (255u - w) + b * w + 127u) / 255u);
    dst[3] = static_cast<std::uint8_t>(oa > 255u ? 255u : oa);
}

// Integer over-compositing, rounded to nearest (rectangles, alpha blits, GUI).
// Null buffer or null pixels: nothing.
void blend_pixel(pixel_data* p, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

// Float blend that adds onto opaque targets (glow discs). Colour 0..255,
// alpha 0..1. Null buffer or null pixels: nothing.
void blend_pixel_float(pixel_data* p, int x, int y, float r, float g, float b, float alpha);

// Float over-compositing with a coverage factor, truncated (lines, triangle
// fills, shading). The buffer must be valid. Inline: it is the inner step of
// every rasterizer.
inline void blend_pixel_coverage(pixel_data* p, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                 std::uint8_t a, float coverage) {
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
    const float l = (static_cast<float>(a) / 255.0f) * coverage;
    if (!(l > 0.0f)) return;
    std::uint8_t* d = p->pixels + (static_cast<std::int64_t>(y) * p->width + x) * 4;
    if (l >= 1.0f) {
        // Full strength: oa = 1 and w = 1 exactly, so the source replaces the
        // pixel. Also keeps coverage above 1 from pushing channels out of range.
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d[3] = 255;
        return;
    }
    const float oa = (static_cast<float>(d[3]) / 255.0f) * (1.0f - l) + l;
    if (oa > 0.0f) {
        const float w = l / oa;
        const float keep = 1.0f - w;
        d[0] = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[0]) * keep + static_cast<float>(r) * w));
        d[1] = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[1]) * keep + static_cast<float>(g) * w));
        d[2] = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(d[2]) * keep + static_cast<float>(b) * w));
    }
    d[3] = static_cast<std::uint8_t>(static_cast<int>(oa * 255.0f));
}

}  // namespace velmar::gamedev::core
