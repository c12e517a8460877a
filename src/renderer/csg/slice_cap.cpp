/*
 * Turns the loose segments of a plane cut into triangles that can cap it. build_cap_contours welds
 * the segments into a graph and walks it into closed loops; build_cap_polygons projects the loops
 * to 2D and nests them; bridge_holes joins an outline and its holes into one point sequence; the
 * ear clippers return triangles as indices into such a sequence. The 3D and 2D point lists are
 * kept in step throughout, so an index found in 2D also serves the 3D points. Failure shows as ok
 * left unset, an empty merged polygon, or a triangle list that stops short.
 */
#include "renderer/csg/slice_cap.h"

#include "renderer/csg/classification.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmar::gamedev::renderer::csg {

namespace {

bool near2(const point2& a, const point2& b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

// Total order for sorting values that may come from hostile geometry: NaN last.
bool nan_last_less(float a, float b) {
    // Two NaNs compare as equivalent, which keeps the strict weak ordering the standard sorts rely
    // on; a plain less-than would break it.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Positive when b lies counterclockwise of a.
float cross2(const point2& a, const point2& b) { return a.x * b.y - a.y * b.x; }
point2 sub2(const point2& a, const point2& b) { return {a.x - b.x, a.y - b.y}; }

// An undirected edge between two point indices, smaller first, so a lookup needs one comparison
// per edge.
struct edge {
    std::uint32_t lo, hi;
};

// Welded points and undirected edges, with neighbour lists derived from them. The lists are not
// updated by add_edge or by direct changes to edges, so rebuild must run before adjacency or
// all_zero_or_two is used.
class point_graph {
public:
    explicit point_graph(float tol) : tol_(tol) {}

    // Returns the first stored point within tolerance, so the outcome depends on the order of
    // insertion. Points are not removed, which keeps earlier indices valid.
    std::uint32_t find_or_add(const core::vec3& p) {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (near_all_axes(points[i], p, tol_)) return static_cast<std::uint32_t>(i);
        points.push_back(p);
        return static_cast<std::uint32_t>(points.size() - 1);
    }

    // Dropping duplicates matters: a segment supplied twice would otherwise raise the neighbour
    // count of its ends and spoil the loop test.
    void add_edge(std::uint32_t i, std::uint32_t j) {
        const edge e{std::min(i, j), std::max(i, j)};
        for (const edge& o : edges)
            if (o.lo == e.lo && o.hi == e.hi) return;
        edges.push_back(e);
    }

    void rebuild() {
        adjacency.assign(points.size(), {});
        for (const edge& e : edges) {
            adjacency[e.lo].push_back(e.hi);
            adjacency[e.hi].push_back(e.lo);
        }
    }

    // With no duplicate edges, two neighbours at each used point means the edges form separate
    // closed loops.
    bool all_zero_or_two() const {
        for (const auto& a : adjacency)
            if (!a.empty() && a.size() != 2) return false;
        return true;
    }

    std::vector<core::vec3> points;
    std::vector<edge> edges;
    std::vector<std::vector<std::uint32_t>> adjacency;

private:
    float tol_;
};

// Tries to turn a faulty graph into closed loops by dropping lone edges, joining nearby open ends
// and pruning what still dangles. It expects adjacency to be current and leaves it so. Points with
// more than two neighbours can remain, so the caller has to test again.
void repair(point_graph& g, float tol) {
    // Isolated pieces: both ends free.
    std::vector<edge> kept;
    // Lone edges go first, so no two open ends paired later are already joined by an edge.
    for (const edge& e : g.edges)
        if (!(g.adjacency[e.lo].size() == 1 && g.adjacency[e.hi].size() == 1)) kept.push_back(e);
    g.edges.swap(kept);
    g.rebuild();

    // Close small gaps between open ends, nearest pairs first.
    std::vector<std::uint32_t> open;
    for (std::uint32_t i = 0; i < g.adjacency.size(); ++i)
        if (g.adjacency[i].size() == 1) open.push_back(i);
    double total = 0.0;
    for (const edge& e : g.edges) total += core::length(g.points[e.hi] - g.points[e.lo]);
    const float avg = g.edges.empty() ? 0.0f : static_cast<float>(total / static_cast<double>(g.edges.size()));
    // With an average edge of 0.2 and tol 0.001, gaps of up to 0.3 may be joined.
    const float limit = std::max(1.5f * avg, 4.0f * tol);
    struct candidate {
        std::uint32_t i, j;
        float dist;
    };
    std::vector<candidate> pairs;
    for (std::size_t a = 0; a < open.size(); ++a)
        for (std::size_t b = a + 1; b < open.size(); ++b)
            pairs.push_back({open[a], open[b], core::length(g.points[open[b]] - g.points[open[a]])});
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const candidate& x, const candidate& y) { return nan_last_less(x.dist, y.dist); });
    std::vector<std::uint8_t> used(g.points.size(), 0);
    for (const candidate& c : pairs) {
        // The pairs are sorted with NaN last, so the first one over the limit, or the first NaN,
        // ends the search.
        if (!(c.dist <= limit)) break;
        // An end takes one link at most, which brings it to exactly two neighbours.
        if (used[c.i] || used[c.j]) continue;
        g.add_edge(c.i, c.j);
        used[c.i] = used[c.j] = 1;
    }
    g.rebuild();
    if (g.all_zero_or_two()) return;

    // Prune dangling chains one edge at a time.
    for (;;) {
        std::size_t end = g.adjacency.size();
        for (std::size_t i = 0; i < g.adjacency.size(); ++i)
            if (g.adjacency[i].size() == 1) {
                end = i;
                break;
            }
        if (end == g.adjacency.size()) break;
        // Removing this edge may leave the neighbour with a single link, so the next pass
        // continues along the chain. Each pass removes one edge, so the loop ends.
        const std::uint32_t other = g.adjacency[end][0];
        const edge e{std::min<std::uint32_t>(static_cast<std::uint32_t>(end), other),
                     std::max<std::uint32_t>(static_cast<std::uint32_t>(end), other)};
        g.edges.erase(std::find_if(g.edges.begin(), g.edges.end(),
                                   [&](const edge& o) { return o.lo == e.lo && o.hi == e.hi; }));
        g.rebuild();
    }
}

}  // namespace

