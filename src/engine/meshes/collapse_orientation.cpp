/*
 * Answers one question in two ways. The free function runs the per-face test over the mesh and
 * collects sorted point triples to catch duplicates. The class does the mesh-wide work in its
 * constructor, which builds a map from logical id to faces and a list of blockers; a query then
 * rejects on a blocker away from both points and runs the same per-face test around a and b alone.
 * The class keeps references, so the mesh and topology must outlive it. Queries index without
 * range checks because only faces that passed face_usable enter its lists.
 */
#include "engine/meshes/collapse_orientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace velmar::gamedev::engine::assets {

namespace {

using triple = std::array<std::uint64_t, 3>;

// Unnormalised face normal, as the plane quadric forms it.
core::vec3 face_cross(const core::vec3& p0, const core::vec3& p1, const core::vec3& p2) {
    const core::vec3 e1 = p1 - p0;
    const core::vec3 e2 = p2 - p0;
    return {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
}

float norm(const core::vec3& n) { return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z); }

bool face_usable(const renderer::mesh& mesh, const editable_mesh_topology& topology, const renderer::triangle& t) {
    // A corner index reads both the positions and the logical ids, so the shorter list sets the
    // limit. This must pass before ids_of is called.
    const std::size_t limit = std::min(mesh.vertices.size(), topology.logical_ids.size());
    return t.indices[0] < limit && t.indices[1] < limit && t.indices[2] < limit;
}

triple ids_of(const editable_mesh_topology& topology, const renderer::triangle& t) {
    return {topology.logical_ids[t.indices[0]], topology.logical_ids[t.indices[1]],
            topology.logical_ids[t.indices[2]]};
}

bool has_repeat(const triple& ids) { return ids[0] == ids[1] || ids[1] == ids[2] || ids[0] == ids[2]; }

// Makes a key that ignores corner order: (7, 2, 5) and its mirror (5, 2, 7) both give (2, 5, 7),
// so faces wound opposite ways still count as duplicates.
triple sorted(triple ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The per-face part of the test: false when the face refuses the collapse.
// `vanished` tells the caller the face is gone and takes no part in the
// duplicate check; `after` receives its new points, sorted.
bool face_passes(const renderer::mesh& mesh, const editable_mesh_topology& topology, const renderer::triangle& t,
                 std::uint64_t a, std::uint64_t b, const core::vec3& position, bool& vanished, triple& after) {
    const triple before = ids_of(topology, t);
    triple ids = before;
    // With a = 4 and b = 9, the face (4, 9, 2) becomes (4, 4, 2) and vanishes, while (9, 2, 3)
    // becomes (4, 2, 3) and is tested. A face that repeated an id beforehand counts as vanished
    // too.
    for (std::uint64_t& id : ids)
        if (id == b) id = a;
    vanished = has_repeat(ids);
    if (vanished) return true;
    core::vec3 old_p[3], new_p[3];
    for (int k = 0; k < 3; ++k) {
        old_p[k] = mesh.vertices[t.indices[k]].position;
        new_p[k] = (before[k] == a || before[k] == b) ? position : old_p[k];
    }
    const core::vec3 n_old = face_cross(old_p[0], old_p[1], old_p[2]);
    const core::vec3 n_new = face_cross(new_p[0], new_p[1], new_p[2]);
    // Written as a negated comparison so that a NaN length is refused as well.
    if (!(norm(n_new) > 1e-8f)) return false;
    // Zero is refused too, so a face without area before the collapse fails even if the new
    // position would give it some.
    if (!(core::dot(n_old, n_new) > 0.0f)) return false;
    after = sorted(ids);
    return true;
}

}  // namespace

bool collapse_keeps_orientation(const renderer::mesh& mesh, const editable_mesh_topology& topology,
                                std::uint64_t a, std::uint64_t b, const core::vec3& position) {
    std::set<triple> seen;
    for (const renderer::triangle& t : mesh.triangles) {
        if (!face_usable(mesh, topology, t)) continue;
        bool vanished = false;
        triple after{};
        if (!face_passes(mesh, topology, t, a, b, position, vanished, after)) return false;
        if (vanished) continue;
        if (!seen.insert(after).second) return false;
    }
    return true;
}

collapse_orientation_test::collapse_orientation_test(const renderer::mesh& mesh,
                                                     const editable_mesh_topology& topology)
    : mesh_(mesh), topology_(topology), usable_(mesh.triangles.size(), 0) {
    std::map<triple, std::vector<std::uint32_t>> by_points;
    for (std::uint32_t f = 0; f < mesh.triangles.size(); ++f) {
        const renderer::triangle& t = mesh.triangles[f];
        if (!face_usable(mesh, topology, t)) continue;
        usable_[f] = 1;
        const triple ids = ids_of(topology, t);
        for (int k = 0; k < 3; ++k) {
            std::vector<std::uint32_t>& list = faces_at_[ids[k]];
            // Faces come in ascending order, so looking at the last entry is enough to list a face
            // once when two of its corners share a logical id.
            if (list.empty() || list.back() != f) list.push_back(f);
        }
        if (has_repeat(ids)) continue;  // vanishes or stays degenerate-by-id: never checked
        const core::vec3 n = face_cross(mesh.vertices[t.indices[0]].position, mesh.vertices[t.indices[1]].position,
                                        mesh.vertices[t.indices[2]].position);
        // The normal is tested against itself because that is what face_passes would compute for a
        // face whose points stay put.
        if (!(norm(n) > 1e-8f) || !(core::dot(n, n) > 0.0f)) blockers_.push_back(f);
        by_points[sorted(ids)].push_back(f);
    }
    for (const auto& [points, faces] : by_points)
        if (faces.size() > 1) blockers_.insert(blockers_.end(), faces.begin(), faces.end());
}

bool collapse_orientation_test::touches(std::uint32_t face, std::uint64_t a, std::uint64_t b) const {
    const triple ids = ids_of(topology_, mesh_.triangles[face]);
    for (std::uint64_t id : ids)
        if (id == a || id == b) return true;
    return false;
}

bool collapse_orientation_test::keeps(std::uint64_t a, std::uint64_t b, const core::vec3& position) const {
    // Faces away from the collapse keep their points; they fail only as blockers.
    for (std::uint32_t f : blockers_)
        if (!touches(f, a, b)) return false;
    // Faces around a or b: the full test. Their new points all include a, so they
    // can only duplicate each other, never a face away from the collapse.
    std::vector<triple> seen;
    // Both walks share seen, which catches a face around a and one around b becoming equal: with a
    // = 1 and b = 2, (1, 3, 4) and (2, 4, 3) both end as (1, 3, 4).
    auto visit = [&](std::uint64_t id, bool skip_both) {
        const auto it = faces_at_.find(id);
        if (it == faces_at_.end()) return true;
        for (std::uint32_t f : it->second) {
            if (skip_both && touches(f, a, a)) continue;  // met already among a's faces
            bool vanished = false;
            triple after{};
            if (!face_passes(mesh_, topology_, mesh_.triangles[f], a, b, position, vanished, after)) return false;
            if (vanished) continue;
            if (std::find(seen.begin(), seen.end(), after) != seen.end()) return false;
            seen.push_back(after);
        }
        return true;
    };
    if (!visit(a, false)) return false;
    // When a equals b, the second walk would skip each face as already met.
    return a == b || visit(b, true);
}

}  // namespace velmar::gamedev::engine::assets
