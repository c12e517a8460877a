/*
 * Cuts one triangle of a mesh into fragments along the lines where triangles of another mesh cross
 * it. The mesh query supplies the cutters near the triangle's box; each current piece is tested
 * against each cutter, and a crossing that forms a segment is extended to a full line that divides
 * the piece. The resulting pieces replace their parent and go on to the next cutter, so a later
 * cutter works on what earlier ones left. Apart from the optional diagnostics, all working state
 * is local to a call.
 */
#include "renderer/csg/fragment_splitting.h"

#include <algorithm>
#include <cmath>

#include "renderer/csg/debug_report.h"

namespace velmar::gamedev::renderer::csg {

namespace {

// An absolute tolerance, not scaled to the size of the mesh. The box query, the crossing test and
// the line split all get this same value, so they agree on what counts as touching.
constexpr float k_split_eps = 1e-5f;
// Bound on the repeated passes; each one only refines what the last one cut.
constexpr int k_extra_split_passes = 3;

// The first of several close points wins, so the order in which a caller offers its points decides
// which exact position survives.
void add_unique(std::vector<core::vec3>& pts, const core::vec3& p, float eps) {
    for (const core::vec3& q : pts)
        if (near_all_axes(p, q, eps)) return;
    pts.push_back(p);
}

void box_of(const core::vec3& a, const core::vec3& b, const core::vec3& c, core::vec3& lo, core::vec3& hi) {
    lo = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
    hi = {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
}

// Clamping t makes the distance run to an end once p projects beyond it. With a = (0,0,0), b =
// (2,0,0) and p = (5,4,0), t is 10/4, clamped to 1, and the distance is 5. A segment of zero
// length uses t = 0 and so measures to a.
float distance_to_segment(const core::vec3& p, const core::vec3& a, const core::vec3& b) {
    const core::vec3 e = b - a;
    const float ee = core::dot(e, e);
    const float t = ee > 0.0f ? std::clamp(core::dot(p - a, e) / ee, 0.0f, 1.0f) : 0.0f;
    return core::length(p - (a + e * t));
}

// Inside with barycentric slack, or within eps of an edge. Cut points found on
// a fragment's edge land a rounding error off it, which on a long, thin
// fragment is far more than eps of barycentric slack.
bool on_triangle(const core::vec3& p, const core::vec3& a, const core::vec3& b, const core::vec3& c, float eps) {
    return point_in_triangle(p, a, b, c, eps) || distance_to_segment(p, a, b) <= eps ||
           distance_to_segment(p, b, c) <= eps || distance_to_segment(p, c, a) <= eps;
}

// Area below which a piece is no piece. eps is a length: taken as an area it
// would drop slivers of real surface and leave holes beside them.
float sliver_area(float eps) { return eps * eps; }

// A point with its coordinates in the triangle's own plane, measured from corner a. Clipping
// interpolates all of them with one t, so they stay in step.
struct clip_point {
    core::vec3 p;
    float x, y;
};

}  // namespace

// An edge lying in the plane has no single crossing, so it is reported as coplanar with p standing
// in for it; callers must test that flag before using the point.
segment_plane_hit intersect_segment_plane(const core::vec3& p, const core::vec3& q, const plane& pl, float eps) {
    segment_plane_hit r;
    if (!pl.valid) return r;
    const float dp = pl.distance(p);
    const float dq = pl.distance(q);
    if (std::fabs(dp) <= eps && std::fabs(dq) <= eps) {
        r.hit = true;
        r.coplanar = true;
        r.t = 0.0f;
        r.point = p;
        return r;
    }
    // Nearly parallel to the plane: the division below would blow up. An end that still lies
    // within eps of the plane is picked up by the corner loops in intersect_triangles.
    if (std::fabs(dp - dq) <= eps) return r;
    // With dp = 3 and dq = -1, t is 3/4: the crossing is three quarters of the way from p to q.
    float t = dp / (dp - dq);
    // Here eps is slack on the parameter, not a length. The clamp then puts a slight overshoot
    // back on the end point, so the hit never leaves the segment.
    if (t < -eps || t > 1.0f + eps) return r;
    t = std::clamp(t, 0.0f, 1.0f);
    r.hit = true;
    r.t = t;
    r.point = p + (q - p) * t;
    return r;
}

// Runs the cheap rejections first, then gathers the points where an edge or corner of one triangle
// meets the other. No point means a miss, one a touch, and more are reduced to a segment.
triangle_intersection intersect_triangles(const core::vec3& a1, const core::vec3& b1, const core::vec3& c1,
                                          const core::vec3& a2, const core::vec3& b2, const core::vec3& c2,
                                          float eps) {
    triangle_intersection r;
    if (is_degenerate_triangle(a1, b1, c1, eps) || is_degenerate_triangle(a2, b2, c2, eps)) {
        r.kind = intersection_kind::degenerate;
        return r;
    }
    core::vec3 lo1, hi1, lo2, hi2;
    box_of(a1, b1, c1, lo1, hi1);
    box_of(a2, b2, c2, lo2, hi2);
    // The boxes are unpadded, so eps is added here; otherwise triangles that just touch could be
    // rejected by rounding.
    if (lo1.x > hi2.x + eps || lo2.x > hi1.x + eps || lo1.y > hi2.y + eps || lo2.y > hi1.y + eps ||
        lo1.z > hi2.z + eps || lo2.z > hi1.z + eps) {
        return r;
    }
    const plane p1 = plane_from_triangle(a1, b1, c1, eps);
    const plane p2 = plane_from_triangle(a2, b2, c2, eps);
    if (!p1.valid || !p2.valid) {
        r.kind = intersection_kind::degenerate;
        return r;
    }
    const core::vec3 t1[3] = {a1, b1, c1};
    const core::vec3 t2[3] = {a2, b2, c2};
    float d1[3], d2[3];
    bool all_on = true;
    for (int k = 0; k < 3; ++k) {
        d1[k] = p2.distance(t1[k]);
        d2[k] = p1.distance(t2[k]);
        all_on = all_on && std::fabs(d1[k]) <= eps && std::fabs(d2[k]) <= eps;
    }
    // Coplanar needs all six corners within eps of the other plane. Two triangles that share only
    // an edge go on and can still give a segment.
    if (all_on) {
        r.kind = intersection_kind::coplanar;
        return r;
    }
    // Corners must be clear of the plane by more than eps. Distances of 3, 2 and 0.5 eps do not
    // count as one side, so a grazing corner still reaches the point tests.
    auto one_side = [eps](const float* d) {
        return (d[0] > eps && d[1] > eps && d[2] > eps) || (d[0] < -eps && d[1] < -eps && d[2] < -eps);
    };
    if (one_side(d1) || one_side(d2)) return r;

    // The common part of two crossing triangles ends where an edge of one passes through the
    // other, so testing the edges both ways finds both ends.
    std::vector<core::vec3> pts;
    pts.reserve(6);
    for (int k = 0; k < 3; ++k) {
        const segment_plane_hit h = intersect_segment_plane(t1[k], t1[(k + 1) % 3], p2, eps);
        if (h.hit && !h.coplanar && on_triangle(h.point, a2, b2, c2, eps)) add_unique(pts, h.point, eps);
    }
    for (int k = 0; k < 3; ++k) {
        const segment_plane_hit h = intersect_segment_plane(t2[k], t2[(k + 1) % 3], p1, eps);
        if (h.hit && !h.coplanar && on_triangle(h.point, a1, b1, c1, eps)) add_unique(pts, h.point, eps);
    }
    // Corners resting on the other triangle are added directly, since the loops above skip edges
    // that lie in its plane.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(d1[k]) <= eps && on_triangle(t1[k], a2, b2, c2, eps)) add_unique(pts, t1[k], eps);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(d2[k]) <= eps && on_triangle(t2[k], a1, b1, c1, eps)) add_unique(pts, t2[k], eps);

    // Each triangle reaches the other's plane, yet they can occupy separate stretches of the
    // common line.
    if (pts.empty()) return r;
    if (pts.size() == 1) {
        r.kind = intersection_kind::point;
        r.first = r.second = pts[0];
        r.count = 1;
        return r;
    }
    // All points lie on one line up to rounding; the two farthest apart fix it
    // best. Two near neighbours would leave the direction to rounding noise.
    std::size_t i0 = 0, i1 = 1;
    float best = core::length(pts[1] - pts[0]);
    for (std::size_t i = 0; i < pts.size(); ++i)
        for (std::size_t j = i + 1; j < pts.size(); ++j) {
            const float d = core::length(pts[j] - pts[i]);
            if (d > best) {
                best = d;
                i0 = i;
                i1 = j;
            }
        }
    r.kind = intersection_kind::segment;
    r.first = pts[i0];
    r.second = pts[i1];
    r.count = 2;
    return r;
}

// Cuts along the whole line through p and q, not just between them. The result is never empty, and
// a single entry means there was no cut, which the caller relies on.
std::vector<corner_triangle> split_triangle_by_line(const core::vec3& a, const core::vec3& b, const core::vec3& c,
                                                    const core::vec3& p, const core::vec3& q, float eps) {
    std::vector<corner_triangle> whole{{a, b, c}};
    if (is_degenerate_triangle(a, b, c, sliver_area(eps)) || near_all_axes(p, q, eps) ||
        !on_triangle(p, a, b, c, eps) ||
        !on_triangle(q, a, b, c, eps)) {
        return whole;
    }
    // Builds a 2D frame in the triangle's plane: u runs along ab, and v is perpendicular to it,
    // pointing to the side of c.
    const core::vec3 n = core::normalize(core::cross(b - a, c - a));
    const float ab = core::length(b - a);
    const core::vec3 u = ab > 0.0f ? (b - a) / ab : core::vec3{0.0f, 0.0f, 0.0f};
    const core::vec3 v = core::normalize(core::cross(n, u));
    if (core::length(u) <= eps || core::length(v) <= eps) return whole;

    auto px = [&](const core::vec3& pt) { return core::dot(u, pt - a); };
    auto py = [&](const core::vec3& pt) { return core::dot(v, pt - a); };
    const float p0x = px(p), p0y = py(p);
    float dx = px(q) - p0x, dy = py(q) - p0y;
    // Side values are distances from the line: unscaled, a short cut segment
    // would shrink them below eps and leave a straddling piece whole.
    const float dlen = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length also stops here, before the division.
    if (!(dlen > eps)) return whole;
    dx /= dlen;
    dy /= dlen;
    const clip_point corners[3] = {{a, px(a), py(a)}, {b, px(b), py(b)}, {c, px(c), py(c)}};
    float side[3];
    bool all_on = true;
    for (int k = 0; k < 3; ++k) {
        // Signed distance from the line, positive to the left of p towards q. For a line along u
        // through a, it is simply the corner's y.
        side[k] = (corners[k].y - p0y) * dx - (corners[k].x - p0x) * dy;
        all_on = all_on && std::fabs(side[k]) <= eps;
    }
    if (all_on) return whole;

    // Clips the triangle to one side of the line, walking its corners in order so the winding is
    // kept. Sides of 2, -1, -1 give a triangle on the positive side and a quad on the negative
    // one, three pieces in all.
    auto clip = [&](bool positive) {
        std::vector<clip_point> poly;
        auto add = [&](const clip_point& cp) {
            for (const clip_point& o : poly)
                if (near_all_axes(o.p, cp.p, eps)) return;
            poly.push_back(cp);
        };
        // Both halves accept a corner within eps of the line, so a cut through a corner gives two
        // triangles that share it.
        auto in = [&](float s) { return positive ? s >= -eps : s <= eps; };
        for (int k = 0; k < 3; ++k) {
            const clip_point& cur = corners[k];
            const clip_point& next = corners[(k + 1) % 3];
            const float sc = side[k], sn = side[(k + 1) % 3];
            const bool cin = in(sc), nin = in(sn);
            auto crossing = [&]() {
                if (!(std::fabs(sc - sn) > eps)) return;
                const float t = sc / (sc - sn);
                add({cur.p + (next.p - cur.p) * t, cur.x + (next.x - cur.x) * t, cur.y + (next.y - cur.y) * t});
            };
            if (cin && nin) {
                add(next);
            } else if (cin && !nin) {
                crossing();
            } else if (!cin && nin) {
                crossing();
                add(next);
            }
        }
        return poly;
    };
    std::vector<corner_triangle> out;
    for (bool positive : {true, false}) {
        const std::vector<clip_point> poly = clip(positive);
        for (std::size_t k = 2; k < poly.size(); ++k) {
            // A triangle clipped by a line is convex, so a fan from its first point covers it.
            // Fewer than three points yield nothing.
            const corner_triangle t{poly[0].p, poly[k - 1].p, poly[k].p};
            if (!is_degenerate_triangle(t.a, t.b, t.c, sliver_area(eps))) out.push_back(t);
        }
    }
    // If all pieces were slivers, keep the input triangle rather than lose its surface.
    if (out.empty()) return whole;
    return out;
}

// An index out of range gives an empty result; otherwise at least one fragment comes back. diag
// may be null.
std::vector<fragment> split_triangle_by_mesh(const renderer::mesh& source, const triangle& t, const mesh_query& other,
                                             diagnostics* diag, std::uint32_t cut_colour) {
    std::vector<fragment> current;
    const std::size_t vcount = source.vertices.size();
    if (t.indices[0] >= vcount || t.indices[1] >= vcount || t.indices[2] >= vcount) return current;
    fragment first;
    for (int k = 0; k < 3; ++k) first.source_vertices[k] = source.vertices[t.indices[k]];
    first.a = first.source_vertices[0].position;
    first.b = first.source_vertices[1].position;
    first.c = first.source_vertices[2].position;
    first.source = t;
    current.push_back(first);

    // Pieces stay inside the source triangle, so only triangles near its box can cut them.
    core::vec3 lo, hi;
    box_of(first.a, first.b, first.c, lo, hi);
    std::vector<std::uint32_t> candidates;
    other.box_candidates(lo, hi, k_split_eps, candidates);

    triangle cut_source;  // record of cut pieces: indices 0, alpha 255
    std::vector<fragment> next;
    // One pass cuts the pieces by every candidate in order. The first records
    // every segment it finds; later ones only those that split.
    auto cut_pass = [&](bool first) {
        bool split_any = false;
        for (std::uint32_t ui : candidates) {
            const core::vec3* k = other.corners(ui);
            next.clear();
            for (const fragment& f : current) {
                const triangle_intersection r = intersect_triangles(f.a, f.b, f.c, k[0], k[1], k[2], k_split_eps);
                if (r.kind != intersection_kind::segment) {
                    next.push_back(f);
                    continue;
                }
                const std::vector<corner_triangle> pieces =
                    split_triangle_by_line(f.a, f.b, f.c, r.first, r.second, k_split_eps);
                const bool split = pieces.size() > 1;
                // The first pass also records segments that leave the piece whole, such as one
                // running along its edge.
                if (diag && (first || split)) diag->cut_segments.push_back({r.first, r.second, cut_colour});
                if (!split) {
                    next.push_back(f);
                    continue;
                }
                split_any = true;
                // Counts the pieces gained: a parent replaced by three adds 2.
                if (diag) diag->splits += static_cast<std::int32_t>(pieces.size() - 1);
                for (const corner_triangle& piece : pieces) {
                    if (diag) {
                        record_debug_triangle(*diag, piece.a, piece.b, piece.c, k_cut_piece_colour,
                                              static_cast<int>(debug_category::cut_fragment), std::string(), 0, 0,
                                              static_cast<int>(classification::ambiguous), cut_source);
                    }
                    // Copying the parent carries the source triangle and its original vertices
                    // along; only the corners change.
                    fragment g = f;
                    g.a = piece.a;
                    g.b = piece.b;
                    g.c = piece.c;
                    next.push_back(g);
                }
            }
            current.swap(next);
        }
        return split_any;
    };
    // A piece made by a later cutter was never offered to the earlier ones, and a
    // crossing its parent only grazed can be a proper cut of the piece: repeat
    // while something splits.
    bool split = cut_pass(true);
    // At most four passes in all, ending early once a pass splits nothing.
    for (int pass = 0; split && pass < k_extra_split_passes; ++pass) split = cut_pass(false);
    return current;
}

std::vector<fragment> split_triangle_by_mesh(const renderer::mesh& source, const triangle& t,
                                             const renderer::mesh& other, diagnostics* diag,
                                             std::uint32_t cut_colour) {
    // Builds a query over the whole other mesh on each call. To split many triangles against the
    // same mesh, build the query once and use the overload above.
    return split_triangle_by_mesh(source, t, mesh_query(other, k_split_eps, false), diag, cut_colour);
}

}  // namespace velmar::gamedev::renderer::csg
