#pragma once

#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/meshes/component_ids.h"
#include "engine/project/editable_mesh.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

using vertex_index_set = std::unordered_set<std::uint64_t>;

// Splits the longest side of each listed face at its midpoint, and every face
// on such a side (matched by logical ids, so seams split together). Returns
// the vertices touched: the listed faces' corners with all their copies and
// every new midpoint. Changes nothing when the result would pass the edit limits.
vertex_index_set subdivide_faces(renderer::mesh& mesh, editable_mesh_topology& topology,
                                 const std::vector<std::uint64_t>& face_indices);

// As subdivide_faces; false (and nothing changed) when the limits would be passed.
bool subdivide_faces_within_limits(renderer::mesh& mesh, editable_mesh_topology& topology,
                                   const std::vector<std::uint64_t>& face_indices, component_id_source& ids,
                                   vertex_index_set& touched);

// {min x, min y, min z, max x, max y, max z}; zeros without vertices.
std::array<float, 6> mesh_position_bounds(const renderer::mesh& mesh);

// Pulls the vertices towards the sphere round the bounding box by the strength (0..1).
bool spherize_vertices(renderer::mesh& mesh, const vertex_index_set& vertices, float strength);

}  // namespace velmar::gamedev::engine::assets
