#pragma once

#include <cmath>

namespace velmar::gamedev::engine::playback {

// A fraction made safe for interpolation: NaN counts as 0, the rest is
// clamped to [0, 1].
inline float clamp_fraction(float x) {
    if (!(x > 0.0f)) return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// Shapes a 0..1 fraction by interpolation mode: 2 ease in, 3 ease out,
// 4 ease in-out, 5 and 6 smoothstep; 0, 1 and unknown modes leave it.
inline float apply_easing(int mode, float x) {
    x = clamp_fraction(x);
    switch (mode) {
    case 2:
        return x * x;
    case 3:
        return 1.0f - (1.0f - x) * (1.0f - x);
    case 4:
        if (x < 0.5f) return 2.0f * x * x;
        return 1.0f - (2.0f - 2.0f * x) * (2.0f - 2.0f * x) / 2.0f;
    case 5:
    case 6:
        return x * x * (3.0f - 2.0f * x);
    default:
        return x;
    }
}

}  // namespace velmar::gamedev::engine::playback
