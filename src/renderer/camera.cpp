/*
 * Turns a camera into three perpendicular unit axes and expresses world points in them by dot
 * products. Yaw, pitch and roll apply in that order, each about the axes as the earlier turns left
 * them.
 */
#include "renderer/camera.h"

#include <cmath>

#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::renderer {

camera_basis make_camera_basis(const camera& cam) {
    core::vec3 f = core::normalize(cam.target - cam.position);
    // Within about 2.6 degrees of vertical, z replaces y as the up hint, since y would be nearly
    // parallel to the view.
    const core::vec3 up = std::fabs(f.y) > 0.999f ? core::vec3{0.0f, 0.0f, 1.0f} : core::vec3{0.0f, 1.0f, 0.0f};
    core::vec3 r = core::normalize(core::cross(up, f));
    core::vec3 u = core::cross(f, r);
    if (std::fabs(cam.yaw) > 0.000001f) {
        f = rotate_about_axis(f, u, cam.yaw);
        r = rotate_about_axis(r, u, cam.yaw);
    }
    if (std::fabs(cam.pitch) > 0.000001f) {
        f = rotate_about_axis(f, r, cam.pitch);
        u = rotate_about_axis(u, r, cam.pitch);
    }
    if (std::fabs(cam.roll) > 0.000001f) {
        u = rotate_about_axis(u, f, cam.roll);
    }
    f = core::normalize(f);
    // Roll turned only u, so r has to be rebuilt from it here.
    r = core::normalize(core::cross(u, f));
    u = core::cross(f, r);
    return {cam.position, r, u, f};
}

core::vec3 world_to_camera(const core::vec3& p, const camera_basis& basis) {
    const core::vec3 d = p - basis.position;
    return {core::dot(basis.right, d), core::dot(basis.up, d), core::dot(basis.forward, d)};
}

core::vec3 world_to_camera(const core::vec3& p, const camera& cam) {
    return world_to_camera(p, make_camera_basis(cam));
}

}  // namespace velmar::gamedev::renderer
