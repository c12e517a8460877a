/*
 * Scales a point, turns it about X, then Y, then Z, and moves it, or only turns a vector, using
 * cosines and sines that a caller can work out once and pass in for many vertices.
 */
#include "renderer/transform.h"

#include <cmath>

namespace velmar::gamedev::renderer {

rotation_terms make_rotation_terms(const core::vec3& rotation) {
    // Filled by position, so the order must follow the fields of rotation_terms: cosine before
    // sine for each axis.
    return {std::cos(rotation.x), std::sin(rotation.x), std::cos(rotation.y),
            std::sin(rotation.y), std::cos(rotation.z), std::sin(rotation.z)};
}

core::vec3 transform_point(const core::vec3& p, const transform& t) {
    return transform_point(p, t, make_rotation_terms(t.rotation));
}

core::vec3 transform_point(const core::vec3& p, const transform& t, const rotation_terms& r) {
    const float sx = t.scale.x * p.x;
    const float sy = t.scale.y * p.y;
    const float sz = t.scale.z * p.z;
    const float ca = r.cos_x, sa = r.sin_x;
    const float y1 = sy * ca - sz * sa;
    const float z1 = sz * ca + sy * sa;
    const float cb = r.cos_y, sb = r.sin_y;
    const float x2 = sx * cb - z1 * sb;
    const float z2 = z1 * cb + sx * sb;
    const float cc = r.cos_z, sc = r.sin_z;
    // A quarter turn about Z takes (1, 0) to about (0, 1); both lines need x2 and y1 from before
    // this turn.
    const float x3 = x2 * cc - y1 * sc;
    const float y3 = x2 * sc + y1 * cc;
    return {x3 + t.position.x, y3 + t.position.y, z2 + t.position.z};
}

// Neither scale nor position enters here, so a vector keeps its length up to rounding.
core::vec3 rotate_xyz(const core::vec3& v, const rotation_terms& r) {
    // The formulas of core::rotate_x, rotate_y and rotate_z, in their order.
    const core::vec3 a{v.x, v.y * r.cos_x - v.z * r.sin_x, v.y * r.sin_x + v.z * r.cos_x};
    const core::vec3 b{a.x * r.cos_y - a.z * r.sin_y, a.y, a.z * r.cos_y + a.x * r.sin_y};
    return {b.x * r.cos_z - b.y * r.sin_z, b.x * r.sin_z + b.y * r.cos_z, b.z};
}

}  // namespace velmar::gamedev::renderer
