#pragma once
// Cutting a mesh with a plane, keeping one side and capping the cut.

#include <cstdint>

#include "core/vec3.h"
#include "renderer/csg/csg_result.h"

namespace velmar::gamedev::renderer::csg {

// Problems come back as warnings in the result, never as exceptions.
operation_result slice_by_plane(const renderer::mesh& source, const core::vec3& point, const core::vec3& normal,
                                bool keep_positive, bool invert, std::uint16_t cap_slot, std::uint32_t cap_colour,
                                const tuning_parameters& tuning);

vertex_pcu lerp_vertex(const vertex_pcu& p, const vertex_pcu& q, float t);
// Reverses every triangle and negates the normals.
void flip_mesh(renderer::mesh& m);

}  // namespace velmar::gamedev::renderer::csg
