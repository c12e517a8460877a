#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/project/editable_mesh.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

// An index past the vertex list, two equal indices, or a cross product of its
// sides no longer than 1e-8.
bool is_degenerate_face(const renderer::mesh& mesh, const renderer::triangle& face);

// Erases degenerate faces with their ids (then unused vertices); returns how many.
std::uint64_t remove_degenerate_faces(renderer::mesh& mesh, editable_mesh_topology& topology);

// Keeps only vertices some face uses, in order, with their ids; clears the edges.
void remove_unused_vertices(renderer::mesh& mesh, editable_mesh_topology& topology);

// Appends the degenerate, open-boundary and non-manifold counts (edges by logical id).
void validate_editable_topology(const renderer::mesh& mesh, const editable_mesh_topology& topology,
                                std::vector<std::string>& diagnostics);

}  // namespace velmar::gamedev::engine::assets
