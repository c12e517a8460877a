#pragma once

#include <cmath>

namespace velmar::gamedev::core {

// Three floats: positions, normals, directions and screen corners (x, y, depth).
struct vec3 {
    float x;
    float y;
    float z;

    bool operator==(const vec3&) const = default;
};

inline vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(const vec3& a) { return {-a.x, -a.y, -a.z}; }
inline vec3 operator*(const vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline vec3 operator*(float s, const vec3& a) { return {a.x * s, a.y * s, a.z * s}; }
inline vec3 operator/(const vec3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline vec3& operator+=(vec3& a, const vec3& b) { a.x += b.x; a.y += b.y; a.z += b.z; return a; }
inline vec3& operator-=(vec3& a, const vec3& b) { a.x -= b.x; a.y -= b.y; a.z -= b.z; return a; }
inline vec3& operator*=(vec3& a, float s) { a.x *= s; a.y *= s; a.z *= s; return a; }
inline vec3& operator/=(vec3& a, float s) { a.x /= s; a.y /= s; a.z /= s; return a; }

// Rotations about the coordinate axes; the angle is in radians.
vec3 rotate_x(const vec3& v, float angle);
vec3 rotate_y(const vec3& v, float angle);
vec3 rotate_z(const vec3& v, float angle);

// Camera space (x right, y up, z into the screen) to screen pixels (y down).
// fov above 3.14159 is taken as degrees, otherwise as radians. The result's z
// is the camera depth, raised to 0.0001, which the rasterizers use as w.
vec3 project_to_screen(const vec3& p, int width, int height, float fov);

// The per-view part of project_to_screen, worked out once and reused for every
// corner; projecting with it gives the very same floats.
struct screen_projection {
    float width;
    float height;
    float aspect;
    float focal;  // 1 / tan(fov / 2)
};
screen_projection make_screen_projection(int width, int height, float fov);
inline vec3 project_to_screen(const vec3& p, const screen_projection& view) {
    float z = p.z;
    if (z < 0.0001f) z = 0.0001f;
    // Divide by the aspect before dividing by z: results must match bit for bit.
    const float x = (view.focal * p.x / view.aspect / z + 1.0f) * 0.5f * view.width;
    const float y = (1.0f - view.focal * p.y / z) * 0.5f * view.height;
    return {x, y, z};
}

// Inline: these run per pixel and per vertex, and a call across files is not free.
inline float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length(const vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Unit vector, or (0, 0, 0) for a zero-length input.
inline vec3 normalize(const vec3& v) {
    const float len = length(v);
    if (len > 0.0f) return {v.x / len, v.y / len, v.z / len};
    return {0.0f, 0.0f, 0.0f};
}

}  // namespace velmar::gamedev::core
