#pragma once

// The scene's lights as the scene shaders read them: one 96-byte entry per light in a
// storage buffer (std430; six four-float rows, so std430 and std140 agree).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/scene.h"

namespace velmar::gamedev::runtime {

struct gpu_light_data {
    float position_type[4];     // position; w: 0 point, 1 directional, 2 spot
    float direction_radius[4];  // direction as authored; w: radius
    float color_intensity[4];   // colour bytes / 255; w: intensity
    float params[4];            // inner angle, outer angle, ambient factor, specular power
    float params2[4];           // wrap, decay, 1 when casting shadows, 0
    float shadow[4];            // point-shadow slot or -1, far distance, probe spread, 1 when slotted
};
static_assert(sizeof(gpu_light_data) == 96, "a light entry is six four-float rows");

// Entries the buffer is made for: 1 below two lights, else the next power of two.
std::size_t gpu_light_buffer_capacity(std::size_t light_count);

// max(count, 1) entries, one per light, the rest zero. `point_shadow_slots[i]` is light i's
// cube-map slot; missing entries count as -1.
void pack_gpu_lights(const renderer::scene& s, const std::vector<int>& point_shadow_slots,
                     std::vector<gpu_light_data>& out);

}  // namespace velmar::gamedev::runtime
