#pragma once
// The surface a generated mesh gets from its asset's parameters: uvs projected
// from the bounding box, a uniform base colour and the main texture.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/pixel_data.h"
#include "engine/project/parameter.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

enum uv_mapping_mode : std::int32_t { uv_cubic = 0, uv_spherical = 1, uv_planar = 2, uv_cylindrical = 3 };

// "spherical", "planar"/"linear", "cylindrical"/"cylindric"; anything else (or nothing) is cubic.
uv_mapping_mode parse_uv_mapping_mode(const parameter_list& params, std::string_view name);

// Per-axis texture sizes (already at least 0.001) and shifts.
struct uv_axes {
    core::vec3 size{1.0f, 1.0f, 1.0f};
    core::vec3 shift{0.0f, 0.0f, 0.0f};
};

// Maps vertices from `first` on; nothing happens without a "texture" or "texture_id" parameter.
// The callers recompute the bounds first.
void apply_uv_mapping(renderer::mesh& mesh, std::int32_t mode, const parameter_list& params, std::size_t first);

// axis: 'x', 'y' or 'z'.
void uv_project_cubic(renderer::vertex_pcu& vertex, const renderer::aabb& bounds, const uv_axes& axes);
void uv_project_planar(renderer::vertex_pcu& vertex, const renderer::aabb& bounds, char axis, const uv_axes& axes);
void uv_project_cylindrical(renderer::vertex_pcu& vertex, const renderer::aabb& bounds, char axis,
                            const uv_axes& axes);
void uv_project_spherical(renderer::vertex_pcu& vertex, const renderer::aabb& bounds, char axis,
                          const uv_axes& axes);

// Sets every vertex's R, G, B when any "base_color_*" parameter is present; alpha stays.
void apply_base_color(renderer::mesh& mesh, const parameter_list& params);

// The image becomes the main texture and the only material slot (named only when there is an image).
void set_mesh_texture(renderer::mesh& mesh, std::shared_ptr<const core::pixel_data> image, const std::string& name);

}  // namespace velmar::gamedev::engine::assets
