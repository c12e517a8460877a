#pragma once

#include <cmath>

namespace velmar::gamedev::engine::playback {

// 0 for a weight that is infinite or NaN, else the weight held to [0, 1].
inline float sanitize_blend_weight(float w) {
    if (!std::isfinite(w)) return 0.0f;
    return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
}

// A clip's value laid over a base: 1 additive and 2 multiply scale by the
// weight without a cap at 1; every other mode replaces, capped at 1.
inline float blend_value(float base, float value, float weight, int mode) {
    const float w = std::isfinite(weight) ? (weight > 0.0f ? weight : 0.0f) : 0.0f;
    switch (mode) {
    case 1:
        return base + value * w;
    case 2:
        return base * ((value - 1.0f) * w + 1.0f);
    default:
        return base + (value - base) * (w < 1.0f ? w : 1.0f);
    }
}

}  // namespace velmar::gamedev::engine::playback
