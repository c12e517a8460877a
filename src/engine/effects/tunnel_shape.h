#pragma once

#include <cmath>

namespace velmar::gamedev::engine::playback {

// The tunnel's shaped distance for radius r, angle theta (-pi..pi), time t and
// shape strength k; shapes outside 1..8 give the plain radius.
inline float tunnel_shape_distance(float r, float theta, float t, int shape, float k) {
    switch (shape) {
        case 1: return r / std::fmax(1.0f + std::sin(2.0f * t + 5.0f * theta) * 0.25f * k, 0.15f);
        case 2: return r * (1.0f + std::cos(7.0f * theta + t) * 0.25f * k);
        case 3: return r * (1.0f + (std::fabs(std::sin(theta)) + std::fabs(std::cos(theta)) - 1.0f) * 0.3f * k);
        case 4: return 3.0f * r + 0.1f * t * k;
        case 5: return r * (1.0f + std::sin(1.5f * t) * 0.2f * k * std::cos(12.0f * theta));
        case 6: return r * (1.0f + std::sin(15.0f * r - 3.0f * t) * 0.1f * k);
        case 7: return r / std::fmax(1.0f + std::cos(8.0f * theta + t) * std::cos(t) * 0.2f * k, 0.15f);
        case 8: return r * (1.0f + std::sin(std::fmod(theta + 6.2831855f, 1.0471976f) * 6.0f + t) * 0.25f * k);
        default: return r;
    }
}

}  // namespace velmar::gamedev::engine::playback
