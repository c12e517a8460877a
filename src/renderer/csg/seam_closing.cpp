/*
 * Closes hairline gaps in a mesh by moving vertex positions, leaving the triangle list as it is.
 * close_open_seams groups vertices into points by exact position, finds points on unmatched edges,
 * collapses thin slivers there, finds the open points again, and snaps each onto an earlier one
 * nearby. The new positions are written back at the very end, so the steps before work on point
 * numbers and an unchanged table of positions. seam_tolerance scales the distance to the mesh, and
 * its zero result turns the closing into a no-op.
 */
#include "renderer/csg/seam_closing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace velmar::gamedev::renderer::csg {

namespace {

// A sliver's short edge is merged only when it is at most this many seam tolerances long.
constexpr float k_sliver_edge = 2.0f;

// Holds the coordinates' bit patterns, so equality is exact and agrees with the hash.
struct position_key {
    std::uint32_t x, y, z;
    bool operator==(const position_key&) const = default;
};

struct position_key_hash {
    std::size_t operator()(const position_key& k) const {
        // The 64-bit constant widens the product, so the high bits survive to be folded in below.
        std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

// -0 and 0 are one position.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v); }

}  // namespace

// A bounding box diagonal of 10 gives 0.0005. An empty mesh or a non-finite diagonal gives 0.
float seam_tolerance(const renderer::mesh& m) {
    if (m.vertices.empty()) return 0.0f;
    core::vec3 lo = m.vertices[0].position, hi = lo;
    for (const vertex_pcu& v : m.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    const float diag = core::length(hi - lo);
    return std::isfinite(diag) ? 5e-5f * diag : 0.0f;
}

std::size_t close_open_seams(renderer::mesh& m, float tol) {
    // The negated test turns away NaN as well as zero and negative tolerances.
    if (!(tol > 0.0f)) return 0;
    const std::size_t vcount = m.vertices.size();
    // Points: vertices at exactly one position, numbered in first-seen order.
    std::unordered_map<position_key, std::uint32_t, position_key_hash> ids;
    ids.reserve(vcount);
    std::vector<std::uint32_t> point(vcount);
    std::vector<core::vec3> where;
    for (std::size_t i = 0; i < vcount; ++i) {
        const core::vec3& p = m.vertices[i].position;
        // The candidate number is the current size of where, so a fresh point's number is the
        // index its position gets on the next line.
        const auto [it, fresh] =
            ids.try_emplace(position_key{bits(p.x), bits(p.y), bits(p.z)}, static_cast<std::uint32_t>(where.size()));
        if (fresh) where.push_back(p);
        point[i] = it->second;
    }
    // Ends of edges whose two sides do not cancel.
    std::vector<std::uint8_t> open;
    // Can be run again after point changes, since it rebuilds the flags from scratch. Returns
    // whether an open edge exists.
    auto find_open_ends = [&]() {
        std::unordered_map<std::uint64_t, int> net;
        net.reserve(m.triangles.size() * 3);
        for (const triangle& t : m.triangles) {
            if (t.indices[0] >= vcount || t.indices[1] >= vcount || t.indices[2] >= vcount) continue;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t p = point[t.indices[k]], q = point[t.indices[(k + 1) % 3]];
                if (p == q) continue;
                const std::uint64_t key = (std::uint64_t{std::min(p, q)} << 32) | std::max(p, q);
                // An edge between points 3 and 7 adds 1 when run 3 to 7 and subtracts 1 the other
                // way. A matched pair sums to 0; two triangles running it the same way leave 2 or
                // -2 and count as open.
                net[key] += p < q ? 1 : -1;
            }
        }
        open.assign(where.size(), 0);
        bool any = false;
        for (const auto& [key, count] : net) {
            if (count == 0) continue;
            open[key >> 32] = 1;
            open[key & 0xFFFFFFFFu] = 1;
            any = true;
        }
        return any;
    };
    if (!find_open_ends()) return 0;
    // A triangle thinner than tol reads as two edges on one seam line: its shortest edge is merged
    // into one point (the earlier one) so the sliver vanishes before the seams are matched.
    std::vector<std::uint32_t> root(where.size());
    for (std::uint32_t p = 0; p < where.size(); ++p) root[p] = p;
    auto find = [&root](std::uint32_t p) {
        while (root[p] != p) p = root[p] = root[root[p]];
        return p;
    };
    // Keeps the numbers from before the merge, so the write-back can tell which vertices really
    // change place.
    const std::vector<std::uint32_t> first_point = point;
    for (const triangle& t : m.triangles) {
        if (t.indices[0] >= vcount || t.indices[1] >= vcount || t.indices[2] >= vcount) continue;
        std::uint32_t c[3];
        // Uses current roots, so a merge made by an earlier triangle is seen here.
        for (int k = 0; k < 3; ++k) c[k] = find(point[t.indices[k]]);
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) continue;
        if (!open[c[0]] && !open[c[1]] && !open[c[2]]) continue;
        float len[3], longest = 0.0f;
        int shortest = 0;
        for (int k = 0; k < 3; ++k) {
            len[k] = core::length(where[c[(k + 1) % 3]] - where[c[k]]);
            longest = std::max(longest, len[k]);
            if (len[k] < len[shortest]) shortest = k;
        }
        const float twice_area = core::length(core::cross(where[c[1]] - where[c[0]], where[c[2]] - where[c[0]]));
        // Twice the area over the longest edge is the triangle's height. With tol 0.01, a longest
        // edge of 4 and a doubled area of 0.02, the height is 0.005 and passes; the shortest edge
        // must then be at most 0.02.
        if (!(longest > 0.0f) || !(twice_area <= tol * longest) || !(len[shortest] <= k_sliver_edge * tol)) continue;
        const std::uint32_t p = c[shortest], q = c[(shortest + 1) % 3];
        // Both ends must be open, or a vertex belonging to closed edges alone would be moved.
        if (!open[p] || !open[q]) continue;
        // The smaller number stays the root, which keeps the earlier point's position.
        root[std::max(p, q)] = std::min(p, q);
    }
    for (std::size_t i = 0; i < vcount; ++i) point[i] = find(point[i]);
    // Merging changes which edges cancel, so the flags must be refreshed before matching.
    find_open_ends();
    // Each open end goes onto the first earlier open end within tol that stays put.
    std::vector<std::uint32_t> ends;
    for (std::uint32_t p = 0; p < where.size(); ++p)
        if (open[p]) ends.push_back(p);
    // Sorting by x lets the search around a point stop as soon as the x gap alone exceeds tol.
    std::vector<std::uint32_t> by_x = ends;
    std::sort(by_x.begin(), by_x.end(), [&](std::uint32_t a, std::uint32_t b) {
        return where[a].x < where[b].x || (where[a].x == where[b].x && a < b);
    });
    std::vector<std::uint32_t> target(where.size());
    for (std::uint32_t p = 0; p < where.size(); ++p) target[p] = p;
    std::vector<std::uint32_t> rank(where.size(), 0);
    for (std::uint32_t i = 0; i < by_x.size(); ++i) rank[by_x[i]] = i;
    for (std::uint32_t p : ends) {
        std::uint32_t best = p;
        for (std::uint32_t dir = 0; dir < 2; ++dir) {
            for (std::uint32_t r = rank[p];;) {
                if (dir == 0) {
                    if (r == 0) break;
                    --r;
                } else {
                    if (++r >= by_x.size()) break;
                }
                const std::uint32_t q = by_x[r];
                if (std::fabs(where[q].x - where[p].x) > tol) break;
                // Ends are handled in rising order, so an earlier q is already settled, and
                // requiring it to be its own target prevents chains. For points 1, 2, 3 spaced 0.8
                // tol apart in a line, 2 goes to 1, but 3 stays because 2 has moved and 1 is too
                // far.
                if (q < best && target[q] == q && core::length(where[q] - where[p]) <= tol) best = q;
            }
        }
        target[p] = best;
    }
    std::size_t moved = 0;
    // Counts points displaced by the sliver merge as well as by the snapping.
    for (std::uint32_t p = 0; p < where.size(); ++p)
        if (target[find(p)] != p) ++moved;
    if (moved == 0) return 0;
    for (std::size_t i = 0; i < vcount; ++i) {
        const std::uint32_t to = target[point[i]];
        if (to == first_point[i]) continue;
        m.vertices[i].position = where[to];
        m.vertices[i].base_position = where[to];
    }
    return moved;
}

}  // namespace velmar::gamedev::renderer::csg