// Returns closed loops whose first point is not repeated at the end. ok is set once the whole
// graph has been walked; an input without usable segments succeeds with no contours.
cap_contours build_cap_contours(const std::vector<segment3>& segments, float tol) {
    cap_contours result;
    std::vector<core::vec3> ends;
    ends.reserve(segments.size() * 2);
    for (const segment3& s : segments) {
        ends.push_back(s.start);
        ends.push_back(s.end);
    }
    point_graph g(tol);
    std::vector<float> params;
    for (const segment3& s : segments) {
        const core::vec3 d = s.end - s.start;
        const float dd = core::dot(d, d);
        if (!(dd > tol * tol)) continue;
        // Break the segment wherever another segment's end touches it (T-junctions).
        params.assign({0.0f, 1.0f});
        for (const core::vec3& e : ends) {
            const float t = core::dot(e - s.start, d) / dd;
            // For a segment 10 long with another's end beside it at 4, t is 0.4 and the segment
            // becomes two edges, 0 to 4 and 4 to 10. Without the break, the touching end would
            // find no point there to join.
            if (t > 0.0f && t < 1.0f && core::length(e - (s.start + d * t)) <= tol) params.push_back(t);
        }
        std::sort(params.begin(), params.end(), nan_last_less);
        const float len = std::sqrt(dd);
        std::vector<float> kept;
        for (float t : params)
            if (kept.empty() || (t - kept.back()) * len > tol) kept.push_back(t);
        for (std::size_t k = 1; k < kept.size(); ++k) {
            const std::uint32_t i = g.find_or_add(s.start + d * kept[k - 1]);
            const std::uint32_t j = g.find_or_add(s.start + d * kept[k]);
            // Both ends may weld to one point, and an edge from a point to itself would upset the
            // neighbour counts.
            if (i != j) g.add_edge(i, j);
        }
    }
    g.rebuild();
    if (!g.all_zero_or_two()) {
        repair(g, tol);
        if (!g.all_zero_or_two()) return result;
    }

    std::vector<std::uint8_t> visited(g.edges.size(), 0);
    auto edge_index = [&](std::uint32_t i, std::uint32_t j) {
        const std::uint32_t lo = std::min(i, j), hi = std::max(i, j);
        for (std::size_t k = 0; k < g.edges.size(); ++k)
            if (g.edges[k].lo == lo && g.edges[k].hi == hi) return k;
        return g.edges.size();
    };
    for (std::size_t k = 0; k < g.edges.size(); ++k) {
        if (visited[k]) continue;
        visited[k] = 1;
        const std::uint32_t start = g.edges[k].lo;
        std::vector<core::vec3> contour{g.points[start]};
        std::uint32_t prev = start, cur = g.edges[k].hi;
        while (cur != start) {
            contour.push_back(g.points[cur]);
            const auto& nb = g.adjacency[cur];
            // The point has two different neighbours, so the one that is not prev leads onward.
            const std::uint32_t next = nb[0] != prev ? nb[0] : nb[1];
            const std::size_t ek = edge_index(cur, next);
            // Meeting a missing or already used edge discards the loops gathered so far instead of
            // returning part of a cap.
            if (ek == g.edges.size() || visited[ek]) return cap_contours{};
            visited[ek] = 1;
            prev = cur;
            cur = next;
        }
        if (contour.size() > 2) result.contours.push_back(std::move(contour));
    }
    result.ok = true;
    return result;
}

