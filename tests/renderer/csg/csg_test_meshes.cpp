/*
 * Builds small triangle meshes for tests and measures meshes independently of any boolean code.
 * The builders emit corners counter-clockwise as seen from outside, and volume relies on that
 * winding for its sign. volume_by_rays works from the two inputs and an operation code, so its
 * estimate can be compared with the volume of a computed result. open_edges reports where a
 * surface fails to close; it compares positions, so vertices duplicated for normals or texture
 * coordinates do not count as gaps.
 */
#include "renderer/csg/csg_test_meshes.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "renderer/csg/edge_cover.h"

namespace velmar::gamedev::renderer::csg::testing {

namespace {

// Corners must run counter-clockwise around n, since the normal is stored as given and not derived
// from them. Each quad gets four vertices of its own, so neighbouring faces of a box keep separate
// flat normals.
void add_quad(renderer::mesh& m, core::vec3 p0, core::vec3 p1, core::vec3 p2, core::vec3 p3, core::vec3 n) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const core::vec3 ps[4] = {p0, p1, p2, p3};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        vertex_pcu v;
        v.position = ps[i];
        v.normal = n;
        v.uv = {uvs[i][0], uvs[i][1]};
        m.vertices.push_back(v);
    }
    triangle a, b;
    // Both triangles share the diagonal p0-p2. For the x = 1 face of a unit box that is (1, 0,
    // 0)-(1, 1, 1), a line the parity test aims at, so another split would change its outcome.
    a.indices[0] = base; a.indices[1] = base + 1; a.indices[2] = base + 2;
    b.indices[0] = base; b.indices[1] = base + 2; b.indices[2] = base + 3;
    m.triangles.push_back(a);
    m.triangles.push_back(b);
}

}  // namespace

// l must be the lower corner on each axis, otherwise faces turn inside out. The result has 24
// vertices and 12 triangles.
renderer::mesh make_box(core::vec3 l, core::vec3 h) {
    renderer::mesh m;
    add_quad(m, {h.x, l.y, l.z}, {h.x, h.y, l.z}, {h.x, h.y, h.z}, {h.x, l.y, h.z}, {1, 0, 0});
    add_quad(m, {l.x, l.y, l.z}, {l.x, l.y, h.z}, {l.x, h.y, h.z}, {l.x, h.y, l.z}, {-1, 0, 0});
    add_quad(m, {l.x, h.y, l.z}, {l.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, l.z}, {0, 1, 0});
    add_quad(m, {l.x, l.y, l.z}, {h.x, l.y, l.z}, {h.x, l.y, h.z}, {l.x, l.y, h.z}, {0, -1, 0});
    add_quad(m, {l.x, l.y, h.z}, {h.x, l.y, h.z}, {h.x, h.y, h.z}, {l.x, h.y, h.z}, {0, 0, 1});
    add_quad(m, {l.x, l.y, l.z}, {l.x, h.y, l.z}, {h.x, h.y, l.z}, {h.x, l.y, l.z}, {0, 0, -1});
    m.update_bounds();
    return m;
}

// Each ring stores segments + 1 vertices: the last repeats the first position but carries u = 1
// instead of 0.
renderer::mesh make_sphere(core::vec3 c, float r, int segments, int rings) {
    renderer::mesh m;
    for (int i = 0; i <= rings; ++i) {
        const float phi = 3.14159265f * static_cast<float>(i) / static_cast<float>(rings);
        for (int j = 0; j <= segments; ++j) {
            const float theta = 6.2831853f * static_cast<float>(j) / static_cast<float>(segments);
            vertex_pcu v;
            const core::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            v.position = c + n * r;
            if (i == 0) v.position = c + core::vec3{0, r, 0};
            // The rounded value of pi leaves sin(phi) slightly off zero, so the pole is set
            // explicitly to make the whole ring meet in one exact point.
            if (i == rings) v.position = c + core::vec3{0, -r, 0};
            // Copies the first vertex of the ring so the seam closes bit for bit, which cos and
            // sin of a rounded full turn would not ensure. With 24 segments, ring 1 has size 49
            // here, and 49 - 24 = 25 is its first index.
            if (j == segments) v.position = m.vertices[m.vertices.size() - segments].position;
            v.normal = n;
            v.uv = {static_cast<float>(j) / segments, static_cast<float>(i) / rings};
            m.vertices.push_back(v);
        }
    }
    auto at = [&](int i, int j) { return static_cast<std::uint32_t>(i * (segments + 1) + j); };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            triangle a, b;
            a.indices[0] = at(i, j); a.indices[1] = at(i, j + 1); a.indices[2] = at(i + 1, j);
            b.indices[0] = at(i, j + 1); b.indices[1] = at(i + 1, j + 1); b.indices[2] = at(i + 1, j);
            // At the poles two corners of one triangle coincide, so that triangle is left out.
            // This gives 2 * segments * (rings - 1) triangles, 720 for 24 by 16.
            if (i != 0) m.triangles.push_back(a);
            if (i != rings - 1) m.triangles.push_back(b);
        }
    }
    m.update_bounds();
    return m;
}

