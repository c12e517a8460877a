/*
 * Reduces a mesh by collapsing one edge at a time, taking the lowest quadric cost that passes the
 * guards. The entry point refreshes the logical ids, lets coincident vertices share one, then
 * repeats the single collapse until the face target is met or no edge qualifies. Adjacency is read
 * through logical ids, not vertex indices, so separate vertices at one place act as one point; the
 * sharing step must therefore run before the first collapse. Each collapse rebuilds its tables
 * from the mesh, so no adjacency has to be kept in step between rounds.
 */
#include "engine/meshes/topology_lod.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/meshes/collapse_orientation.h"
#include "engine/meshes/component_ids.h"
#include "engine/meshes/lod_quadric.h"
#include "engine/meshes/topology_cleanup.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

namespace {

constexpr const char* k_selection_needs_targets = "Selected-fragment LOD requires stable selected face targets.";
constexpr const char* k_stopped_early =
    "LOD stopped before the target to preserve manifold topology, protected boundaries, or material seams.";

// Fraction of the starting faces to keep. The clamp keeps the table index in range for a level
// outside 0..4.
float level_ratio(int level) {
    constexpr float ratios[5] = {1.0f, 0.75f, 0.5f, 0.3f, 0.15f};
    return ratios[std::clamp(level, 0, 4)];
}

// The limit is the shorter of the two arrays, because a corner is used to index both positions and
// logical ids.
bool face_usable(const renderer::mesh& mesh, const editable_mesh_topology& topology, const renderer::triangle& t) {
    const std::size_t limit = std::min(mesh.vertices.size(), topology.logical_ids.size());
    return t.indices[0] < limit && t.indices[1] < limit && t.indices[2] < limit;
}

// One possible collapse: the points a and b (a is the smaller id) merge at position, and the
// merged point keeps id a.
struct candidate {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    core::vec3 position{};
    double cost = 0.0;
    std::uint32_t order = 0;  // generation order
};

// Cheaper first, equal costs in generation order; NaN costs last, so hostile
// positions still give a total order.
bool before(const candidate& l, const candidate& r) {
    const bool ln = std::isnan(l.cost), rn = std::isnan(r.cost);
    if (ln != rn) return rn;
    if (!ln && l.cost != r.cost) return l.cost < r.cost;
    return l.order < r.order;
}

// One face's use of an edge, with logical ids ordered lo to hi so that both neighbouring faces
// produce the same key whatever their winding.
struct side {
    std::uint64_t lo, hi;
    std::uint32_t face;
};

// Per logical point, in first-seen order (faces, then corners).
struct point_tables {
    std::unordered_map<std::uint64_t, std::uint32_t> index;
    std::vector<core::vec3> position;
    std::vector<quadric> quadrics;
    std::vector<std::vector<std::uint16_t>> slots;
    std::vector<std::vector<std::uint64_t>> neighbours;
    std::vector<std::vector<std::uint32_t>> faces;

