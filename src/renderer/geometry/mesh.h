#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/vec3.h"
#include "renderer/geometry/color_u8.h"

namespace velmar::gamedev::core {
struct pixel_data;
}

namespace velmar::gamedev::renderer {

struct texcoord {
    float u = 0.0f;
    float v = 0.0f;
};

struct vertex_pcu {
    core::vec3 position{0.0f, 0.0f, 0.0f};
    core::vec3 normal{0.0f, 0.0f, 0.0f};
    color_u8 color{};
    texcoord uv{};
    // Deformations mirror the moved position here; the renderer keeps world positions in it.
    core::vec3 base_position{0.0f, 0.0f, 0.0f};
    core::vec3 base_normal{0.0f, 1.0f, 0.0f};
};

struct triangle {
    std::uint32_t indices[3] = {0, 0, 0};
    std::uint8_t alpha = 255;
    std::uint8_t double_sided = 0;
    std::uint16_t material_slot = 0;
};

struct aabb {
    core::vec3 min{0.0f, 0.0f, 0.0f};
    core::vec3 max{0.0f, 0.0f, 0.0f};
    core::vec3 size{0.0f, 0.0f, 0.0f};
    core::vec3 center{0.0f, 0.0f, 0.0f};

    // Fills size and center from min/max; an inverted box becomes all zero.
    void update_extent_and_center();

    // No points yet: min at +inf, max at -inf, size and center zero.
    static aabb empty();
    // Grows min and max to hold p; a NaN coordinate leaves its axis as it is.
    void include(const core::vec3& p) {
        if (min.x > p.x) min.x = p.x;
        if (min.y > p.y) min.y = p.y;
        if (min.z > p.z) min.z = p.z;
        if (p.x > max.x) max.x = p.x;
        if (p.y > max.y) max.y = p.y;
        if (p.z > max.z) max.z = p.z;
    }
};

struct mesh {
    std::vector<vertex_pcu> vertices;
    std::vector<triangle> triangles;
    // Default texture for triangles whose slot has no per-slot entry; not owning.
    const core::pixel_data* texture = nullptr;
    std::shared_ptr<const core::pixel_data> texture_owner;
    // Three parallel per-slot lists, indexed by triangle::material_slot.
    std::vector<const core::pixel_data*> material_textures;
    std::vector<std::shared_ptr<const core::pixel_data>> material_texture_owners;
    std::vector<std::string> material_texture_ids;
    aabb bounds{};
    std::int32_t shading_model = 0;
    float fake_phong_intensity = 1.0f;
    bool fake_phong_per_pixel = true;

    void update_bounds();
    // Area-weighted normals into `normal` only.
    void compute_vertex_normals();
    // Area-weighted normals into `normal` and `base_normal`, then bounds.
    void recalculate_normals();
    void assign_triangle_material(const std::vector<std::uint64_t>& triangle_indices, std::uint16_t slot,
                                  color_u8 color);
    // Strength in radians per unit length; false for an unusable direction or strength.
    bool bend(const core::vec3& center, const core::vec3& direction, float strength);
    bool twirl(const core::vec3& center, const core::vec3& direction, float strength);
    bool center_at_origin();
};

// Rodrigues' rotation; `axis` must already be unit length.
core::vec3 rotate_about_axis(const core::vec3& v, const core::vec3& axis, float angle);

}  // namespace velmar::gamedev::renderer
