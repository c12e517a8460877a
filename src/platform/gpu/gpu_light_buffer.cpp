/*
 * Sizes the light buffer and packs the scene's lights into it, keeping the scene's order so that a
 * light's index means the same on the CPU and in the shaders.
 */
#include "platform/gpu/gpu_light_buffer.h"

#include <algorithm>

namespace velmar::gamedev::runtime {

std::size_t gpu_light_buffer_capacity(std::size_t light_count) {
    // Doubling from 1 gives 1 for no light, 4 for three and 8 for five.
    std::size_t capacity = 1;
    while (capacity < light_count) capacity *= 2;
    return capacity;
}

void pack_gpu_lights(const renderer::scene& s, const std::vector<int>& point_shadow_slots,
                     std::vector<gpu_light_data>& out) {
    out.assign(std::max<std::size_t>(s.lights.size(), 1), gpu_light_data{});
    for (std::size_t i = 0; i < s.lights.size(); ++i) {
        const renderer::scene_light& l = s.lights[i];
        gpu_light_data& e = out[i];
        const int slot = i < point_shadow_slots.size() ? point_shadow_slots[i] : -1;
        const float type = l.type == 1 ? 1.0f : (l.type == 2 ? 2.0f : 0.0f);
        // Radius 4 with decay 2 gives a far distance of 6 and a probe spread of 0.05; radius 20
        // would give 0.25 and is held at 0.12.
        e = gpu_light_data{{l.position.x, l.position.y, l.position.z, type},
                           {l.direction.x, l.direction.y, l.direction.z, l.radius},
                           {l.color.r / 255.0f, l.color.g / 255.0f, l.color.b / 255.0f, l.intensity},
                           {l.inner_angle, l.outer_angle, l.ambient, l.shininess},
                           {l.wrap, l.decay, l.casts_shadows ? 1.0f : 0.0f, 0.0f},
                           {static_cast<float>(slot), std::max(l.radius + l.decay, 0.25f),
                            std::clamp(std::max(l.radius, 1.0f) * 0.0125f, 0.03f, 0.12f), slot >= 0 ? 1.0f : 0.0f}};
    }
}

}  // namespace velmar::gamedev::runtime
