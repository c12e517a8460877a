#pragma once

#include <cmath>

#include "core/vec3.h"

namespace velmar::gamedev::engine::playback {

// A Rodrigues rotation worked out once: the unit axis and the angle's cosine and sine.
struct axis_rotation {
    core::vec3 k;
    float c;
    float s;
};

// An axis of length 1e-5 or less means +Y.
inline axis_rotation axis_rotation_of(const core::vec3& axis, float angle) {
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const core::vec3 k = len > 1e-5f ? core::vec3{axis.x / len, axis.y / len, axis.z / len} : core::vec3{0.0f, 1.0f, 0.0f};
    return {k, std::cos(angle), std::sin(angle)};
}

inline core::vec3 rotate_by(const axis_rotation& r, const core::vec3& v) {
    const core::vec3& k = r.k;
    const float c = r.c;
    const float s = r.s;
    const core::vec3 kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    const float along = (k.x * v.x + k.y * v.y + k.z * v.z) * (1.0f - c);
    return {v.x * c + kxv.x * s + k.x * along, v.y * c + kxv.y * s + k.y * along, v.z * c + kxv.z * s + k.z * along};
}

// Rodrigues rotation of v about axis by angle radians (counter-clockwise about
// the axis in a right-handed frame); an axis of length 1e-5 or less means +Y.
inline core::vec3 rotate_around_axis(const core::vec3& v, const core::vec3& axis, float angle) {
    return rotate_by(axis_rotation_of(axis, angle), v);
}

}  // namespace velmar::gamedev::engine::playback
