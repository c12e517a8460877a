#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/project/editable_mesh.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

using id_list = std::vector<std::uint64_t>;

// The counter's next id; a counter of 0 counts as 1, and one that wraps past
// the largest value skips 0.
std::uint64_t allocate_component_id(editable_mesh_topology& topology);

// Brings every id list in line with the mesh; one function for the file reader and the edits.
using engine::refresh_topology_ids;

// Refreshes the ids when a list does not have one entry per vertex, face or
// corner: the public edit routines may be handed any topology.
void fit_topology(const renderer::mesh& mesh, editable_mesh_topology& topology);

// Comma-separated decimal ids read as strtoull does; pieces without digits or
// out of range are dropped. Ascending, without duplicates.
id_list parse_sorted_id_list(const std::string& text);

// Ascending face indices whose face id is a target; the rest go to unresolved.
id_list resolve_face_targets(const editable_mesh_topology& topology, const id_list& targets, id_list& unresolved);

// Vertex indices named by the component ("object", "vertex", "corner", "edge",
// "face"), widened to every copy of each selected logical vertex. Ascending.
id_list resolve_vertex_targets(const renderer::mesh& mesh, const editable_mesh_topology& topology,
                               const std::string& component, const id_list& targets, id_list& unresolved);

// Allocation for the edit actions. While the counter is sound (past every id
// present) it is allocate_component_id exactly; once it is not (a counter
// wrapped or stuck at the top), ids already present are skipped, so an edit
// never gives two components one id.
class component_id_source {
public:
    explicit component_id_source(editable_mesh_topology& topology) : topology_(topology) {}
    std::uint64_t next();

private:
    void reserve_present();

    editable_mesh_topology& topology_;
    bool checked_ = false;
    bool guarded_ = false;
    std::unordered_set<std::uint64_t> taken_;
};

}  // namespace velmar::gamedev::engine::assets
