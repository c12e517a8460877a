/*
 * Splits chosen faces of a triangle mesh along their longest sides, measures position bounds, and
 * pulls vertices towards a sphere. Subdivision works in passes over a copy of the old triangles:
 * choose the sides to split, check the resulting counts against the edit limits, append the
 * midpoint vertices, then rebuild the faces from three bits telling which sides were split. Sides
 * are matched by logical id, but midpoints are made per pair of vertex indices, so the copies
 * along a seam stay separate yet split together. The passes must agree on those bits, so the old
 * triangles and vertex count stay fixed throughout.
 */
#include "engine/meshes/face_subdivision.h"

#include <cmath>
#include <unordered_map>

#include "engine/meshes/id_pair.h"
#include "engine/meshes/mesh_edit_limits.h"

namespace velmar::gamedev::engine::assets {

namespace {

float distance(const core::vec3& a, const core::vec3& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool indices_inside(const renderer::triangle& t, std::size_t count) {
    return t.indices[0] < count && t.indices[1] < count && t.indices[2] < count;
}

// Averages position and uv, and renormalises the summed normals. The shift rounds colour channels
// down: 255 and 254 give 254. The base fields take the new vertex's own position and normal, not
// an average of the ends' base fields.
renderer::vertex_pcu midpoint_of(const renderer::vertex_pcu& a, const renderer::vertex_pcu& b) {
    renderer::vertex_pcu m;
    m.position = (a.position + b.position) * 0.5f;
    m.normal = core::normalize(a.normal + b.normal);
    m.color.r = static_cast<std::uint8_t>((a.color.r + b.color.r) >> 1);
    m.color.g = static_cast<std::uint8_t>((a.color.g + b.color.g) >> 1);
    m.color.b = static_cast<std::uint8_t>((a.color.b + b.color.b) >> 1);
    m.color.a = static_cast<std::uint8_t>((a.color.a + b.color.a) >> 1);
    m.uv = {(a.uv.u + b.uv.u) * 0.5f, (a.uv.v + b.uv.v) * 0.5f};
    m.base_position = m.position;
    m.base_normal = m.normal;
    return m;
}

// Pieces a face is cut into, by the sum of its side flags.
constexpr int k_pieces[8] = {1, 2, 2, 3, 2, 3, 3, 4};

}  // namespace

bool subdivide_faces_within_limits(renderer::mesh& mesh, editable_mesh_topology& topology,
                                   const std::vector<std::uint64_t>& face_indices, component_id_source& ids,
                                   vertex_index_set& touched) {
    // Runs first because the passes below index logical_ids by vertex, and face_ids and
    // face_corner_ids by face.
    fit_topology(mesh, topology);
    // A copy, since mesh.triangles is replaced at the end while the passes still need the old
    // faces.
    const std::vector<renderer::triangle> faces = mesh.triangles;
    const std::vector<std::uint64_t>& logical = topology.logical_ids;
    // The count before midpoints are appended. side_flags checks against it, so it gives the same
    // answer in the later passes as in the first.
    const std::size_t vertex_count = mesh.vertices.size();

    // The side to split of each listed face: the first longest.
    std::unordered_set<id_pair, id_pair_hash> split;
    std::unordered_set<std::uint64_t> touched_logical;
    for (std::uint64_t f : face_indices) {
        // Indices past the face list and faces with a corner outside the vertex list are skipped,
        // not reported.
        if (f >= faces.size() || !indices_inside(faces[f], vertex_count)) continue;
        const renderer::triangle& t = faces[f];
        float lengths[3];
        for (int s = 0; s < 3; ++s) {
            lengths[s] = distance(mesh.vertices[t.indices[s]].position, mesh.vertices[t.indices[(s + 1) % 3]].position);
        }
        // Strict comparisons keep the earlier side on a tie, so an equilateral face splits side 0.
        // Lengths 3, 4, 5 move the choice from side 0 to 1 and then to 2.
        int longest = 0;
        if (lengths[1] > lengths[longest]) longest = 1;
        if (lengths[2] > lengths[longest]) longest = 2;
        // Two faces of a flat square share the diagonal as their longest side. Listing both adds
        // one entry here, and the square ends up as four triangles.
        split.insert(unordered_pair(logical[t.indices[longest]], logical[t.indices[(longest + 1) % 3]]));
        for (std::uint32_t v : t.indices) touched_logical.insert(logical[v]);
    }

    // Bit s stands for the side from corner s to corner s + 1: 1 is AB, 2 is BC, 4 is CA. An
    // unlisted face also gets bits when a neighbour's split side is its own, and a listed face can
    // get more than the one it chose.
    auto side_flags = [&](const renderer::triangle& t) {
        int flags = 0;
        for (int s = 0; s < 3; ++s) {
            const std::uint32_t a = t.indices[s], b = t.indices[(s + 1) % 3];
            if (a < vertex_count && b < vertex_count && split.count(unordered_pair(logical[a], logical[b])) != 0) {
                flags |= 1 << s;
            }
        }
        return flags;
    };

    // Count before touching anything, so an edit past the limits changes nothing.
    std::unordered_map<id_pair, std::uint32_t, id_pair_hash> midpoint;
    std::size_t new_faces = 0;
    for (const renderer::triangle& t : faces) {
        const int flags = side_flags(t);
        new_faces += static_cast<std::size_t>(k_pieces[flags] - 1);
        for (int s = 0; s < 3; ++s) {
            if (flags & (1 << s)) midpoint.emplace(unordered_pair(t.indices[s], t.indices[(s + 1) % 3]), 0);
        }
    }
    if (!edit_fits(vertex_count + midpoint.size(), faces.size() + new_faces)) return false;
    midpoint.clear();

    // Midpoints: one per pair of vertex indices, one logical id per split side.
    std::unordered_map<id_pair, std::uint64_t, id_pair_hash> side_logical;
    for (const renderer::triangle& t : faces) {
        const int flags = side_flags(t);
        for (int s = 0; s < 3; ++s) {
            if (!(flags & (1 << s))) continue;
            const std::uint32_t a = t.indices[s], b = t.indices[(s + 1) % 3];
            const id_pair key = unordered_pair(a, b);
            if (midpoint.count(key) != 0) continue;
            const id_pair side = unordered_pair(logical[a], logical[b]);
            auto found = side_logical.find(side);
            if (found == side_logical.end()) {
                found = side_logical.emplace(side, ids.next()).first;
                touched_logical.insert(found->second);
            }
            const renderer::vertex_pcu v = midpoint_of(mesh.vertices[a], mesh.vertices[b]);
            // The index is taken before push_back, so it is the slot the new vertex is about to
            // fill. The three pushes below keep the vertices and both id lists the same length.
            midpoint.emplace(key, static_cast<std::uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back(v);
            topology.vertex_ids.push_back(ids.next());
            topology.logical_ids.push_back(found->second);
        }
    }

    // Rebuild every face by its flags.
    const std::vector<std::uint64_t> old_face_ids = topology.face_ids;
    const std::vector<std::array<std::uint64_t, 3>> old_corners = topology.face_corner_ids;
    std::vector<renderer::triangle> rebuilt;
    std::vector<std::uint64_t> rebuilt_ids;
    std::vector<std::array<std::uint64_t, 3>> rebuilt_corners;
    rebuilt.reserve(faces.size() + new_faces);
    rebuilt_ids.reserve(faces.size() + new_faces);
    rebuilt_corners.reserve(faces.size() + new_faces);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const renderer::triangle& t = faces[f];
        const int flags = side_flags(t);
        // A face with no split side keeps its triangle, face id and corner ids as they were.
        if (flags == 0) {
            rebuilt.push_back(t);
            rebuilt_ids.push_back(old_face_ids[f]);
            rebuilt_corners.push_back(old_corners[f]);
            continue;
        }
        const std::uint32_t A = t.indices[0], B = t.indices[1], C = t.indices[2];
        // A set flag means the midpoint pass stored this pair, so at() finds it whichever way
        // round the ends are given.
        auto mid = [&](std::uint32_t a, std::uint32_t b) { return midpoint.at(unordered_pair(a, b)); };
        std::uint32_t pieces[4][3];
        int n = 0;
        auto put = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
            pieces[n][0] = a;
            pieces[n][1] = b;
            pieces[n][2] = c;
            ++n;
        };
        // The pieces keep the winding of A, B, C. With two split sides, the corner between them is
        // cut off and the remaining quad is divided by a diagonal: for flags 3 the corner at B
        // becomes (ab, B, bc), and the quad A, ab, bc, C is cut from ab to C. The default is flags
        // 7, three corner triangles and one in the middle, as 0 was handled above.
        switch (flags) {
            case 1: { const auto ab = mid(A, B); put(A, ab, C); put(ab, B, C); break; }
            case 2: { const auto bc = mid(B, C); put(B, bc, A); put(bc, C, A); break; }
            case 3: { const auto ab = mid(A, B), bc = mid(B, C); put(A, ab, C); put(ab, bc, C); put(ab, B, bc); break; }
            case 4: { const auto ca = mid(C, A); put(C, ca, B); put(ca, A, B); break; }
            case 5: { const auto ab = mid(A, B), ca = mid(C, A); put(C, ca, B); put(ca, ab, B); put(ca, A, ab); break; }
            case 6: { const auto bc = mid(B, C), ca = mid(C, A); put(B, bc, A); put(bc, ca, A); put(bc, C, ca); break; }
            default: {
                const auto ab = mid(A, B), bc = mid(B, C), ca = mid(C, A);
                put(A, ab, ca); put(ab, B, bc); put(ca, bc, C); put(ab, bc, ca);
                break;
            }
        }
        for (int p = 0; p < n; ++p) {
            // Starts from the old face so that its other fields carry over; only the indices
            // change.
            renderer::triangle piece = t;
            for (int c = 0; c < 3; ++c) piece.indices[c] = pieces[p][c];
            rebuilt.push_back(piece);
            // The first piece keeps the face id; every piece gets new corners.
            const std::uint64_t face_id = p == 0 ? old_face_ids[f] : ids.next();
            std::array<std::uint64_t, 3> corners{};
            for (std::uint64_t& c : corners) c = ids.next();
            rebuilt_ids.push_back(face_id);
            rebuilt_corners.push_back(corners);
        }
    }
    mesh.triangles = std::move(rebuilt);
    topology.face_ids = std::move(rebuilt_ids);
    topology.face_corner_ids = std::move(rebuilt_corners);
    // The old edge records may name sides that have just been cut in two, so they are dropped
    // rather than patched.
    topology.edges.clear();

