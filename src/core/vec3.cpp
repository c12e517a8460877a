/*
 * Rotates points about the axes and derives the per-view factors with which the header's inline
 * overload projects them to pixels.
 */
#include "core/vec3.h"

#include <cmath>

namespace velmar::gamedev::core {

vec3 rotate_x(const vec3& v, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

vec3 rotate_y(const vec3& v, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A positive quarter turn takes (1, 0, 0) to about (0, 0, 1).
    return {v.x * c - v.z * s, v.y, v.z * c + v.x * s};
}

vec3 rotate_z(const vec3& v, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

screen_projection make_screen_projection(int width, int height, float fov) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // A fov of 60 becomes about 1.047 radians, giving a focal factor near 1.73; 1.2 is kept as
    // radians.
    if (fov > 3.14159f) fov = fov * 0.0174533f;
    return {w, h, w / h, 1.0f / std::tan(fov * 0.5f)};
}

vec3 project_to_screen(const vec3& p, int width, int height, float fov) {
    return project_to_screen(p, make_screen_projection(width, height, fov));
}

}  // namespace velmar::gamedev::core