// Positive for counterclockwise order: a unit square gives 1, or -1 when reversed.
float polygon_signed_area(const std::vector<point2>& pts) {
    float sum = 0.0f;
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const point2& a = pts[i];
        const point2& b = pts[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5f * sum;
}

// Counts edges crossed by a ray towards larger x; an odd count means inside.
bool point_in_polygon(const point2& p, const std::vector<point2>& poly) {
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const point2& pi = poly[i];
        const point2& pj = poly[j];
        // The two y tests differ just when the edge spans the ray, so horizontal edges are passed
        // over and the division cannot be by zero. A corner exactly at the ray's height is counted
        // once where the outline passes through.
        if ((p.y < pi.y) != (p.y < pj.y) && p.x < pi.x + (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y))
            inside = !inside;
    }
    return inside;
}

// Gives each contour its 2D form, its area and its place in the nesting. The parent is the
// smallest polygon of larger area that contains the contour's first point, or -1.
std::vector<cap_polygon> build_cap_polygons(const std::vector<std::vector<core::vec3>>& contours,
                                            const core::vec3& u, const core::vec3& v) {
    std::vector<cap_polygon> polys(contours.size());
    for (std::size_t i = 0; i < contours.size(); ++i) {
        cap_polygon& p = polys[i];
        p.points3 = contours[i];
        for (const core::vec3& q : p.points3) p.points2.push_back({core::dot(q, u), core::dot(q, v)});
        p.area = std::fabs(polygon_signed_area(p.points2));
    }
    for (std::size_t i = 0; i < polys.size(); ++i) {
        if (polys[i].points2.empty()) continue;
        std::int64_t best = -1;
        for (std::size_t k = 0; k < polys.size(); ++k) {
            // Requiring a strictly larger area rules out parent cycles, and contours of equal area
            // do not nest.
            if (k == i || !(polys[k].area > polys[i].area)) continue;
            if (!point_in_polygon(polys[i].points2[0], polys[k].points2)) continue;
            if (best < 0 || polys[k].area < polys[static_cast<std::size_t>(best)].area)
                best = static_cast<std::int64_t>(k);
        }
        polys[i].parent = best;
    }
    for (cap_polygon& p : polys) {
        // Areas strictly grow along parent links, so the walk ends.
        std::uint64_t depth = 0;
        // An outline has depth 0, a hole in it 1, and an island in that hole 2.
        for (std::int64_t k = p.parent; k >= 0; k = polys[static_cast<std::size_t>(k)].parent) ++depth;
        p.depth = depth;
    }
    return polys;
}

