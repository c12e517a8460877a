/*
 * Removes unusable faces and unreferenced vertices while keeping the topology's id lists in step
 * with the mesh by index, and reports remaining defects as text. Face removal ends in vertex
 * compaction, which renumbers the face indices and empties the edge list. Validation changes
 * nothing and shares the degenerate test with the removal, so both agree on which faces count.
 */
#include "engine/meshes/topology_cleanup.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "engine/meshes/component_ids.h"

namespace velmar::gamedev::engine::assets {

bool is_degenerate_face(const renderer::mesh& mesh, const renderer::triangle& face) {
    const std::size_t count = mesh.vertices.size();
    const std::uint32_t a = face.indices[0], b = face.indices[1], c = face.indices[2];
    // Has to come first, since the cross product below reads positions through these indices.
    if (a >= count || b >= count || c >= count) return true;
    if (a == b || b == c || a == c) return true;
    const core::vec3 n = core::cross(mesh.vertices[b].position - mesh.vertices[a].position,
                                     mesh.vertices[c].position - mesh.vertices[a].position);
    // The length is twice the face's area. A right-angled face with legs of 0.001 gives 0.000001
    // and is kept; legs of 0.00001 give 0.0000000001 and it is degenerate.
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // NaN lengths fail the comparison: such a face is no usable face either.
    return !(len > 0.00000001f);
}

std::uint64_t remove_degenerate_faces(renderer::mesh& mesh, editable_mesh_topology& topology) {
    std::uint64_t removed = 0;
    // Walks backwards so that an erase shifts only faces already checked. The test before the
    // decrement ends the unsigned count at zero and copes with an empty mesh.
    for (std::size_t i = mesh.triangles.size(); i-- > 0;) {
        if (!is_degenerate_face(mesh, mesh.triangles[i])) continue;
        mesh.triangles.erase(mesh.triangles.begin() + static_cast<std::ptrdiff_t>(i));
        // The id lists may be shorter than the face list, so each is erased from only where it has
        // an entry.
        if (i < topology.face_ids.size()) topology.face_ids.erase(topology.face_ids.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < topology.face_corner_ids.size()) {
            topology.face_corner_ids.erase(topology.face_corner_ids.begin() + static_cast<std::ptrdiff_t>(i));
        }
        ++removed;
    }
    // When no face goes, unreferenced vertices and the edge list are left alone.
    if (removed != 0) remove_unused_vertices(mesh, topology);
    return removed;
}

void remove_unused_vertices(renderer::mesh& mesh, editable_mesh_topology& topology) {
    const std::size_t count = mesh.vertices.size();
    // With four vertices of which number 1 is unused, the map becomes 0, 0, 1, 2 and the face
    // (0,2,3) turns into (0,1,2). The entry of an unused vertex is never read, because no face
    // refers to it.
    std::vector<std::uint32_t> remap(count, 0);
    std::vector<char> used(count, 0);
    for (const renderer::triangle& t : mesh.triangles) {
        for (std::uint32_t v : t.indices) {
            if (v < count) used[v] = 1;
        }
    }
    std::vector<renderer::vertex_pcu> vertices;
    std::vector<std::uint64_t> vertex_ids;
    std::vector<std::uint64_t> logical_ids;
    component_id_source ids(topology);
    for (std::size_t i = 0; i < count; ++i) {
        if (!used[i]) continue;
        remap[i] = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(mesh.vertices[i]);
        // Kept vertices hold on to their ids; only those past the end of a short list get new
        // ones.
        vertex_ids.push_back(i < topology.vertex_ids.size() ? topology.vertex_ids[i] : ids.next());
        logical_ids.push_back(i < topology.logical_ids.size() ? topology.logical_ids[i] : ids.next());
    }
    // A face index past the list stays past it, so every check goes on
    // treating that face as degenerate.
    for (renderer::triangle& t : mesh.triangles) {
        for (std::uint32_t& v : t.indices) v = v < count ? remap[v] : 0xffffffffu;
    }
    mesh.vertices = std::move(vertices);
    topology.vertex_ids = std::move(vertex_ids);
    topology.logical_ids = std::move(logical_ids);
    // Edges are dropped, not renumbered, so a caller that needs them must rebuild them afterwards.
    topology.edges.clear();
}

// Counts how many faces use each edge, keyed by logical ids, so vertices that share a logical id
// count as one point. Faces with logical ids (1,2,3) and (3,2,4) share edge 2-3, and the other
// four edges are reported as open.
void validate_editable_topology(const renderer::mesh& mesh, const editable_mesh_topology& topology,
                                std::vector<std::string>& diagnostics) {
    struct pair_hash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
            return static_cast<std::size_t>(p.first * 0x9e3779b97f4a7c15ull ^ (p.second + 0x632be59bd9b4e019ull));
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t, pair_hash> uses;
    uses.reserve(mesh.triangles.size() * 2);
    std::uint64_t degenerate = 0;
    const std::size_t logical_count = topology.logical_ids.size();
    for (const renderer::triangle& t : mesh.triangles) {
        if (is_degenerate_face(mesh, t)) {
            ++degenerate;
            // A skipped face adds no edge uses, so its neighbours' edges may show up as open.
            continue;
        }
        for (int s = 0; s < 3; ++s) {
            const std::uint32_t i = t.indices[s];
            const std::uint32_t j = t.indices[(s + 1) % 3];
            // Corners without a logical id are passed over; with an empty list only degenerate
            // faces can be reported.
            if (i >= logical_count || j >= logical_count) continue;
            const std::uint64_t a = topology.logical_ids[i];
            const std::uint64_t b = topology.logical_ids[j];
            // Ordering the pair makes both directions of an edge land on the same key.
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    std::uint64_t open = 0;
    std::uint64_t non_manifold = 0;
    for (const auto& [key, n] : uses) {
        if (n == 1) ++open;
        if (n > 2) ++non_manifold;
    }
    if (degenerate != 0) diagnostics.push_back(fmt::format("Mesh contains {} degenerate face(s).", degenerate));
    if (open != 0) diagnostics.push_back(fmt::format("Mesh contains {} open boundary edge(s).", open));
    if (non_manifold != 0) diagnostics.push_back(fmt::format("Mesh contains {} non-manifold edge(s).", non_manifold));
}

}  // namespace velmar::gamedev::engine::assets
