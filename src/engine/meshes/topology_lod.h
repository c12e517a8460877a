#pragma once
// The "lod" recipe operator: quadric edge collapses that never change the
// mesh's kind of surface.

#include <cstdint>
#include <unordered_set>

#include "engine/meshes/mesh_edit.h"
#include "engine/project/editable_mesh.h"
#include "engine/project/object_asset.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

struct edge_counts {
    std::uint64_t open = 0;          // sides of one face
    std::uint64_t non_manifold = 0;  // sides of more than two faces
};

// Reduces the mesh to the fraction its "level" (0..4) asks for, or as far as
// no guard forbids; "scope" "selection" limits it to the faces "target_ids" names.
mesh_edit_result apply_topology_lod(renderer::mesh& mesh, editable_mesh_topology* topology,
                                    const mesh_recipe_operator& op, operator_progress progress);

// One collapse, the cheapest acceptable one; false when none is acceptable.
// With targets, only edges whose faces around both ends are all targets.
bool collapse_best_edge(renderer::mesh& mesh, editable_mesh_topology& topology,
                        const std::unordered_set<std::uint64_t>& targets);

// Vertices within a small fraction of the bounding box of an earlier vertex
// take its logical id; the edge list is emptied.
void share_coincident_positions(const renderer::mesh& mesh, editable_mesh_topology& topology);

// Sides counted by logical ids, smaller first; faces naming a vertex past the
// mesh or its ids are left out.
edge_counts count_open_and_nonmanifold_edges(const renderer::mesh& mesh, const editable_mesh_topology& topology);

}  // namespace velmar::gamedev::engine::assets