// Accepts a bridge from m to q when its midpoint lies in the outline but in no hole, and it
// properly crosses no polygon edge.
bool is_valid_bridge(const point2& m, const point2& q, const std::vector<cap_polygon>& polygons, std::size_t outer,
                     const std::vector<std::size_t>& holes) {
    const point2 mid{(m.x + q.x) * 0.5f, (m.y + q.y) * 0.5f};
    if (!point_in_polygon(mid, polygons[outer].points2)) return false;
    for (std::size_t h : holes)
        if (point_in_polygon(mid, polygons[h].points2)) return false;
    const point2 dir = sub2(q, m);
    // The margin keeps edges that merely touch the bridge or run along it from counting as
    // crossings.
    auto opposite = [](float x, float y) { return (x > 1e-6f && y < -1e-6f) || (x < -1e-6f && y > 1e-6f); };
    for (const cap_polygon& poly : polygons) {
        const std::size_t n = poly.points2.size();
        for (std::size_t i = 0; i < n; ++i) {
            const point2& s = poly.points2[i];
            const point2& e = poly.points2[(i + 1) % n];
            // Edges that meet the bridge at one of its ends are compared by position, because a
            // corner may occur more than once.
            if (near2(s, q, 1e-5f) || near2(e, q, 1e-5f) || near2(s, m, 1e-5f) || near2(e, m, 1e-5f)) continue;
            const point2 se = sub2(e, s);
            if (opposite(cross2(dir, sub2(s, m)), cross2(dir, sub2(e, m))) &&
                opposite(cross2(se, sub2(m, s)), cross2(se, sub2(q, s))))
                return false;
        }
    }
    return true;
}