    // Returns the dense index for a logical id. The new index is the size before the push, so all
    // five vectors must grow together here. The first position seen for an id is the one kept;
    // later corners that differ within the sharing tolerance do not change it.
    std::uint32_t at(std::uint64_t id, const core::vec3& p) {
        const auto [it, fresh] = index.try_emplace(id, static_cast<std::uint32_t>(position.size()));
        if (fresh) {
            position.push_back(p);
            quadrics.push_back(quadric{});
            slots.emplace_back();
            neighbours.emplace_back();
            faces.emplace_back();
        }
        return it->second;
    }
};

// Sorted, duplicate-free lists are what set_intersection needs, and they let size() count distinct
// values.
template <typename T>
void sort_unique(std::vector<T>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// A face without an id counts as not selected, so incomplete topology blocks a collapse instead of
// letting it spread outside the selection.
bool all_targets(const renderer::mesh& mesh, const editable_mesh_topology& topology,
                 const std::unordered_set<std::uint64_t>& targets, const std::vector<std::uint32_t>& faces) {
    for (std::uint32_t f : faces) {
        if (f >= topology.face_ids.size() || f >= mesh.triangles.size()) return false;
        if (targets.count(topology.face_ids[f]) == 0) return false;
    }
    return true;
}

}  // namespace

void share_coincident_positions(const renderer::mesh& mesh, editable_mesh_topology& topology) {
    const std::size_t n = mesh.vertices.size();
    if (n == 0 || topology.logical_ids.size() != n) return;
    core::vec3 lo = mesh.vertices[0].position, hi = lo;
    for (const renderer::vertex_pcu& v : mesh.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    // The tolerance follows the box diagonal: a diagonal of 10 gives 1e-4, while anything under
    // 0.1 falls back to 1e-6.
    const float tol = std::max(1e-6f, 1e-5f * core::length(hi - lo));
    for (std::size_t i = 1; i < n; ++i) {
        const core::vec3& p = mesh.vertices[i].position;
        for (std::size_t j = 0; j < i; ++j) {
            if (core::length(mesh.vertices[j].position - p) <= tol) {
                topology.logical_ids[i] = topology.logical_ids[j];
                break;
            }
        }
    }
    topology.edges.clear();
}

// Sorting brings equal sides together, and the length of each run is the number of faces on that
// side. Two triangles sharing one side give four open sides and no non-manifold one; a third
// triangle on the shared side makes it six open and one non-manifold.
edge_counts count_open_and_nonmanifold_edges(const renderer::mesh& mesh, const editable_mesh_topology& topology) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> sides;
    sides.reserve(mesh.triangles.size() * 3);
    for (const renderer::triangle& t : mesh.triangles) {
        if (!face_usable(mesh, topology, t)) continue;
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t p = topology.logical_ids[t.indices[k]];
            const std::uint64_t q = topology.logical_ids[t.indices[(k + 1) % 3]];
            sides.emplace_back(std::min(p, q), std::max(p, q));
        }
    }
    std::sort(sides.begin(), sides.end());
    edge_counts counts;
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t j = i;
        while (j < sides.size() && sides[j] == sides[i]) ++j;
        if (j - i == 1) ++counts.open;
        if (j - i > 2) ++counts.non_manifold;
        i = j;
    }
    return counts;
}

