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

}  // namespace velmar::gamedev::renderer
