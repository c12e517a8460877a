/*
 * Decides where points and fragments lie relative to a triangle soup, using float predicates with
 * a tolerance. A point is tested first against nearby triangles, and one that holds it makes it a
 * boundary point; otherwise the parity of ray hits tells inside from outside. A fragment is judged
 * by its three corners and centroid, whose answers are merged into one. The mesh_query supplies
 * candidate triangles for both passes, and the overloads that take a mesh build a temporary query
 * and forward to the same code.
 */
#include "renderer/csg/classification.h"

#include <cmath>

namespace velmar::gamedev::renderer::csg {

plane plane_from_triangle(const core::vec3& a, const core::vec3& b, const core::vec3& c, float eps) {
    const core::vec3 n = core::cross(b - a, c - a);
    const float len = core::length(n);
    plane p;
    // The cross product's length is twice the area, so eps bounds that and not a side. The second
    // test catches NaN, which the first lets through. Callers must check valid, because the
    // default plane still has a usable-looking normal.
    if (len <= eps || !(len == len)) return p;
    const core::vec3 u = n / len;
    p.nx = u.x;
    p.ny = u.y;
    p.nz = u.z;
    p.d = -core::dot(u, a);
    p.valid = true;
    return p;
}

bool point_in_triangle(const core::vec3& p, const core::vec3& a, const core::vec3& b, const core::vec3& c,
                       float eps) {
    // Solves p = s*a + u*b + v*c in the triangle's plane; any offset from that plane is ignored,
    // so on_triangle() checks it separately. For a=(0,0,0), b=(2,0,0), c=(0,2,0), p=(1,0.5,0): g =
    // 16, u = 0.5, v = 0.25, s = 0.25.
    const core::vec3 e1 = b - a;
    const core::vec3 e2 = c - a;
    const core::vec3 w = p - a;
    const float l1 = core::dot(e1, e1);
    const float l2 = core::dot(e2, e2);
    const float e12 = core::dot(e1, e2);
    const float g = l1 * l2 - e12 * e12;
    if (std::fabs(g) <= eps) return false;
    const float w1 = core::dot(w, e1);
    const float w2 = core::dot(w, e2);
    const float u = (w1 * l2 - w2 * e12) / g;
    const float v = (w2 * l1 - w1 * e12) / g;
    const float s = 1.0f - u - v;
    const float lo = -eps;
    const float hi = 1.0f + eps;
    return s >= lo && s <= hi && u >= lo && u <= hi && v >= lo && v <= hi;
}

float triangle_area(const core::vec3& a, const core::vec3& b, const core::vec3& c) {
    return 0.5f * core::length(core::cross(b - a, c - a));
}

bool is_degenerate_triangle(const core::vec3& a, const core::vec3& b, const core::vec3& c, float eps) {
    return triangle_area(a, b, c) <= eps;
}

bool ray_hits_triangle(const core::vec3& origin, const core::vec3& dir, const core::vec3& k0, const core::vec3& k1,
                       const core::vec3& k2, float eps, float* t_out) {
    const core::vec3 e1 = k1 - k0;
    const core::vec3 e2 = k2 - k0;
    const core::vec3 h = core::cross(dir, e2);
    const float det = core::dot(e1, h);
    // Only the size of det is checked, so hits on either face of the triangle count.
    if (std::fabs(det) <= eps) return false;
    const core::vec3 s = origin - k0;
    const float u = core::dot(s, h) / det;
    if (u < -eps || u > 1.0f + eps) return false;
    const core::vec3 q = core::cross(s, e1);
    const float v = core::dot(dir, q) / det;
    if (v < -eps || u + v > 1.0f + eps) return false;
    const float t = core::dot(e2, q) / det;
    if (t <= eps) return false;
    if (t_out) *t_out = t;
    return true;
}

namespace {

bool on_triangle(const core::vec3& p, const core::vec3* k, float eps) {
    const plane pl = plane_from_triangle(k[0], k[1], k[2], eps);
    return pl.valid && std::fabs(pl.distance(p)) <= eps && point_in_triangle(p, k[0], k[1], k[2], eps);
}

// The rules are not symmetric: inside with boundary gives inside, but outside with boundary gives
// boundary. Inside and outside together give boundary if some sample is on the boundary, else
// ambiguous. A single ambiguous sample outweighs the rest.
classification combine_fragment_samples(const classification* s) {
    int in = 0, out = 0, on = 0, amb = 0;
    for (int i = 0; i < 4; ++i) {
        switch (s[i]) {
            case classification::inside: ++in; break;
            case classification::outside: ++out; break;
            case classification::boundary: ++on; break;
            default: ++amb; break;
        }
    }
    if (amb > 0) return classification::ambiguous;
    if (in > 0 && out == 0) return classification::inside;
    if (in > 0 && out > 0) return on > 0 ? classification::boundary : classification::ambiguous;
    if (out > 0) return on == 0 ? classification::outside : classification::boundary;
    return classification::boundary;
}

void add_sample(sample_counts& counts, classification c) {
    switch (c) {
        case classification::inside: ++counts.inside; break;
        case classification::outside: ++counts.outside; break;
        case classification::boundary: ++counts.boundary; break;
        default: ++counts.ambiguous; break;
    }
}

}  // namespace

std::size_t holding_triangle(const core::vec3& p, const mesh_query& q, float eps) {
    for (std::uint32_t i : q.boundary_candidates(p, eps))
        if (on_triangle(p, q.corners(i), eps)) return i;
    return q.triangle_count();
}

classification classify_point(const core::vec3& p, const mesh_query& q, float eps) {
    if (q.triangle_count() == 0 || q.source().vertices.empty()) return classification::ambiguous;
    // Boundary pass: the first triangle in order holding p decides, unless a
    // triangle with a bad index comes before it.
    const std::size_t first_bad = q.first_bad_triangle();
    for (std::uint32_t i : q.boundary_candidates(p, eps)) {
        // Correct only while the candidates come in ascending index order.
        if (i > first_bad) break;
        if (on_triangle(p, q.corners(i), eps)) return classification::boundary;
    }
    // With a bad triangle the surface is incomplete and a hit count would mean nothing.
    if (first_bad < q.triangle_count()) return classification::ambiguous;
    // Parity pass.
    std::uint32_t hits = 0;
    for (std::uint32_t i : q.ray_candidates(p, eps)) {
        const core::vec3* k = q.corners(i);
        if (ray_hits_triangle(p, k_parity_ray, k[0], k[1], k[2], eps, nullptr)) ++hits;
    }
    // For a closed surface, 3 hits mean inside and 2 mean outside.
    return (hits & 1u) ? classification::inside : classification::outside;
}

classification classify_fragment(const fragment& f, const mesh_query& q, float eps) {
    const classification s[4] = {classify_point(f.a, q, eps), classify_point(f.b, q, eps),
                                 classify_point(f.c, q, eps), classify_point(centroid(f.a, f.b, f.c), q, eps)};
    return combine_fragment_samples(s);
}

sample_counts count_sample_classes(const fragment& f, const mesh_query& q, const tuning_parameters& tuning) {
    // Seven samples are counted, not merged: corners, centroid and edge midpoints, so the four
    // counts add up to 7.
    const float eps = tuning.eps;
    sample_counts counts;
    add_sample(counts, classify_point(f.a, q, eps));
    add_sample(counts, classify_point(f.b, q, eps));
    add_sample(counts, classify_point(f.c, q, eps));
    add_sample(counts, classify_point(centroid(f.a, f.b, f.c), q, eps));
    add_sample(counts, classify_point((f.a + f.b) * 0.5f, q, eps));
    add_sample(counts, classify_point((f.b + f.c) * 0.5f, q, eps));
    add_sample(counts, classify_point((f.c + f.a) * 0.5f, q, eps));
    return counts;
}

classification classify_point(const core::vec3& p, const renderer::mesh& m, float eps) {
    // The query is built for this one call; to test many points against one mesh, build it once
    // and use the other overload.
    return classify_point(p, mesh_query(m, 0.0f, false), eps);
}

classification classify_fragment(const fragment& f, const renderer::mesh& m, float eps) {
    return classify_fragment(f, mesh_query(m, 0.0f, false), eps);
}

sample_counts count_sample_classes(const fragment& f, const renderer::mesh& m, const tuning_parameters& tuning) {
    return count_sample_classes(f, mesh_query(m, 0.0f, false), tuning);
}

}  // namespace velmar::gamedev::renderer::csg