// Collects edges and their faces, filters them, prices several positions for each survivor, then
// tries candidates on copies from cheapest up. The mesh and topology are replaced only on success,
// so a false return leaves both as they were.
bool collapse_best_edge(renderer::mesh& mesh, editable_mesh_topology& topology,
                        const std::unordered_set<std::uint64_t>& targets) {
    point_tables pts;
    std::vector<side> sides;
    sides.reserve(mesh.triangles.size() * 3);
    for (std::uint32_t f = 0; f < mesh.triangles.size(); ++f) {
        const renderer::triangle& t = mesh.triangles[f];
        if (!face_usable(mesh, topology, t)) continue;
        const core::vec3 p[3] = {mesh.vertices[t.indices[0]].position, mesh.vertices[t.indices[1]].position,
                                 mesh.vertices[t.indices[2]].position};
        const quadric q = plane_quadric(p[0], p[1], p[2]);
        const std::uint64_t id[3] = {topology.logical_ids[t.indices[0]], topology.logical_ids[t.indices[1]],
                                     topology.logical_ids[t.indices[2]]};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t i = pts.at(id[k], p[k]);
            // Each corner point gathers the plane of every usable face around it, so its cost
            // measures how far a new position strays from those planes.
            add_quadric(pts.quadrics[i], q);
            pts.slots[i].push_back(t.material_slot);
            pts.neighbours[i].push_back(id[(k + 1) % 3]);
            pts.neighbours[i].push_back(id[(k + 2) % 3]);
            // The corners of one face are handled in a row, so checking the last entry is enough
            // to avoid listing a face twice when two of its corners share a point.
            if (pts.faces[i].empty() || pts.faces[i].back() != f) pts.faces[i].push_back(f);
            const std::uint64_t next = id[(k + 1) % 3];
            sides.push_back({std::min(id[k], next), std::max(id[k], next), f});
        }
    }
    for (auto& s : pts.slots) sort_unique(s);
    for (auto& n : pts.neighbours) sort_unique(n);
    // The stable sort leaves the faces of a side in ascending order, which makes f0 and f1 below
    // repeatable.
    std::stable_sort(sides.begin(), sides.end(),
                     [](const side& l, const side& r) { return l.lo < r.lo || (l.lo == r.lo && l.hi < r.hi); });

    // Points on an open boundary (a side with one face). The border of an open mesh is kept: such a
    // point never moves, and two of them are never merged.
    std::vector<char> border(pts.position.size(), 0);
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t j = i;
        while (j < sides.size() && sides[j].lo == sides[i].lo && sides[j].hi == sides[i].hi) ++j;
        // A side whose two ends share a logical id has no length as an edge, so it does not mark a
        // border.
        if (j - i == 1 && sides[i].lo != sides[i].hi) {
            border[pts.index.at(sides[i].lo)] = 1;
            border[pts.index.at(sides[i].hi)] = 1;
        }
        i = j;
    }

    std::vector<candidate> candidates;
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t j = i;
        while (j < sides.size() && sides[j].lo == sides[i].lo && sides[j].hi == sides[i].hi) ++j;
        const std::uint64_t a = sides[i].lo, b = sides[i].hi;
        const std::size_t count = j - i;
        const std::uint32_t f0 = sides[i].face, f1 = count == 2 ? sides[i + 1].face : 0;
        i = j;
        // Sides with one face are boundary and sides with three or more are non-manifold; neither
        // is collapsed. This also means f1 is used only when it was really read.
        if (a == b || count != 2) continue;
        const std::uint32_t ia = pts.index.at(a), ib = pts.index.at(b);
        // An inner edge can still join two border points, such as a diagonal across a strip.
        // Merging its ends would pinch the outline.
        if (border[ia] && border[ib]) continue;
        if (!targets.empty()) {
            // Moving an end reshapes all the faces around it, so checking just the two faces on
            // the edge would let unselected neighbours change.
            if (!all_targets(mesh, topology, targets, {f0, f1}) || !all_targets(mesh, topology, targets, pts.faces[ia]) ||
                !all_targets(mesh, topology, targets, pts.faces[ib]))
                continue;
        }
        if (mesh.triangles[f0].material_slot != mesh.triangles[f1].material_slot) continue;
        // A point touched by two material slots lies on a seam. Even if this edge's own faces
        // match, moving the point would shift the seam.
        if (pts.slots[ia].size() >= 2 || pts.slots[ib].size() >= 2) continue;
        // Link condition: the points joined to both ends are exactly the two faces' third corners.
        std::vector<std::uint64_t> third;
        for (std::uint32_t f : {f0, f1})
            for (std::uint32_t v : mesh.triangles[f].indices) {
                const std::uint64_t id = topology.logical_ids[v];
                if (id != a && id != b) third.push_back(id);
            }
        sort_unique(third);
        std::vector<std::uint64_t> shared;
        std::set_intersection(pts.neighbours[ia].begin(), pts.neighbours[ia].end(), pts.neighbours[ib].begin(),
                              pts.neighbours[ib].end(), std::back_inserter(shared));
        // An extra shared neighbour means a loop of three edges with no face on this edge;
        // collapsing would fold two of those edges together.
        if (shared != third) continue;

        // The merged point answers for the planes of both ends; the two faces on the edge are
        // counted from each side.
        quadric q = pts.quadrics[ia];
        add_quadric(q, pts.quadrics[ib]);
        const core::vec3 pa = pts.position[ia], pb = pts.position[ib];
        auto add = [&](const core::vec3& p) {
            candidates.push_back({a, b, p, quadric_cost(q, p), static_cast<std::uint32_t>(candidates.size())});
        };
        // With one end on the border, its own position is the sole candidate, so the outline does
        // not move.
        if (border[ia]) {
            add(pa);
            continue;
        }
        if (border[ib]) {
            add(pb);
            continue;
        }
        // Both ends, the midpoint and, when the solver finds one, the computed position compete.
        // On equal cost the earlier entry wins, so pa comes before the others.
        add(pa);
        add(pb);
        add((pa + pb) * 0.5f);
        const quadric_position best = solve_quadric_position(q);
        if (best.valid) add(best.position);
    }
    // Candidates are taken in the order of a stable sort by cost, from a heap:
    // usually one of the first few is accepted. Orientation is tested only as
    // candidates are reached; filtering first would pick the same one.
    auto later = [](const candidate& l, const candidate& r) { return before(r, l); };
    std::make_heap(candidates.begin(), candidates.end(), later);
    // Neither input changes until a candidate is accepted, so one orientation test and one set of
    // counts serve all the tries.
    const collapse_orientation_test orientation(mesh, topology);
    const edge_counts counts_now = count_open_and_nonmanifold_edges(mesh, topology);
    for (auto end = candidates.end(); end != candidates.begin(); --end) {
        // Moves the cheapest remaining candidate to end - 1; the shrinking end then leaves it
        // outside the heap, so a rejected one is not tried again.
        std::pop_heap(candidates.begin(), end, later);
        const candidate& c = *(end - 1);
        if (!orientation.keeps(c.a, c.b, c.position)) continue;
        renderer::mesh m = mesh;
        editable_mesh_topology t = topology;
        // All vertices carrying either id are moved, not just one per end; otherwise copies of the
        // same point would separate and open a crack.
        for (std::size_t v = 0; v < m.vertices.size() && v < t.logical_ids.size(); ++v) {
            if (t.logical_ids[v] != c.a && t.logical_ids[v] != c.b) continue;
            m.vertices[v].position = c.position;
            m.vertices[v].base_position = c.position;
            t.logical_ids[v] = c.a;
        }
        // The corners keep distinct indices, but a and b now coincide, so the edge's faces have no
        // area and are dropped here.
        remove_degenerate_faces(m, t);
        const edge_counts after = count_open_and_nonmanifold_edges(m, t);
        // Compares with the counts before the collapse instead of zero, so a mesh that already has
        // open sides can still be reduced.
        if (after.open <= counts_now.open && after.non_manifold <= counts_now.non_manifold) {
            mesh = std::move(m);
            topology = std::move(t);
            return true;
        }
    }
    return false;
}

