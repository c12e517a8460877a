/*
 * Bevels a mesh in two ways: rounding the whole object onto a rounded box, or cutting selected
 * edges back and filling the gap with new faces. Both work on the mesh, topology and id source
 * held by the edit context and set its changed flag when they alter something. The edge path keeps
 * parallel lists in step: a new vertex also gets a vertex id and a logical id, and a new triangle
 * also gets a face id and corner ids. Faces that are re-cut take their winding from the triangle
 * they replace.
 */
#include "engine/meshes/bevel.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/meshes/mesh_edit_limits.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

namespace {

float vector_length(const core::vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Checked before a triangle's indices are used to read vertices or logical ids, so a triangle with
// an index out of range is passed over instead of read.
bool inside(const renderer::triangle& t, std::size_t count) {
    return t.indices[0] < count && t.indices[1] < count && t.indices[2] < count;
}

std::array<std::uint64_t, 3> new_corner_ids(edit_context& ctx) {
    std::array<std::uint64_t, 3> corners{};
    for (std::uint64_t& c : corners) c = ctx.ids.next();
    return corners;
}

// Appends a copy of `from` moved the fraction t towards `towards`: vertex id, then a new logical id.
std::uint32_t append_cut_vertex(edit_context& ctx, std::uint32_t from, std::uint32_t towards, float t) {
    // Taken by value, because push_back may move the vertex storage. Everything except the
    // position is copied from `from` and not blended towards the other end.
    renderer::vertex_pcu v = ctx.mesh.vertices[from];
    const core::vec3 p = ctx.mesh.vertices[towards].position * t + ctx.mesh.vertices[from].position * (1.0f - t);
    v.position = v.base_position = p;
    ctx.mesh.vertices.push_back(v);
    ctx.topology.vertex_ids.push_back(ctx.ids.next());
    ctx.topology.logical_ids.push_back(ctx.ids.next());
    return static_cast<std::uint32_t>(ctx.mesh.vertices.size() - 1);
}

float cut_fraction(const renderer::mesh& mesh, std::uint32_t from, std::uint32_t towards, float width) {
    const float side = vector_length(mesh.vertices[towards].position - mesh.vertices[from].position);
    // The width becomes a share of the side: width 0.05 on a side of length 2 gives 0.025. The
    // floor avoids dividing by zero, and the cap of 0.45 stops the cut short of the middle, so
    // width 0.6 on a side of length 1 gives 0.45.
    const float t = width / std::max(side, 0.000001f);
    return t < 0.45f ? t : 0.45f;  // a NaN side cuts the most
}

// The first corner vertex that is neither a nor b; -1 when there is none.
std::int64_t first_corner_besides(const renderer::triangle& t, std::int64_t a, std::int64_t b) {
    for (std::uint32_t v : t.indices) {
        if (v != a && v != b) return v;
    }
    return -1;
}

// A face on the edge being cut, by its position in the triangle list. va and vb are this face's
// own vertices at the two ends of the edge, and vc is its remaining corner.
struct adjacent_face {
    std::size_t face;
    std::uint32_t va, vb, vc;
};

}  // namespace

// Starts from a copy of the reference so its other per-face values carry over, then compares the
// two unnormalised normals. If an index is out of range, the corners are returned in the order
// given.
renderer::triangle make_oriented_face(const renderer::mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                      const renderer::triangle& reference) {
    renderer::triangle t = reference;
    t.indices[0] = a;
    t.indices[1] = b;
    t.indices[2] = c;
    const std::size_t count = mesh.vertices.size();
    if (!inside(t, count) || !inside(reference, count)) return t;
    const auto cross_of = [&mesh](std::uint32_t p0, std::uint32_t p1, std::uint32_t p2) {
        const core::vec3& q = mesh.vertices[p0].position;
        return core::cross(mesh.vertices[p1].position - q, mesh.vertices[p2].position - q);
    };
    const core::vec3 own = cross_of(a, b, c);
    const core::vec3 ref = cross_of(reference.indices[0], reference.indices[1], reference.indices[2]);
    // A negative dot product means the faces look opposite ways: normals (0, 0, 1) and (0, 0, -1)
    // give -1, and swapping two corners turns the new face round. A zero product, as from a face
    // without area, keeps the given order.
    if (core::dot(own, ref) < 0.0f) std::swap(t.indices[1], t.indices[2]);
    return t;
}

// Each vertex is split into its nearest point on an inner box, shrunk by r on every side, and the
// rest, which is rescaled to length r. With half extents 1 and r 0.25, the corner (1, 1, 1) clamps
// to 0.75 per axis, the rest of 0.25 per axis has length 0.433, and the result is about 0.894 per
// axis. A face centre at (1, 0, 0) stays where it is.
bool round_box_vertices(renderer::mesh& mesh, const vertex_index_set& vertices, float radius) {
    if (mesh.vertices.empty() || vertices.empty()) return false;
    const std::array<float, 6> b = mesh_position_bounds(mesh);
    const float h[3] = {(b[3] - b[0]) * 0.5f, (b[4] - b[1]) * 0.5f, (b[5] - b[2]) * 0.5f};
    const float centre[3] = {(b[3] + b[0]) * 0.5f, (b[4] + b[1]) * 0.5f, (b[5] + b[2]) * 0.5f};
    float limit = 0.95f * std::min({h[0], h[1], h[2]});
    // Written as a negated comparison so that NaN also becomes 0. A flat mesh has a zero half
    // extent, so its radius ends at 0 and the function returns false without moving anything.
    if (!(limit > 0.0f)) limit = 0.0f;
    float r = radius > limit ? limit : radius;
    if (!(r > 0.0f)) r = 0.0f;
    if (r <= 0.000001f) return false;
    bool moved = false;
    for (std::uint64_t index : vertices) {
        if (index >= mesh.vertices.size()) continue;
        renderer::vertex_pcu& v = mesh.vertices[index];
        const float p[3] = {v.position.x, v.position.y, v.position.z};
        float q[3], e[3];
        for (int a = 0; a < 3; ++a) {
            const float d = p[a] - centre[a];
            // Stays positive because r is at most 0.95 of the smallest half extent. std::clamp
            // needs its lower bound not to exceed its upper one.
            const float reach = h[a] - r;
            q[a] = std::clamp(d, -reach, reach);
            e[a] = d - q[a];
        }
        const float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        // A vertex within the inner box has nothing left over and so no direction to be pushed in;
        // it keeps its position.
        if (!(len > 0.000001f)) continue;
        const float s = r / len;
        const core::vec3 np{centre[0] + q[0] + e[0] * s, centre[1] + q[1] + e[1] * s, centre[2] + q[2] + e[2] * s};
        if (!moved) moved = vector_length(np - v.position) > 0.000001f;
        v.position = v.base_position = np;
    }
    return moved;
}

float bevel_width(const mesh_recipe_operator& action) {
    const float w = parameter_float(action.params, "width", 0.05f);
    // A NaN width fails the comparison and becomes 0.0001 as well.
    return w >= 0.0001f ? w : 0.0001f;
}

// Subdividing comes first because rounding only moves existing vertices: a plain box has just its
// corners, and pulling those in would not give round edges.
void run_object_bevel(edit_context& ctx, float width) {
    if (!ctx.mesh.triangles.empty()) {
        std::vector<std::uint64_t> all(ctx.mesh.triangles.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        vertex_index_set touched;
        // If the subdivision would break the limits, the function returns before the rounding, so
        // `changed` is not set here.
        if (!subdivide_faces_within_limits(ctx.mesh, ctx.topology, all, ctx.ids, touched)) {
            ctx.fits("edit_bevel", k_max_edit_vertices + 1, 0);
            return;
        }
    }
    // Collected after the subdivision so that the vertices it added are rounded too.
    vertex_index_set every;
    every.reserve(ctx.mesh.vertices.size());
    for (std::size_t i = 0; i < ctx.mesh.vertices.size(); ++i) every.insert(i);
    if (round_box_vertices(ctx.mesh, every, width)) ctx.result.changed = true;
}

// Handles one edge at a time: find its two faces, cut both back from the edge, split the
// neighbours along the cut sides, then fill the gap. Each edge sees the mesh as the previous ones
// left it.
void run_edge_chamfer(edit_context& ctx, const id_list& targets, float width, id_list& unresolved) {
    renderer::mesh& mesh = ctx.mesh;
    editable_mesh_topology& top = ctx.topology;
    const std::unordered_set<std::uint64_t> wanted(targets.begin(), targets.end());
    std::unordered_set<std::uint64_t> found;
    // Copies, not references, because top.edges is emptied after the first chamfer while this loop
    // still has edges to do. They follow the order of the topology, not of `targets`.
    std::vector<editable_mesh_edge> edges;
    for (const editable_mesh_edge& e : top.edges) {
        if (wanted.count(e.id) == 0) continue;
        edges.push_back(e);
        found.insert(e.id);
    }
    for (std::uint64_t id : targets) {
        // An id that is repeated in `targets` and names no edge is reported once per repeat.
        if (found.count(id) == 0) unresolved.push_back(id);
    }

    // Logical ids of the ends already chamfered. Of two chosen edges that meet at a point, the
    // first one is cut and the second is skipped with a diagnostic.
    std::unordered_set<std::uint64_t> used;
    for (const editable_mesh_edge& e : edges) {
        const auto first_with = [&](std::uint64_t vertex_id) -> std::int64_t {
            const auto it = std::find(top.vertex_ids.begin(), top.vertex_ids.end(), vertex_id);
            return it == top.vertex_ids.end() ? -1 : it - top.vertex_ids.begin();
        };
        const std::int64_t ia = first_with(e.vertex_a), ib = first_with(e.vertex_b);
        if (ia < 0 || ib < 0) continue;
        // Ends are compared by logical id from here on, so faces that use different vertices for
        // the same point still count as sharing the edge.
        const std::uint64_t pa = top.logical_ids[static_cast<std::size_t>(ia)];
        const std::uint64_t pb = top.logical_ids[static_cast<std::size_t>(ib)];
        if (used.count(pa) != 0 || used.count(pb) != 0) {
            ctx.result.diagnostics.push_back(
                "Bevel skipped a connected edge; bevel non-adjacent edges in separate actions.");
            continue;
        }

        const std::size_t vertex_count = mesh.vertices.size();
        const auto logical_of = [&](std::uint32_t v) { return top.logical_ids[v]; };
        std::vector<adjacent_face> adjacent;
        for (std::size_t f = 0; f < mesh.triangles.size(); ++f) {
            const renderer::triangle& t = mesh.triangles[f];
            if (!inside(t, vertex_count)) continue;
            std::int64_t va = -1, vb = -1;
            for (std::uint32_t v : t.indices) {
                if (logical_of(v) == pa) va = v;
                if (logical_of(v) == pb) vb = v;
            }
            if (va < 0 || vb < 0) continue;
            const std::int64_t vc = first_corner_besides(t, va, vb);
            // A face whose corners are only the edge's ends has no side to cut back.
            if (vc < 0) continue;
            adjacent.push_back({f, static_cast<std::uint32_t>(va), static_cast<std::uint32_t>(vb),
                                static_cast<std::uint32_t>(vc)});
        }
        // A border edge has one face and a branching edge three or more; neither gives the two
        // sides to cut between. Only this edge is skipped.
        if (adjacent.size() != 2) {
            ctx.result.diagnostics.push_back("Bevel requires an edge shared by exactly two faces.");
            continue;
        }
        // Two faces with two cuts each need 4 vertices. Each cut can split one neighbour, adding
        // up to 4 triangles, and the fill adds 4 more, which makes 8. When this does not fit, the
        // remaining edges are left, but earlier chamfers stay.
        if (!ctx.fits("edit_bevel", 4, 8)) break;

        // The count before this edge adds triangles, so the neighbour search below does not visit
        // the ones it appends.
        const std::size_t f0 = mesh.triangles.size();
        std::uint32_t A[2], B[2];
        for (int i = 0; i < 2; ++i) {
            const adjacent_face& a = adjacent[i];
            const float ta = cut_fraction(mesh, a.va, a.vc, width);
            const float tb = cut_fraction(mesh, a.vb, a.vc, width);
            A[i] = append_cut_vertex(ctx, a.va, a.vc, ta);
            B[i] = append_cut_vertex(ctx, a.vb, a.vc, tb);
        }
        for (int i = 0; i < 2; ++i) {
            const adjacent_face& a = adjacent[i];
            const renderer::triangle before = mesh.triangles[a.face];
            // The face shrinks to its far corner and the two cut points, which leaves a gap along
            // the old edge.
            mesh.triangles[a.face] = make_oriented_face(mesh, A[i], B[i], a.vc, before);
            top.face_corner_ids[a.face] = new_corner_ids(ctx);
            const std::uint32_t cut[2][2] = {{A[i], a.va}, {B[i], a.vb}};
            for (const auto& side : cut) {
                // n is the cut point and o the old corner it moved away from. The face across the
                // side from o to vc still spans that whole side, so it is split at n to share the
                // new vertex and leave no crack.
                const std::uint32_t n = side[0], o = side[1];
                const std::uint64_t lo = logical_of(o), lc = logical_of(a.vc);
                for (std::size_t k = 0; k < f0; ++k) {
                    if (k == adjacent[0].face || k == adjacent[1].face) continue;
                    const renderer::triangle& t = mesh.triangles[k];
                    if (!inside(t, mesh.vertices.size())) continue;
                    std::int64_t x = -1, y = -1;
                    for (std::uint32_t v : t.indices) {
                        if (x < 0 && logical_of(v) == lo) x = v;
                        if (y < 0 && logical_of(v) == lc) y = v;
                    }
                    if (x < 0 || y < 0) continue;
                    // The corner opposite the shared side. A face without one cannot be split, and
                    // the search for this side ends there.
                    const std::int64_t z = first_corner_besides(t, x, y);
                    if (z < 0) break;
                    // A copy is needed: slot k is overwritten before its second use, and push_back
                    // may move the triangle storage that t refers to.
                    const renderer::triangle reference = t;
                    const auto X = static_cast<std::uint32_t>(x), Y = static_cast<std::uint32_t>(y),
                               Z = static_cast<std::uint32_t>(z);
                    // The neighbour (X, Y, Z) becomes (X, n, Z) in its old place and (n, Y, Z) at
                    // the end of the list. The first keeps the face id and the second gets a new
                    // one.
                    mesh.triangles[k] = make_oriented_face(mesh, X, n, Z, reference);
                    top.face_corner_ids[k] = new_corner_ids(ctx);
                    mesh.triangles.push_back(make_oriented_face(mesh, n, Y, Z, reference));
                    top.face_ids.push_back(ctx.ids.next());
                    top.face_corner_ids.push_back(new_corner_ids(ctx));
                    break;
                }
            }
        }
        const renderer::triangle values = mesh.triangles[adjacent[0].face];
        // The first two triangles fill the strip between the cut lines A[0]-B[0] and A[1]-B[1].
        // The last two close its ends, at the first face's original vertices.
        const std::uint32_t ends[4][3] = {{A[0], B[0], B[1]},
                                          {A[0], B[1], A[1]},
                                          {adjacent[0].va, A[1], A[0]},
                                          {adjacent[0].vb, B[0], B[1]}};
        for (const auto& corners : ends) {
            renderer::triangle t = values;
            for (int c = 0; c < 3; ++c) t.indices[c] = corners[c];
            mesh.triangles.push_back(t);
            top.face_ids.push_back(ctx.ids.next());
            top.face_corner_ids.push_back(new_corner_ids(ctx));
        }
        used.insert(pa);
        used.insert(pb);
        // The edge list described the faces before the cut, so it is emptied rather than left out
        // of date.
        top.edges.clear();
        ctx.result.changed = true;
    }
}

}  // namespace velmar::gamedev::engine::assets
