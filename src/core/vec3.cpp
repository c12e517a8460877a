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
    if (fov > 3.14159f) fov = fov * 0.0174533f;
    return {w, h, w / h, 1.0f / std::tan(fov * 0.5f)};
}

vec3 project_to_screen(const vec3& p, const screen_projection& view) {
    float z = p.z;
    if (z < 0.0001f) z = 0.0001f;
    // Divide by the aspect before dividing by z: results must match bit for bit.
    const float x = (view.focal * p.x / view.aspect / z + 1.0f) * 0.5f * view.width;
    const float y = (1.0f - view.focal * p.y / z) * 0.5f * view.height;
    return {x, y, z};
}

vec3 project_to_screen(const vec3& p, int width, int height, float fov) {
    return project_to_screen(p, make_screen_projection(width, height, fov));
}

float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(const vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

vec3 normalize(const vec3& v) {
    const float len = length(v);
    if (len > 0.0f) return {v.x / len, v.y / len, v.z / len};
    return {0.0f, 0.0f, 0.0f};
}

}  // namespace velmar::gamedev::core
