#pragma once

#include <cstdint>

#include "core/vec3.h"
#include "renderer/geometry/color_u8.h"

namespace velmar::gamedev::renderer {

// One light of a scene, filled each frame from the project's light tracks.
// Types other than 1 and 2 behave as point lights.
struct scene_light {
    std::int32_t type = 0;  // 0 point, 1 directional, 2 spot
    core::vec3 position{0.0f, 0.0f, 0.0f};
    core::vec3 direction{0.0f, -1.0f, 0.0f};  // need not be unit length
    color_u8 color{};                          // alpha unused
    float intensity = 1.0f;
    float radius = 0.0f;     // distance of full strength
    float ambient = 0.0f;    // share added as ambient
    float shininess = 0.0f;  // 0 or less: no specular
    float wrap = 0.0f;
    float decay = 0.0f;      // linear fall-off length beyond radius
    bool casts_shadows = false;
    float inner_angle = 0.0f;  // spot half-angles, radians
    float outer_angle = 0.0f;
};

}  // namespace velmar::gamedev::renderer
