#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine {

// An edge between two vertex ids (not indices); after a refresh vertex_a <= vertex_b.
struct editable_mesh_edge {
    std::uint64_t id = 0;
    std::uint64_t vertex_a = 0;
    std::uint64_t vertex_b = 0;

    friend bool operator==(const editable_mesh_edge&, const editable_mesh_edge&) = default;
};

// Stable ids of an editable mesh's components; 0 means "no id yet". Edit actions
// and selections name components by these ids, so they must survive save and load.
struct editable_mesh_topology {
    std::uint64_t next_component_id = 1;
    std::vector<std::uint64_t> vertex_ids;                    // per vertex
    std::vector<std::uint64_t> logical_ids;                   // per vertex; equal positions share one
    std::vector<std::array<std::uint64_t, 3>> face_corner_ids;  // per triangle
    std::vector<std::uint64_t> face_ids;                      // per triangle
    std::vector<editable_mesh_edge> edges;

    friend bool operator==(const editable_mesh_topology&, const editable_mesh_topology&) = default;
};

// Calls f with every id the topology holds (vertex, logical, face, corner, edge), zeros included.
template <typename F>
void for_each_component_id(const editable_mesh_topology& t, F&& f) {
    for (std::uint64_t id : t.vertex_ids) f(id);
    for (std::uint64_t id : t.logical_ids) f(id);
    for (std::uint64_t id : t.face_ids) f(id);
    for (const auto& corners : t.face_corner_ids) {
        for (std::uint64_t id : corners) f(id);
    }
    for (const editable_mesh_edge& e : t.edges) f(e.id);
}

// Sizes every id list to the mesh, gives every 0 a fresh id, shares logical ids
// between vertices at exactly the same position, rebuilds the edges from the
// triangles (keeping stored edge ids) and leaves the counter past every id.
void refresh_topology_ids(const renderer::mesh& mesh, editable_mesh_topology& topology);

// True when every list matches the mesh, ids are non-zero and unique (vertices
// at one position may share a logical id), edges join existing vertex ids and
// are exactly the sides of the faces, and the counter is not 0.
bool topology_ids_consistent(const renderer::mesh& mesh, const editable_mesh_topology& topology);

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

// After the word "editable_mesh": replaces the mesh and its topology, checks the
// face indices, refreshes bounds and ids.
void read_editable_mesh(tokenizer& tok, renderer::mesh& mesh, editable_mesh_topology& topology);
void write_editable_mesh(std::ostream& out, const renderer::mesh& mesh, const editable_mesh_topology& topology,
                         int level = 2);

// Unsigned decimal as the C++ library's stoull/stoul read it (leading blanks, a
// sign that wraps, stops at the first non-digit) with their error texts; the
// 32-bit form checks the 32-bit range explicitly.
std::uint64_t parse_u64(std::string_view token);
std::uint32_t parse_u32(std::string_view token);

}  // namespace velmar::gamedev::engine::project_format
