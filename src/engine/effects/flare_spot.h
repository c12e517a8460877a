#pragma once

#include <cmath>
#include <cstdint>

#include "core/channel_byte.h"
#include "core/pixel_data.h"

namespace velmar::gamedev::engine::playback {

// The context's shaded spot, inline: thousands of flares a frame must not pay
// an out-of-line blend per pixel. Same float steps in the same order, so the
// same bytes; only the part of the spot's box inside the target is visited.

// The integer box [floor(lo), ceil(hi)] cut to [0, size - 1]; false when
// nothing of it is inside (or an end is not a number).
inline bool flare_spot_span(float lo, float hi, int size, int& first, int& last) {
    const float a = std::floor(lo);
    const float b = std::ceil(hi);
    if (!(a <= b) || !(b >= 0.0f) || !(a <= static_cast<float>(size - 1))) return false;
    first = a > 0.0f ? static_cast<int>(a) : 0;
    last = b < static_cast<float>(size - 1) ? static_cast<int>(b) : size - 1;
    return first <= last;
}

inline void draw_flare_spot(core::pixel_data* target, float cx, float cy, float radius, float r, float g, float b,
                            float alpha) {
    if (!core::has_pixels(target) || !std::isfinite(cx) || !std::isfinite(cy) || !(radius >= 0.0f)) return;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!flare_spot_span(cx - radius, cx + radius, target->width, x0, x1)) return;
    if (!flare_spot_span(cy - radius, cy + radius, target->height, y0, y1)) return;
    const float k = 1.0f / std::fmax(radius, 1.0f);
    for (int y = y0; y <= y1; ++y) {
        const float dy = (static_cast<float>(y) - cy) * k;
        std::uint8_t* row = target->pixels + static_cast<std::int64_t>(y) * target->width * 4;
        for (int x = x0; x <= x1; ++x) {
            const float dx = (static_cast<float>(x) - cx) * k;
            const float q = dx * dx + dy * dy;
            if (q > 1.0f) continue;
            const float weight = (1.0f - std::sqrt(q)) * (1.0f - q) * alpha;
            if (!(weight > 0.0f)) continue;
            const float a = weight > 1.0f ? 1.0f : weight;
            std::uint8_t* d = row + x * 4;
            const float da = static_cast<float>(d[3]) / 255.0f;
            const float oa = (1.0f - a) * da + a;
            if (!(oa > 0.0f)) continue;
            // The destination keeps its full weight: glows add onto opaque targets.
            d[0] = core::channel_byte((static_cast<float>(d[0]) * da + a * r) / oa);
            d[1] = core::channel_byte((static_cast<float>(d[1]) * da + a * g) / oa);
            d[2] = core::channel_byte((static_cast<float>(d[2]) * da + a * b) / oa);
            d[3] = core::channel_byte(oa * 255.0f);
        }
    }
}

}  // namespace velmar::gamedev::engine::playback
