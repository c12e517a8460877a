/*
 * Decides which parts of a triangle fragment survive a boolean operation against another mesh.
 * refine_fragment drives it: it keeps or drops the fragment when classification settles the
 * matter, otherwise cuts it along its intersection segments, and failing that divides it at its
 * edge midpoints, recursing on the pieces. When neither step may go on, the centroid's class
 * decides for the two subtract variants. The budget helpers set how deep and how small the
 * midpoint division may go, and the largest segment count seen on the way down is handed to the
 * children.
 */
#include "renderer/csg/refinement.h"

#include <algorithm>
#include <cmath>

#include "renderer/csg/classification.h"
#include "renderer/csg/fragment_splitting.h"

namespace velmar::gamedev::renderer::csg {

namespace {

using polygon = std::vector<core::vec3>;

// The test is strict, so points exactly eps apart on an axis still count as equal there, and a NaN
// coordinate does not register as a difference.
bool differ_on_some_axis(const core::vec3& p, const core::vec3& q, float eps) {
    return std::fabs(p.x - q.x) > eps || std::fabs(p.y - q.y) > eps || std::fabs(p.z - q.z) > eps;
}

// Bounds the upper end alone. Budget raises are added after this clamp, so the effective limit can
// reach 8 + 3 + 2 = 13.
std::int32_t bounded_depth(std::int32_t max_depth) { return std::min(max_depth, k_max_refine_depth); }

// More segments mean a more intricate crossing, so the depth limit rises and the area floor drops.
// With max_depth 6 and n = 5 the result is depth 8 and 0.05 times min_area.
refine_budget segment_budget(const tuning_parameters& tuning, std::uint64_t n) {
    refine_budget b{bounded_depth(tuning.max_depth), tuning.min_area};
    if (n >= 8) {
        b.depth_limit += 3;
        b.area_floor *= 0.01f;
    } else if (n >= 4) {
        b.depth_limit += 2;
        b.area_floor *= 0.05f;
    }
    return b;
}

// Makes x a corner of w while keeping the cyclic order. True means x matches an existing corner
// within eps or was inserted; false leaves w unchanged.
bool insert_on_boundary(polygon& w, const core::vec3& x, float eps) {
    for (const core::vec3& p : w)
        if (near_all_axes(p, x, eps)) return true;
    const std::size_t n = w.size();
    for (std::size_t k = 0; k < n; ++k) {
        const core::vec3 e = w[(k + 1) % n] - w[k];
        const float ee = core::dot(e, e);
        // Skipping edges no longer than eps also keeps the division by ee away from zero.
        if (ee <= eps * eps) continue;
        const core::vec3 d = x - w[k];
        // The cross product's length is the edge length times the distance of x from the edge's
        // line. With eps 0.001 and an edge 10 long, x may lie 0.0001 off the line.
        if (core::length(core::cross(e, d)) > eps) continue;
        const float t = core::dot(d, e) / ee;
        if (t >= -eps && t <= 1.0f + eps) {
            // x goes between w[k] and its successor; on the closing edge k + 1 equals n, so it is
            // appended.
            w.insert(w.begin() + static_cast<std::ptrdiff_t>(k + 1), x);
            return true;
        }
    }
    return false;
}

// A result of w.size() means not found and must be ruled out before indexing.
std::size_t find_near(const polygon& w, const core::vec3& x, float eps) {
    for (std::size_t i = 0; i < w.size(); ++i)
        if (near_all_axes(w[i], x, eps)) return i;
    return w.size();
}

// Sums over the edges, so collinear corners and concave outlines are handled, unlike with a single
// cross product. The direction follows the winding and the length is twice the area: a
// counterclockwise unit square in xy gives (0, 0, 2).
core::vec3 newell_normal(const polygon& p) {
    core::vec3 n{0.0f, 0.0f, 0.0f};
    if (p.size() < 3) return n;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const core::vec3& a = p[i];
        const core::vec3& b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Walks from one index to the other inclusive, wrapping past the end: with five corners, 3 to 1
// yields 3, 4, 0, 1. Both indices must be below w.size(). Points that repeat their predecessor
// within eps are left out, as is a last point that repeats the first.
polygon chain(const polygon& w, std::size_t from, std::size_t to, float eps) {
    polygon out;
    const std::size_t n = w.size();
    for (std::size_t i = from;; i = (i + 1) % n) {
        if (out.empty() || !near_all_axes(w[i], out.back(), eps)) out.push_back(w[i]);
        if (i == to) break;
    }
    if (out.size() > 1 && near_all_axes(out.back(), out.front(), eps)) out.pop_back();
    return out;
}

std::vector<fragment> fan_fragments(const std::vector<polygon>& polys, const fragment& f) {
    std::vector<fragment> out;
    for (const polygon& p : polys) {
        for (std::size_t k = 2; k < p.size(); ++k) {
            // Written as a negation so that a NaN area is dropped along with the tiny ones.
            if (!(triangle_area(p[0], p[k - 1], p[k]) > 1e-5f)) continue;
            fragment g = f;
            g.a = p[0];
            g.b = p[k - 1];
            g.c = p[k];
            out.push_back(g);
        }
    }
    return out;
}

// The variants differ on boundary samples: subtract_operand needs at least one sample strictly
// inside, while the other two also accept a fragment whose samples all lie on the boundary.
bool clean(refine_variant variant, const sample_counts& s) {
    if (s.ambiguous != 0) return false;
    switch (variant) {
        case refine_variant::subtract_primary: return s.inside == 0 && s.outside + s.boundary > 0;
        case refine_variant::subtract_operand: return s.outside == 0 && s.inside > 0;
        default: return s.outside == 0 && s.inside + s.boundary > 0;
    }
}

}  // namespace

std::vector<segment3> collect_cut_segments(const fragment& f, const mesh_query& other,
                                           const tuning_parameters& tuning) {
    std::vector<segment3> out;
    const float eps = tuning.cut_eps;
    const core::vec3 lo{std::min({f.a.x, f.b.x, f.c.x}), std::min({f.a.y, f.b.y, f.c.y}),
                        std::min({f.a.z, f.b.z, f.c.z})};
    const core::vec3 hi{std::max({f.a.x, f.b.x, f.c.x}), std::max({f.a.y, f.b.y, f.c.y}),
                        std::max({f.a.z, f.b.z, f.c.z})};
    std::vector<std::uint32_t> candidates;
    other.box_candidates(lo, hi, eps, candidates);
    for (std::uint32_t i : candidates) {
        const core::vec3* k = other.corners(i);
        const triangle_intersection r = intersect_triangles(f.a, f.b, f.c, k[0], k[1], k[2], eps);
        // Other kinds of contact, and segments whose ends coincide within eps, give no line to cut
        // along.
        if (r.kind == intersection_kind::segment && differ_on_some_axis(r.first, r.second, eps))
            out.push_back({r.first, r.second});
    }
    return out;
}

refine_budget refinement_limits(const fragment& f, const mesh_query& other, const tuning_parameters& tuning,
                                const std::vector<segment3>& segments, std::uint64_t seg_count) {
    refine_budget b = segment_budget(tuning, std::max<std::uint64_t>(seg_count, segments.size()));
    const sample_counts s = count_sample_classes(f, other, tuning);
    // The extra raise is for a fragment with samples on both sides whose cut is small beside it,
    // where coarse pieces would miss the detail.
    if (s.ambiguous == 0 && s.inside > 0 && s.outside > 0 && !segments.empty()) {
        float total = 0.0f, longest = 0.0f;
        for (const segment3& sg : segments) {
            const float len = core::length(sg.end - sg.start);
            total += len;
            longest = std::max(longest, len);
        }
        const float edge = std::max({core::length(f.b - f.a), core::length(f.c - f.b), core::length(f.a - f.c),
                                     1e-6f});
        // With a longest edge of 10, a longest segment of up to 2.2 or a total of up to 3.5
        // qualifies.
        if ((longest <= 0.22f * edge || total <= 0.35f * edge) && s.inside <= 2) {
            b.depth_limit += 2;
            b.area_floor *= 0.2f;
        }
    }
    return b;
}

// Starts from the whole triangle and lets each segment divide at most one polygon of the set. A
// segment is used where both its ends lie on that polygon's boundary; one that ends in the
// interior is passed over. A result of one polygon means nothing was cut.
std::vector<std::vector<core::vec3>> split_by_segments(const core::vec3& a, const core::vec3& b,
                                                       const core::vec3& c, const std::vector<segment3>& segments,
                                                       float eps) {
    std::vector<polygon> set{{a, b, c}};
    if (is_degenerate_triangle(a, b, c, eps)) return set;
    const core::vec3 n = core::normalize(core::cross(b - a, c - a));
    for (const segment3& sg : segments) {
        if (!differ_on_some_axis(sg.start, sg.end, eps)) continue;
        for (std::size_t i = 0; i < set.size(); ++i) {
            // Works on a copy, so a segment that places just one end leaves the stored polygon
            // untouched.
            polygon w = set[i];
            if (w.size() < 3) continue;
            const bool placed_p = insert_on_boundary(w, sg.start, eps);
            const bool placed_q = placed_p && insert_on_boundary(w, sg.end, eps);
            if (!placed_p || !placed_q) continue;
            const std::size_t ip = find_near(w, sg.start, eps);
            const std::size_t iq = find_near(w, sg.end, eps);
            const std::size_t m = w.size();
            if (ip == m || iq == m || ip == iq) continue;
            if (iq == (ip + 1) % m || ip == (iq + 1) % m) break;  // runs along an edge
            // The two chains share both cut points. For a start on ab and an end on bc, w is a,
            // start, b, end, c, which gives start, b, end and end, c, a, start.
            polygon c1 = chain(w, ip, iq, eps);
            polygon c2 = chain(w, iq, ip, eps);
            if (c1.size() >= 3 && c2.size() >= 3) {
                // Pieces must keep the triangle's winding, or the fragments fanned from them would
                // face the other way.
                if (core::dot(newell_normal(c1), n) < 0.0f) std::reverse(c1.begin(), c1.end());
                if (core::dot(newell_normal(c2), n) < 0.0f) std::reverse(c2.begin(), c2.end());
                set.erase(set.begin() + static_cast<std::ptrdiff_t>(i));
                set.push_back(std::move(c1));
                set.push_back(std::move(c2));
                // The set has just changed under the index, so the scan must stop; later segments
                // see both halves at the end of the set.
                break;
            }
        }
    }
    return set;
}

// Each piece has a quarter of the area and the winding of f; the last is the middle one.
std::vector<fragment> subdivide_fragment(const fragment& f) {
    const core::vec3 mab = (f.a + f.b) * 0.5f;
    const core::vec3 mbc = (f.b + f.c) * 0.5f;
    const core::vec3 mca = (f.c + f.a) * 0.5f;
    const core::vec3 tris[4][3] = {{f.a, mab, mca}, {mab, f.b, mbc}, {mca, mbc, f.c}, {mab, mbc, mca}};
    std::vector<fragment> out(4, f);
    for (int i = 0; i < 4; ++i) {
        out[i].a = tris[i][0];
        out[i].b = tris[i][1];
        out[i].c = tris[i][2];
    }
    return out;
}

std::vector<fragment> refine_fragment(refine_variant variant, const fragment& f, const mesh_query& other,
                                      const tuning_parameters& tuning, int depth, std::uint64_t seg_count) {
    const classification cls = classify_fragment(f, other, tuning.eps);
    // Against a mesh without bad triangles an ambiguous fragment has samples on
    // both sides: it straddles, and is cut like a boundary one.
    const bool unsound = cls == classification::ambiguous && other.first_bad_triangle() < other.triangle_count();
    switch (variant) {
        case refine_variant::subtract_primary:
            if (cls == classification::inside || unsound) return {};
            if (cls == classification::outside) return {f};
            break;
        default:
            if (cls == classification::outside || unsound) return {};
            break;
    }
    // Settled fragments leave here, before the costlier segment search.
    if (clean(variant, count_sample_classes(f, other, tuning))) return {f};

    const std::vector<segment3> segments = collect_cut_segments(f, other, tuning);
    // Children inherit the larger count, so a piece of an intricate fragment keeps its raised
    // budget even if few segments cross it.
    const std::uint64_t n = std::max<std::uint64_t>(seg_count, segments.size());
    const refine_budget budget = variant == refine_variant::subtract_primary
                                     ? refinement_limits(f, other, tuning, segments, seg_count)
                                     : segment_budget(tuning, n);
    std::vector<fragment> out;
    // Cuts along segments recurse without a depth test of their own; each level
    // shrinks the pieces, but a hard stop keeps the stack bounded whatever the input.
    const bool may_recurse = depth < k_max_recursion;
    if (may_recurse && !segments.empty()) {
        const std::vector<fragment> pieces =
            fan_fragments(split_by_segments(f.a, f.b, f.c, segments, tuning.cut_eps), f);
        // Fewer than two pieces means no useful cut. Recursing would repeat the same work, so
        // control falls through to the midpoint division.
        if (pieces.size() >= 2) {
            for (const fragment& piece : pieces) {
                std::vector<fragment> sub = refine_fragment(variant, piece, other, tuning, depth + 1, n);
                out.insert(out.end(), sub.begin(), sub.end());
            }
            return out;
        }
    }
    if (may_recurse && depth < budget.depth_limit && triangle_area(f.a, f.b, f.c) > budget.area_floor) {
        for (const fragment& piece : subdivide_fragment(f)) {
            if (is_degenerate_triangle(piece.a, piece.b, piece.c, 1e-5f)) continue;
            std::vector<fragment> sub = refine_fragment(variant, piece, other, tuning, depth + 1, n);
            out.insert(out.end(), sub.begin(), sub.end());
        }
        return out;
    }
    const classification mid = classify_point(centroid(f.a, f.b, f.c), other, tuning.eps);
    switch (variant) {
        case refine_variant::subtract_primary:
            if (mid == classification::outside || mid == classification::boundary) out.push_back(f);
            break;
        case refine_variant::subtract_operand:
            if (mid == classification::inside || mid == classification::boundary) out.push_back(f);
            break;
        default: break;
    }
    return out;
}

}  // namespace velmar::gamedev::renderer::csg
