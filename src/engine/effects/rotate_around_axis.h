#pragma once

#include <cmath>

#include "core/vec3.h"

namespace velmar::gamedev::engine::playback {

// Rodrigues rotation of v about axis by angle radians (counter-clockwise about
// the axis in a right-handed frame); an axis of length 1e-5 or less means +Y.
inline core::vec3 rotate_around_axis(const core::vec3& v, const core::vec3& axis, float angle) {
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const core::vec3 k = len > 1e-5f ? core::vec3{axis.x / len, axis.y / len, axis.z / len} : core::vec3{0.0f, 1.0f, 0.0f};
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const core::vec3 kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    const float along = (k.x * v.x + k.y * v.y + k.z * v.z) * (1.0f - c);
    return {v.x * c + kxv.x * s + k.x * along, v.y * c + kxv.y * s + k.y * along, v.z * c + kxv.z * s + k.z * along};
}

}  // namespace velmar::gamedev::engine::playback