    // Matching by logical id picks up the copies of a listed corner that belong to unlisted faces.
    // The caller's set is replaced only here, after the limit check has passed.
    touched.clear();
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        if (touched_logical.count(topology.logical_ids[i]) != 0) touched.insert(i);
    }
    return true;
}

// Takes ids from a source of its own. A refused edit leaves the set empty, so callers who must
// tell a refusal from an edit that found no usable face need the variant above.
vertex_index_set subdivide_faces(renderer::mesh& mesh, editable_mesh_topology& topology,
                                 const std::vector<std::uint64_t>& face_indices) {
    component_id_source ids(topology);
    vertex_index_set touched;
    subdivide_faces_within_limits(mesh, topology, face_indices, ids, touched);
    return touched;
}

std::array<float, 6> mesh_position_bounds(const renderer::mesh& mesh) {
    if (mesh.vertices.empty()) return {0, 0, 0, 0, 0, 0};
    const core::vec3& first = mesh.vertices.front().position;
    // Seeding both ends with the first vertex avoids sentinel values: a box lying wholly at x = 5
    // to 7 never takes in 0. Slot a holds the minimum of an axis and a + 3 its maximum.
    std::array<float, 6> b{first.x, first.y, first.z, first.x, first.y, first.z};
    for (const renderer::vertex_pcu& v : mesh.vertices) {
        const float p[3] = {v.position.x, v.position.y, v.position.z};
        for (int a = 0; a < 3; ++a) {
            if (p[a] < b[a]) b[a] = p[a];
            if (p[a] > b[a + 3]) b[a + 3] = p[a];
        }
    }
    return b;
}

