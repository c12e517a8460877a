#pragma once

#include "core/vec3.h"

namespace velmar::gamedev::renderer {

// A look-at camera with extra yaw, pitch and roll (radians).
struct camera {
    core::vec3 position{0.0f, 0.0f, 0.0f};
    core::vec3 target{0.0f, 0.0f, 1.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float fov = 60.0f;  // degrees when above 3.14159, else radians
    float near = 0.1f;  // triangles wholly at or before it are culled
};

// World point to camera space: x right, y up, z the depth in front of the eye.
core::vec3 world_to_camera(const core::vec3& p, const camera& cam);

// The camera's eye and unit axes. Work them out once per frame or pass and reuse
// them per vertex: the result is the same floats as the per-call form.
struct camera_basis {
    core::vec3 position;
    core::vec3 right;
    core::vec3 up;
    core::vec3 forward;
};
camera_basis make_camera_basis(const camera& cam);
core::vec3 world_to_camera(const core::vec3& p, const camera_basis& basis);

}  // namespace velmar::gamedev::renderer