// Makes the outline counterclockwise and the holes clockwise, then splices each hole in through a
// bridge walked both ways. If a hole finds no valid bridge, the whole result is empty.
merged_polygon bridge_holes(const std::vector<cap_polygon>& polygons, std::size_t outer,
                            const std::vector<std::size_t>& holes) {
    merged_polygon merged{polygons[outer].points3, polygons[outer].points2};
    if (polygon_signed_area(merged.points2) < 0.0f) {
        std::reverse(merged.points3.begin(), merged.points3.end());
        std::reverse(merged.points2.begin(), merged.points2.end());
    }
    auto max_x = [&](std::size_t h) {
        float best = -INFINITY;
        for (const point2& p : polygons[h].points2) best = std::max(best, p.x);
        return best;
    };
    std::vector<std::size_t> order = holes;
    // Negating the values puts the hole reaching furthest right first. Later holes may then attach
    // to holes already merged.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return nan_last_less(-max_x(a), -max_x(b)); });
    for (std::size_t h : order) {
        std::vector<core::vec3> h3 = polygons[h].points3;
        std::vector<point2> h2 = polygons[h].points2;
        if (h2.empty()) continue;
        if (polygon_signed_area(h2) > 0.0f) {
            std::reverse(h3.begin(), h3.end());
            std::reverse(h2.begin(), h2.end());
        }
        std::size_t mi = 0;
        for (std::size_t i = 1; i < h2.size(); ++i)
            if (h2[i].x > h2[mi].x || (h2[i].x == h2[mi].x && h2[i].y < h2[mi].y)) mi = i;
        const point2 m = h2[mi];
        std::size_t best = merged.points2.size();
        float best_d = 0.0f;
        for (std::size_t j = 0; j < merged.points2.size(); ++j) {
            const point2 d = sub2(merged.points2[j], m);
            const float dist = d.x * d.x + d.y * d.y;
            // The distance test comes first, so the costly bridge check is made only for corners
            // that could improve on the best one.
            if (best != merged.points2.size() && !(dist < best_d)) continue;
            if (!is_valid_bridge(m, merged.points2[j], polygons, outer, holes)) continue;
            best = j;
            best_d = dist;
        }
        if (best == merged.points2.size()) return {};
        merged_polygon next;
        next.points3.assign(merged.points3.begin(), merged.points3.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        next.points2.assign(merged.points2.begin(), merged.points2.begin() + static_cast<std::ptrdiff_t>(best) + 1);
        // The loop runs one step past the size, so the hole's starting corner is entered twice,
        // and the bridge corner is repeated after it. An outline of 4 and a hole of 4 give 10
        // points.
        for (std::size_t k = 0; k <= h2.size(); ++k) {
            const std::size_t i = (mi + k) % h2.size();
            next.points3.push_back(h3[i]);
            next.points2.push_back(h2[i]);
        }
        next.points3.push_back(merged.points3[best]);
        next.points2.push_back(merged.points2[best]);
        next.points3.insert(next.points3.end(), merged.points3.begin() + static_cast<std::ptrdiff_t>(best) + 1,
                            merged.points3.end());
        next.points2.insert(next.points2.end(), merged.points2.begin() + static_cast<std::ptrdiff_t>(best) + 1,
                            merged.points2.end());
        merged = std::move(next);
    }
    return merged;
}

namespace {

// skip_near: points on a corner of the candidate ear (bridge duplicates) never block it;
// strict: only points strictly inside block, points on its edges do not.
std::vector<std::array<std::uint32_t, 3>> clip_ears(const std::vector<point2>& pts, bool skip_near, bool strict) {
    std::vector<std::array<std::uint32_t, 3>> tris;
    const std::size_t n = pts.size();
    if (n < 3) return tris;
    std::vector<std::uint32_t> idx(n);
    std::iota(idx.begin(), idx.end(), 0u);
    // Reversing the index list, not the points, makes the clipping counterclockwise while the
    // returned indices still refer to pts.
    if (polygon_signed_area(pts) < 0.0f) std::reverse(idx.begin(), idx.end());
    std::uint64_t budget = static_cast<std::uint64_t>(n) * n;
    while (idx.size() >= 4 && budget > 0) {
        const std::size_t m = idx.size();
        bool clipped = false;
        for (std::size_t j = 0; j < m && !clipped; ++j) {
            const std::uint32_t ip = idx[(j + m - 1) % m], ic = idx[j], in = idx[(j + 1) % m];
            const point2 &prev = pts[ip], &cur = pts[ic], &next = pts[in];
            // A corner must turn left by more than a tiny amount; reflex and flat corners cannot
            // be ears.
            if (!(cross2(sub2(cur, prev), sub2(next, cur)) > 1e-8f)) continue;
            bool blocked = false;
            for (std::size_t k = 0; k < m && !blocked; ++k) {
                const std::uint32_t ik = idx[k];
                if (ik == ip || ik == ic || ik == in) continue;
                const point2& p = pts[ik];
                if (skip_near && (near2(p, prev, 1e-5f) || near2(p, cur, 1e-5f) || near2(p, next, 1e-5f))) continue;
                // t, u and w tell on which side of the ear's three edges p lies; all positive
                // means inside.
                const float t = cross2(sub2(cur, prev), sub2(p, prev));
                const float u = cross2(sub2(next, cur), sub2(p, cur));
                const float w = cross2(sub2(prev, next), sub2(p, next));
                blocked = strict ? (t > 1e-6f && u > 1e-6f && w > 1e-6f)
                                    : (t >= -1e-6f && u >= -1e-6f && w >= -1e-6f);
            }
            if (blocked) continue;
            tris.push_back({ip, ic, in});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(j));
            --budget;
            clipped = true;
        }
        if (clipped) continue;
        // No ear: drop a point that doubles its neighbour and try again.
        std::size_t drop = m;
        for (std::size_t j = 0; j < m && drop == m; ++j) {
            const point2& p = pts[idx[j]];
            if (near2(p, pts[idx[(j + m - 1) % m]], 1e-5f) || near2(p, pts[idx[(j + 1) % m]], 1e-5f)) drop = j;
        }
        // With neither an ear nor a doubled point left, the triangles found so far are returned
        // and the rest stays uncovered.
        if (drop == m) break;
        idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(drop));
        --budget;
    }
    // The last three points need no ear test. Without dropped points, n corners yield n - 2
    // triangles, so 10 give 8.
    if (idx.size() == 3) tris.push_back({idx[0], idx[1], idx[2]});
    return tris;
}

}  // namespace

// With holes, bridge duplicates and points on an ear's edges must not block, or the doubled bridge
// corners could stall the clipping. Without holes, both relaxations are off.
std::vector<std::array<std::uint32_t, 3>> ear_clip(const std::vector<point2>& pts, bool has_holes) {
    return clip_ears(pts, has_holes, has_holes);
}

// The middle setting: duplicates of an ear's corners are ignored, but other points on its edges
// still block it.
std::vector<std::array<std::uint32_t, 3>> ear_clip_bridged(const std::vector<point2>& pts) {
    return clip_ears(pts, true, false);
}

}  // namespace velmar::gamedev::renderer::csg
