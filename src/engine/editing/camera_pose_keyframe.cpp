/*
 * Copies a camera's pose and lens values one by one into a keyframe the caller already has, so
 * nothing else in that keyframe changes.
 */
#include "engine/editing/camera_pose_keyframe.h"

namespace velmar::gamedev::engine {

void take_camera_pose(camera_keyframe& k, const renderer::camera& cam) {
    k.position[0] = cam.position.x;
    k.position[1] = cam.position.y;
    k.position[2] = cam.position.z;
    k.target[0] = cam.target.x;
    k.target[1] = cam.target.y;
    k.target[2] = cam.target.z;
    k.yaw = cam.yaw;
    k.pitch = cam.pitch;
    k.roll = cam.roll;
    k.fov = cam.fov;
    k.near_z = cam.near;
}

}  // namespace velmar::gamedev::engine