// Level 0 and meshes under six faces return before any id is touched. Otherwise the order is ids,
// sharing, selection, collapses, normals, then validation.
mesh_edit_result apply_topology_lod(renderer::mesh& mesh, editable_mesh_topology* topology,
                                    const mesh_recipe_operator& op, operator_progress progress) {
    mesh_edit_result result;
    if (!op.enabled || op.type != "lod") return result;
    const int level = std::clamp(parameter_int(op.params, "level", 0), 0, 4);
    if (level == 0 || mesh.triangles.size() < 6) return result;

    editable_mesh_topology scratch;
    // Without a caller's topology the work runs on a local one, so the code below needs no null
    // checks for it.
    editable_mesh_topology& topo = topology ? *topology : scratch;
    refresh_topology_ids(mesh, topo);
    share_coincident_positions(mesh, topo);

    std::unordered_set<std::uint64_t> targets;
    if (parameter_string(op.params, "scope", "whole") == "selection") {
        for (std::uint64_t id : parse_sorted_id_list(parameter_string(op.params, "target_ids", ""))) targets.insert(id);
        // An empty target set means no restriction to the collapse step, so an empty selection
        // must stop here or the whole mesh would be reduced.
        if (!topology || targets.empty()) {
            result.diagnostics.emplace_back(k_selection_needs_targets);
            return result;
        }
    }

    const std::size_t start = mesh.triangles.size();
    // Rounds up, then keeps at least four faces: 101 faces at level 2 give 50.5 and a target of
    // 51, while 12 at level 4 give 2, raised to 4.
    const float wanted = std::ceil(static_cast<float>(start) * level_ratio(level));
    const std::size_t target = std::max<std::size_t>(4, static_cast<std::size_t>(wanted));
    const std::size_t span = std::max<std::size_t>(1, start > target ? start - target : 0);
    if (progress) progress(0.0f, "Preparing topology-preserving LOD");
    // A collapse normally removes two faces, so the result can pass the target by one: 10 faces
    // with a target of 5 go 8, 6, 4.
    while (mesh.triangles.size() > target && collapse_best_edge(mesh, topo, targets)) {
        result.changed = true;
        if (progress) {
            const std::size_t done = start > mesh.triangles.size() ? start - mesh.triangles.size() : 0;
            progress(std::clamp(static_cast<float>(done) / static_cast<float>(span), 0.0f, 1.0f),
                     "Reducing mesh topology");
        }
    }
    if (result.changed) mesh.recalculate_normals();
    refresh_topology_ids(mesh, topo);
    validate_editable_topology(mesh, topo, result.diagnostics);
    // Still being above the target means the last collapse attempt found no acceptable edge.
    if (mesh.triangles.size() > target) result.diagnostics.emplace_back(k_stopped_early);
    if (progress) progress(1.0f, "Finalizing LOD mesh");
    return result;
}

}  // namespace velmar::gamedev::engine::assets
