#pragma once

#include "engine/project/camera_track.h"
#include "renderer/camera.h"

namespace velmar::gamedev::engine {

// A camera's position, target, yaw, pitch, roll, fov and near plane into a keyframe; its time
// and active flag stay.
void take_camera_pose(camera_keyframe& k, const renderer::camera& cam);

}  // namespace velmar::gamedev::engine
