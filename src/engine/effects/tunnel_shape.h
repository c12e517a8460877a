#pragma once

#include <cmath>

namespace velmar::gamedev::engine::playback {

// Shapes whose distance takes one sine (1, 6 and 8): a row of them can take its sines together.
inline bool tunnel_shape_takes_sine(int shape) { return shape == 1 || shape == 6 || shape == 8; }

// The argument of such a shape's sine.
inline float tunnel_shape_sine_argument(float r, float theta, float t, int shape) {
    switch (shape) {
        case 1: return 2.0f * t + 5.0f * theta;
        case 6: return 15.0f * r - 3.0f * t;
        default: return std::fmod(theta + 6.2831855f, 1.0471976f) * 6.0f + t;
    }
}

// std::fmax(v, lo) for a number lo, without the library call: NaN gives lo.
inline float tunnel_shape_at_least(float v, float lo) { return v > lo ? v : lo; }

// Such a shape's distance from the sine of its argument.
inline float tunnel_shape_from_sine(float r, float sine, int shape, float k) {
    switch (shape) {
        case 1: return r / tunnel_shape_at_least(1.0f + sine * 0.25f * k, 0.15f);
        case 6: return r * (1.0f + sine * 0.1f * k);
        default: return r * (1.0f + sine * 0.25f * k);
    }
}

// The tunnel's shaped distance for radius r, angle theta (-pi..pi), time t and
// shape strength k; shapes outside 1..8 give the plain radius.
inline float tunnel_shape_distance(float r, float theta, float t, int shape, float k) {
    if (tunnel_shape_takes_sine(shape)) {
        return tunnel_shape_from_sine(r, std::sin(tunnel_shape_sine_argument(r, theta, t, shape)), shape, k);
    }
    switch (shape) {
        case 2: return r * (1.0f + std::cos(7.0f * theta + t) * 0.25f * k);
        case 3: return r * (1.0f + (std::fabs(std::sin(theta)) + std::fabs(std::cos(theta)) - 1.0f) * 0.3f * k);
        case 4: return 3.0f * r + 0.1f * t * k;
        case 5: return r * (1.0f + std::sin(1.5f * t) * 0.2f * k * std::cos(12.0f * theta));
        case 7: return r / tunnel_shape_at_least(1.0f + std::cos(8.0f * theta + t) * std::cos(t) * 0.2f * k, 0.15f);
        default: return r;
    }
}

}  // namespace velmar::gamedev::engine::playback
