#pragma once

#include <algorithm>
#include <cmath>

#include "engine/assets/celestial_shading.h"

namespace velmar::gamedev::engine::playback {

// One meteor of the meteor shower at a time: its head, direction and trail length in layer
// positions (0..1 across and down).
struct meteor {
    float head_x;
    float head_y;
    float cos_angle;
    float sin_angle;
    float length;
};

// The meteor's light v at layer position (nx, ny); false where the position lies ahead of the
// head, where the meteor takes no part in the pixel's maximum.
inline bool meteor_light(const meteor& e, float nx, float ny, float& v) {
    const float dx = nx - e.head_x;
    const float dy = ny - e.head_y;
    const float behind = -(dx * e.cos_angle + dy * e.sin_angle);
    const float across = std::fabs(dy * e.cos_angle - dx * e.sin_angle);
    v = celestial::clamp01(1.0f - across / 0.006f) * celestial::clamp01(1.0f - behind / e.length);
    return behind >= 0.0f;
}

// The columns [first, end) of a picture `width` wide (column x at nx = (x + 0.5) / width) where
// meteor e may light the row at ny: outside them the position lies more than 0.01 beyond the
// trail's box (far more than float rounding moves meteor_light), where the light is 0 and leaves
// the pixel's maximum alone. A meteor that is not finite gets every column.
struct column_span {
    int first;
    int end;
};
inline column_span meteor_columns(const meteor& e, float ny, int width) {
    const float tail_x = e.head_x - e.length * e.cos_angle;
    const float tail_y = e.head_y - e.length * e.sin_angle;
    constexpr float margin = 0.006f + 0.01f;
    const float low_x = std::min(e.head_x, tail_x) - margin;
    const float high_x = std::max(e.head_x, tail_x) + margin;
    const float low_y = std::min(e.head_y, tail_y) - margin;
    const float high_y = std::max(e.head_y, tail_y) + margin;
    if (!(std::isfinite(low_x) && std::isfinite(high_x) && std::isfinite(low_y) && std::isfinite(high_y))) {
        return {0, width};
    }
    if (ny < low_y || ny > high_y) return {0, 0};
    // The columns whose centres lie within [low_x, high_x], one more each side.
    const float fw = static_cast<float>(width);
    const float first = std::floor(low_x * fw - 0.5f) - 1.0f;
    const float last = std::ceil(high_x * fw - 0.5f) + 1.0f;
    if (last < 0.0f || first >= fw) return {0, 0};
    return {first < 0.0f ? 0 : static_cast<int>(first), last >= fw ? width : static_cast<int>(last) + 1};
}

}  // namespace velmar::gamedev::engine::playback
