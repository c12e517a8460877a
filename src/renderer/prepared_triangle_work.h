#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixel_data.h"
#include "core/vec3.h"
#include "renderer/fragment_shader.h"
#include "renderer/geometry/mesh.h"
#include "renderer/lighting_system.h"
#include "renderer/material_state.h"

namespace velmar::gamedev::renderer {

struct scene;
struct render_perf_breakdown;

// Shadow lookup of a per-pixel lit command: visibility 0..1 of light `index` at a world position.
using shadow_visibility_fn = float (*)(const void* context, int index, const core::vec3& world_position,
                                       render_perf_breakdown* perf);

// The material of commands drawn without one.
inline const material_state no_command_material{};

// One self-contained triangle command: projected to pixels and carrying
// everything its pixels need, so drawing reads no shared mutable state.
struct prepared_triangle_work {
    // position = (pixel x, pixel y, view depth); base_position / base_normal are world space.
    vertex_pcu vertices[3]{};
    std::int32_t min_x = 0;
    std::int32_t min_y = 0;
    std::int32_t max_x = 0;
    std::int32_t max_y = 0;
    const core::pixel_data* texture = nullptr;  // used when texture_owner is empty
    std::shared_ptr<const core::pixel_data> texture_owner;
    const fragment_shader* shader = nullptr;  // the object's own callback; null with a material
    // The object's material, shared by its commands (never null): it outlives the frame's
    // drawing, so commands neither copy the record nor its images' owners.
    const material_state* material = &no_command_material;
    bool per_pixel_lighting = false;
    bool blended = false;  // drawn in the blended pass: depth tested, not written
    std::int32_t specular_mode = 2;
    bool fake_phong = false;
    float fake_phong_intensity = 0.0f;
    const core::pixel_data* fake_phong_texture = nullptr;
    std::shared_ptr<const core::pixel_data> fake_phong_texture_owner;  // preferred when set
    const renderer::scene* scene = nullptr;
    const std::vector<PreparedLight>* lights = nullptr;
    std::shared_ptr<const std::vector<PreparedLight>> lights_owner;
    const LightingSystem* lighting = nullptr;
    shadow_visibility_fn shadow_visibility = nullptr;  // null: every light fully visible
    const void* shadow_context = nullptr;
};

}  // namespace velmar::gamedev::renderer
