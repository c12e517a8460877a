#pragma once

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
vec3 project_to_screen(const vec3& p, const screen_projection& view);

float dot(const vec3& a, const vec3& b);
vec3 cross(const vec3& a, const vec3& b);
float length(const vec3& v);
// Unit vector, or (0, 0, 0) for a zero-length input.
vec3 normalize(const vec3& v);

}  // namespace velmar::gamedev::core
