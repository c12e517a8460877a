#pragma once

#include <cmath>

#include "core/vec3.h"
#include "engine/effects/rotate_around_axis.h"
#include "renderer/camera.h"

namespace velmar::gamedev::engine::playback {

// The axes through which the sky is seen: the camera's look direction turned
// by its yaw, pitch and roll. Shared by the CPU sky and the GPU sky constants,
// so both see the same floats.
struct sky_view_basis {
    core::vec3 forward;
    core::vec3 right;
    core::vec3 up;
};

// v / |v|, or the fallback when |v| is 1e-5 or less.
inline core::vec3 sky_normalise_or(const core::vec3& v, const core::vec3& fallback) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 1e-5f ? core::vec3{v.x / len, v.y / len, v.z / len} : fallback;
}

inline core::vec3 sky_cross(const core::vec3& a, const core::vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline sky_view_basis make_sky_view_basis(const renderer::camera& camera) {
    sky_view_basis b;
    b.forward = sky_normalise_or(camera.target - camera.position, {0.0f, 0.0f, 1.0f});
    b.right = sky_normalise_or({b.forward.z, 0.0f, -b.forward.x}, {1.0f, 0.0f, 0.0f});
    b.up = sky_normalise_or(sky_cross(b.forward, b.right), {0.0f, 1.0f, 0.0f});
    b.forward = rotate_around_axis(b.forward, b.up, camera.yaw);
    b.right = sky_normalise_or(sky_cross(b.up, b.forward), b.right);
    b.forward = rotate_around_axis(b.forward, b.right, camera.pitch);
    b.up = sky_normalise_or(sky_cross(b.forward, b.right), b.up);
    b.right = rotate_around_axis(b.right, b.forward, camera.roll);
    b.up = rotate_around_axis(b.up, b.forward, camera.roll);
    return b;
}

// Tangents of half the view angles: the vertical field of view (degrees)
// clamped to 1..179, the horizontal one scaled by width over height.
struct sky_view_tangents {
    float vertical;
    float horizontal;
};

inline sky_view_tangents make_sky_view_tangents(float fov_degrees, int width, int height) {
    constexpr float pi = 3.14159265f;
    const float fov = fov_degrees > 1.0f ? (fov_degrees < 179.0f ? fov_degrees : 179.0f) : 1.0f;
    const float tan_v = std::tan(fov * 0.5f * pi / 180.0f);
    return {tan_v, tan_v * static_cast<float>(width) / static_cast<float>(height)};
}

}  // namespace velmar::gamedev::engine::playback
