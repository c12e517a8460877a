#pragma once

#include "core/vec3.h"

namespace velmar::gamedev::renderer {

// Placement of a mesh: scale, then rotate about X, Y, Z (radians), then translate.
struct transform {
    core::vec3 position{0.0f, 0.0f, 0.0f};
    core::vec3 rotation{0.0f, 0.0f, 0.0f};
    core::vec3 scale{1.0f, 1.0f, 1.0f};
};

// position + Rz(Ry(Rx(scale * p))).
core::vec3 transform_point(const core::vec3& p, const transform& t);

// Cosines and sines of a rotation, worked out once per instance and reused per vertex:
// the forms below give the same floats as transform_point and core::rotate_x/y/z.
struct rotation_terms {
    float cos_x, sin_x;
    float cos_y, sin_y;
    float cos_z, sin_z;
};
rotation_terms make_rotation_terms(const core::vec3& rotation);
core::vec3 transform_point(const core::vec3& p, const transform& t, const rotation_terms& r);
// rotate_z(rotate_y(rotate_x(v, rotation.x), rotation.y), rotation.z).
core::vec3 rotate_xyz(const core::vec3& v, const rotation_terms& r);

}  // namespace velmar::gamedev::renderer