// The sphere comes from the bounds of the whole mesh, not just the chosen vertices, and is fixed
// before the first one moves, so the set's iteration order does not affect the result. Returns
// true only if some vertex moved by more than 0.000001.
bool spherize_vertices(renderer::mesh& mesh, const vertex_index_set& vertices, float strength) {
    if (mesh.vertices.empty() || vertices.empty()) return false;
    const float f = std::min(std::max(strength, 0.0f), 1.0f);
    const std::array<float, 6> b = mesh_position_bounds(mesh);
    const core::vec3 lo{b[0], b[1], b[2]}, hi{b[3], b[4], b[5]};
    const core::vec3 centre = (lo + hi) * 0.5f;
    const core::vec3 extent = hi - lo;
    // Half the box's diagonal, so the sphere passes through the box's corners. For a box from -1
    // to 1 on each axis it is about 1.732, and a vertex at (1, 0, 0) with strength 0.5 moves to
    // about x = 1.366.
    const float radius = 0.5f * std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
    // The negated comparisons also turn away NaN, which would pass a plain "less or equal" test.
    if (!(radius > 0.000001f) || !(f > 0.0f)) return false;
    bool moved = false;
    for (std::uint64_t index : vertices) {
        if (index >= mesh.vertices.size()) continue;
        renderer::vertex_pcu& v = mesh.vertices[index];
        const core::vec3 d = v.position - centre;
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A vertex at the centre has no direction to be pushed in, and dividing by its length
        // would fail.
        if (!(len > 0.000001f)) continue;
        const core::vec3 target = centre + d * (radius / len);
        const core::vec3 p = target * f + v.position * (1.0f - f);
        if (!moved) {
            const core::vec3 step = p - v.position;
            moved = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z) > 0.000001f;
        }
        v.position = v.base_position = p;
    }
    return moved;
}

}  // namespace velmar::gamedev::engine::assets
