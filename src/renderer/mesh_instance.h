#pragma once

#include <cstdint>

#include "renderer/fragment_shader.h"
#include "renderer/geometry/mesh.h"
#include "renderer/material_state.h"
#include "renderer/transform.h"

namespace velmar::gamedev::renderer {

// One placed mesh of a scene.
struct mesh_instance {
    std::uint64_t mesh_index = 0;  // into scene.meshes; past the end draws nothing
    renderer::transform transform{};
    std::uint8_t alpha = 255;
    bool unlit = false;            // colours scaled by glow_strength, drawn blended
    float glow_strength = 1.0f;
    bool double_sided = false;
    bool per_pixel_shading = false;
    aabb world_bounds{};
    fragment_shader shader;        // used only without a material of its own
    material_state material{};

    // A shader kind, or caustics with an image.
    bool has_material() const { return material.applies(); }

    // World box of the placed mesh; all zero for a mesh without vertices.
    void update_world_bounds(const mesh& m);
};

}  // namespace velmar::gamedev::renderer