renderer::mesh soup(std::initializer_list<core::vec3> corners, core::vec3 normal) {
    renderer::mesh m;
    for (const core::vec3& p : corners) {
        vertex_pcu v;
        v.position = p;
        v.normal = normal;
        m.vertices.push_back(v);
    }
    // Each three corners form a triangle with unshared vertices; one or two left over stay as
    // unused vertices. Writing i + 2 < size avoids the unsigned wrap that size - 2 would cause on
    // an empty list.
    for (std::uint32_t i = 0; i + 2 < m.vertices.size(); i += 3) {
        triangle t;
        t.indices[0] = i;
        t.indices[1] = i + 1;
        t.indices[2] = i + 2;
        m.triangles.push_back(t);
    }
    m.update_bounds();
    return m;
}

// Flips the winding, and so the sign of volume, but leaves the stored vertex normals as they were.
renderer::mesh reversed(renderer::mesh m) {
    for (triangle& t : m.triangles) std::swap(t.indices[1], t.indices[2]);
    return m;
}

// Plain concatenation: nothing is welded or cut, and overlapping parts both remain. The offset has
// to be read before the insert; after a box, index 0 of b becomes 24.
renderer::mesh joined(renderer::mesh a, const renderer::mesh& b) {
    const auto base = static_cast<std::uint32_t>(a.vertices.size());
    a.vertices.insert(a.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (triangle t : b.triangles) {
        for (std::uint32_t& i : t.indices) i += base;
        a.triangles.push_back(t);
    }
    a.update_bounds();
    return a;
}

// Sums the signed tetrahedra between the origin and each triangle, a · (b × c) / 6. The result is
// independent of position only for a closed mesh, and is positive when the winding faces outward.
double volume(const renderer::mesh& m) {
    double sum = 0.0;
    for (const triangle& t : m.triangles) {
        const core::vec3& a = m.vertices[t.indices[0]].position;
        const core::vec3& b = m.vertices[t.indices[1]].position;
        const core::vec3& c = m.vertices[t.indices[2]].position;
        const double cx = double(b.y) * c.z - double(b.z) * c.y;
        const double cy = double(b.z) * c.x - double(b.x) * c.z;
        const double cz = double(b.x) * c.y - double(b.y) * c.x;
        sum += a.x * cx + a.y * cy + a.z * cz;
    }
    return sum / 6.0;
}

// Casts n by n rays along z over the joint xy bounds and adds up the lengths inside the chosen
// combination: 0 is union, 1 is a minus b, 2 is intersection, any other kind is a alone. Crossings
// toggle inside and outside, so both meshes must be closed, but their winding is irrelevant. n
// must be positive.
double volume_by_rays(const renderer::mesh& a, const renderer::mesh& b, int kind, int n) {
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (const renderer::mesh* m : {&a, &b})
        for (const vertex_pcu& v : m->vertices) {
            lo[0] = std::min(lo[0], double(v.position.x));
            hi[0] = std::max(hi[0], double(v.position.x));
            lo[1] = std::min(lo[1], double(v.position.y));
            hi[1] = std::max(hi[1], double(v.position.y));
        }
    const double hx = (hi[0] - lo[0]) / n, hy = (hi[1] - lo[1]) / n;
    struct hit {
        double z;
        int mesh;
    };
    std::vector<std::vector<hit>> rays(static_cast<std::size_t>(n) * n);
    for (int id = 0; id < 2; ++id) {
        const renderer::mesh& m = id == 0 ? a : b;
        for (const triangle& t : m.triangles) {
            double p[3][3];
            for (int k = 0; k < 3; ++k) {
                const core::vec3& q = m.vertices[t.indices[k]].position;
                p[k][0] = q.x;
                p[k][1] = q.y;
                p[k][2] = q.z;
            }
            const double det = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
            // det is twice the signed area seen along z. Triangles parallel to the rays, such as
            // the side walls of a box, give zero and cannot be divided by.
            if (det == 0.0) continue;
            const double x0 = std::min({p[0][0], p[1][0], p[2][0]}), x1 = std::max({p[0][0], p[1][0], p[2][0]});
            const double y0 = std::min({p[0][1], p[1][1], p[2][1]}), y1 = std::max({p[0][1], p[1][1], p[2][1]});
            // Limits the work to cells near the triangle's xy bounds, rounded outward and clamped
            // to the grid; the u, v test below makes the actual decision.
            const int i0 = std::max(0, int(std::floor((x0 - lo[0]) / hx - 0.5)));
            const int i1 = std::min(n - 1, int(std::ceil((x1 - lo[0]) / hx)));
            const int j0 = std::max(0, int(std::floor((y0 - lo[1]) / hy - 0.5)));
            const int j1 = std::min(n - 1, int(std::ceil((y1 - lo[1]) / hy)));
            for (int i = i0; i <= i1; ++i)
                for (int j = j0; j <= j1; ++j) {
                    // Off the grid's symmetry lines, so no ray runs along an edge.
                    const double x = lo[0] + (i + 0.5) * hx + 1.3e-7, y = lo[1] + (j + 0.5) * hy + 2.9e-7;
                    // u and v are the weights of the second and third corner, and they also
                    // interpolate z at the hit. Dividing by the signed det makes the test work for
                    // either winding.
                    const double u = ((x - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (y - p[0][1])) / det;
                    const double v = ((p[1][0] - p[0][0]) * (y - p[0][1]) - (x - p[0][0]) * (p[1][1] - p[0][1])) / det;
                    if (u < 0.0 || v < 0.0 || u + v > 1.0) continue;
                    rays[std::size_t(i) * n + j].push_back(
                        {p[0][2] + u * (p[1][2] - p[0][2]) + v * (p[2][2] - p[0][2]), id});
                }
        }
    }
    double sum = 0.0;
    for (std::vector<hit>& r : rays) {
        std::sort(r.begin(), r.end(), [](const hit& l, const hit& h) { return l.z < h.z; });
        bool in_a = false, in_b = false;
        double prev = 0.0;
        for (const hit& e : r) {
            // Judges the span from prev to this hit, so it must run before the toggle. With a over
            // z 0 to 2 and b over 1 to 3, union adds 3, subtraction 1 and intersection 1. Before
            // the first hit both flags are false, so the initial prev is never used.
            const bool in = kind == 0 ? (in_a || in_b) : kind == 1 ? (in_a && !in_b) : kind == 2 ? (in_a && in_b) : in_a;
            if (in) sum += e.z - prev;
            (e.mesh == 0 ? in_a : in_b) = !(e.mesh == 0 ? in_a : in_b);
            prev = e.z;
        }
    }
    // Each ray stands for a column with a base of hx by hy.
    return sum * hx * hy;
}

// Returns an empty string when no edge has an open stretch, so a test can print the result
// directly as its failure message.
std::string open_edges(const renderer::mesh& m, float tol) {
    std::vector<directed_edge> edges;
    for (const triangle& t : m.triangles)
        for (int k = 0; k < 3; ++k)
            edges.push_back({m.vertices[t.indices[k]].position, m.vertices[t.indices[(k + 1) % 3]].position});
    // All of them are counted: the count tells a seam that is nearly closed from one that is not.
    std::size_t open = 0;
    std::string first;
    // Each edge is checked against the full list, itself included, which is why the list is
    // completed first.
    for (const directed_edge& e : edges) {
        const std::optional<open_stretch> s = first_open_stretch(e, edges, tol);
        if (!s) continue;
        if (open++ == 0)
            first = fmt::format("edge ({}, {}, {})-({}, {}, {}) at t={}: {} forward, {} back", e.p.x, e.p.y, e.p.z,
                                e.q.x, e.q.y, e.q.z, s->t, s->forward, s->back);
    }
    if (open == 0) return {};
    return fmt::format("{} edges with an open stretch, the first {}", open, first);
}

}  // namespace velmar::gamedev::renderer::csg::testing
