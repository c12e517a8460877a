/*
 * Builds the cube, cylinder, cone, sphere and torus as indexed triangle meshes around the origin.
 * Each generator starts a mesh that borrows the texture pointer, appends vertices and triangles,
 * and ends with finish_mesh, which derives normals and bounds from what was appended. Cube faces,
 * round sides and caps give neighbouring quads or segments vertices of their own, while the sphere
 * and torus share one grid whose seam column is doubled. Vertex and triangle indices follow
 * directly from the order of the push calls, so reordering a loop renumbers the mesh.
 */
#include "renderer/geometry/mesh_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmar::gamedev::renderer {

namespace {

// A quad corner before it has an index: only position and uv, since the other vertex fields keep
// their defaults.
struct corner {
    core::vec3 position;
    float u;
    float v;
};

// Colour, base_position and base_normal keep the defaults of vertex_pcu, and the normal stays zero
// until it is computed from the triangles.
vertex_pcu make_vertex(const core::vec3& position, float u, float v) {
    vertex_pcu out;
    out.position = position;
    out.uv = {u, v};
    return out;
}

// Returns an index rather than a reference, because a later push may move the vector's storage.
// Equal positions are not merged: the first call on an empty mesh gives 0, the next 1, even for
// the same point.
std::uint32_t push_vertex(mesh& m, const core::vec3& position, float u, float v) {
    m.vertices.push_back(make_vertex(position, u, v));
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// Alpha 255, single-sided and material slot 0 come from the defaults of triangle. The indices are
// not checked, so the vertices must belong to this mesh.
void push_triangle(mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    triangle t;
    t.indices[0] = a;
    t.indices[1] = b;
    t.indices[2] = c;
    m.triangles.push_back(t);
}

// Four fresh vertices A B C D, triangles (A B C) and (A C D).
void push_quad(mesh& m, const corner& a, const corner& b, const corner& c, const corner& d) {
    // Each push is a statement of its own because C++ leaves the evaluation order of function
    // arguments open, and the indices depend on it. On a mesh with 8 vertices the corners become
    // 8, 9, 10, 11 and the triangles (8 9 10) and (8 10 11).
    const std::uint32_t ia = push_vertex(m, a.position, a.u, a.v);
    const std::uint32_t ib = push_vertex(m, b.position, b.u, b.v);
    const std::uint32_t ic = push_vertex(m, c.position, c.u, c.v);
    const std::uint32_t id = push_vertex(m, d.position, d.u, d.v);
    push_triangle(m, ia, ib, ic);
    push_triangle(m, ia, ic, id);
}

// Only the raw pointer is stored and texture_owner stays empty, so the caller must keep the image
// alive for as long as the mesh uses it.
mesh start_mesh(const core::pixel_data* texture) {
    mesh m;
    m.texture = texture;
    return m;
}

// Must come after the last vertex and triangle, because anything appended later would be missing
// from the normals and the bounds.
void finish_mesh(mesh& m) {
    m.compute_vertex_normals();
    m.update_bounds();
}

// n must not be zero. The callers raise their counts to at least 1 or go through safe_frac. For i
// == n the result is exactly 1, which the cone's apex relies on.
float frac(int i, int n) { return static_cast<float>(i) / static_cast<float>(n); }

// Angle of segment i of n: the float fraction doubled in float, times pi in double.
float segment_angle(int i, int n) {
    // Segment 1 of 4 gives 0.25, doubled 0.5, times pi about 1.5708. At i == n the angle is a
    // rounded full turn, so the closing point may differ from the first one in its last bits.
    const float doubled = 2.0f * frac(i, n);
    return static_cast<float>(static_cast<double>(doubled) * std::numbers::pi);
}

// Cap of a cylinder or cone: centre, then per segment two fresh rim vertices.
void push_cap(mesh& m, float radius, float y, int n, bool bottom) {
    // The disc is laid onto the texture with its centre at (0.5, 0.5).
    const std::uint32_t centre = push_vertex(m, {0.0f, y, 0.0f}, 0.5f, 0.5f);
    for (int i = 0; i < n; ++i) {
        const float a1 = segment_angle(i, n);
        const float a2 = segment_angle(i + 1, n);
        const float c1 = std::cos(a1), s1 = std::sin(a1);
        const float c2 = std::cos(a2), s2 = std::sin(a2);
        // Cosine and sine run from -1 to 1 and are mapped to 0 to 1 for the uv: angle 0 lands on
        // (1, 0.5), a quarter turn on (0.5, 1).
        const std::uint32_t r1 = push_vertex(m, {radius * c1, y, radius * s1}, c1 * 0.5f + 0.5f, s1 * 0.5f + 0.5f);
        const std::uint32_t r2 = push_vertex(m, {radius * c2, y, radius * s2}, c2 * 0.5f + 0.5f, s2 * 0.5f + 0.5f);
        // The rim runs the same way round in both caps, so one of them must swap its rim corners
        // to face the opposite way. For the top, (centre, r1, r2) gives a normal towards -y, into
        // the solid; the bottom needs +y.
        if (bottom) {
            push_triangle(m, centre, r2, r1);
        } else {
            push_triangle(m, centre, r1, r2);
        }
    }
}

}  // namespace

// Lays an axis-aligned box out as six separate grids of quads. No vertex is shared between faces,
// so averaged normals cannot round off the edges. Segment counts below 1 count as 1.
mesh create_cube_mesh(const core::pixel_data* texture, float size, const core::vec3& axis_scale, int segments_x,
                      int segments_y, int segments_z) {
    const int nx = std::max(1, segments_x);
    const int ny = std::max(1, segments_y);
    const int nz = std::max(1, segments_z);
    const float hx = size * axis_scale.x * 0.5f;
    const float hy = size * axis_scale.y * 0.5f;
    const float hz = size * axis_scale.z * 0.5f;
    const float dx = size * axis_scale.x / static_cast<float>(nx);
    const float dy = size * axis_scale.y / static_cast<float>(ny);
    const float dz = size * axis_scale.z / static_cast<float>(nz);
    // Grid line i along x, counted from the negative side. With size 2, x scale 1.5 and 3
    // segments, hx is 1.5 and dx is 1, so the lines lie at -1.5, -0.5, 0.5 and 1.5. Neighbouring
    // quads call it with the same i and so meet without a gap.
    auto gx = [&](int i) { return static_cast<float>(i) * dx - hx; };
    auto gy = [&](int j) { return static_cast<float>(j) * dy - hy; };
    auto gz = [&](int k) { return static_cast<float>(k) * dz - hz; };

    mesh m = start_mesh(texture);
    // The casts come before the products, so large segment counts are multiplied as size_t and not
    // as int.
    const std::size_t quads = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) +
                              static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz) +
                              static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz);
    m.vertices.reserve(quads * 4);
    m.triangles.reserve(quads * 2);

    for (int j = 0; j < ny; ++j) {  // z = -hz
        for (int i = 0; i < nx; ++i) {
            push_quad(m, {{gx(i), gy(j), -hz}, frac(i, nx), frac(j, ny)},
                      {{gx(i + 1), gy(j), -hz}, frac(i + 1, nx), frac(j, ny)},
                      {{gx(i + 1), gy(j + 1), -hz}, frac(i + 1, nx), frac(j + 1, ny)},
                      {{gx(i), gy(j + 1), -hz}, frac(i, nx), frac(j + 1, ny)});
        }
    }
    for (int j = 0; j < ny; ++j) {  // z = +hz
        for (int i = 0; i < nx; ++i) {
            push_quad(m, {{gx(i + 1), gy(j), hz}, 1.0f - frac(i + 1, nx), frac(j, ny)},
                      {{gx(i), gy(j), hz}, 1.0f - frac(i, nx), frac(j, ny)},
                      {{gx(i), gy(j + 1), hz}, 1.0f - frac(i, nx), frac(j + 1, ny)},
                      {{gx(i + 1), gy(j + 1), hz}, 1.0f - frac(i + 1, nx), frac(j + 1, ny)});
        }
    }
    // Here z takes the part of x, and the corners again start at the higher line so that the
    // normal points to +x.
    for (int j = 0; j < ny; ++j) {  // x = -hx
        for (int k = 0; k < nz; ++k) {
            push_quad(m, {{-hx, gy(j), gz(k + 1)}, 1.0f - frac(k + 1, nz), frac(j, ny)},
                      {{-hx, gy(j), gz(k)}, 1.0f - frac(k, nz), frac(j, ny)},
                      {{-hx, gy(j + 1), gz(k)}, 1.0f - frac(k, nz), frac(j + 1, ny)},
                      {{-hx, gy(j + 1), gz(k + 1)}, 1.0f - frac(k + 1, nz), frac(j + 1, ny)});
        }
    }
    for (int j = 0; j < ny; ++j) {  // x = +hx
        for (int k = 0; k < nz; ++k) {
            push_quad(m, {{hx, gy(j), gz(k)}, frac(k, nz), frac(j, ny)},
                      {{hx, gy(j), gz(k + 1)}, frac(k + 1, nz), frac(j, ny)},
                      {{hx, gy(j + 1), gz(k + 1)}, frac(k + 1, nz), frac(j + 1, ny)},
                      {{hx, gy(j + 1), gz(k)}, frac(k, nz), frac(j + 1, ny)});
        }
    }
    // Starting each quad at k + 1 turns its normal up into the box; the y = +hy face starts at k
    // and mirrors v instead.
    for (int k = 0; k < nz; ++k) {  // y = -hy
        for (int i = 0; i < nx; ++i) {
            push_quad(m, {{gx(i), -hy, gz(k + 1)}, frac(i, nx), frac(k + 1, nz)},
                      {{gx(i + 1), -hy, gz(k + 1)}, frac(i + 1, nx), frac(k + 1, nz)},
                      {{gx(i + 1), -hy, gz(k)}, frac(i + 1, nx), frac(k, nz)},
                      {{gx(i), -hy, gz(k)}, frac(i, nx), frac(k, nz)});
        }
    }
    for (int k = 0; k < nz; ++k) {  // y = +hy
        for (int i = 0; i < nx; ++i) {
            push_quad(m, {{gx(i), hy, gz(k)}, frac(i, nx), 1.0f - frac(k, nz)},
                      {{gx(i + 1), hy, gz(k)}, frac(i + 1, nx), 1.0f - frac(k, nz)},
                      {{gx(i + 1), hy, gz(k + 1)}, frac(i + 1, nx), 1.0f - frac(k + 1, nz)},
                      {{gx(i), hy, gz(k + 1)}, frac(i, nx), 1.0f - frac(k + 1, nz)});
        }
    }
    finish_mesh(m);
    return m;
}

namespace {

// Side of a cylinder (constant radius) or a cone (radius shrinking to an apex, whose
// top row is single triangles), then the bottom cap; the cylinder adds its top cap.
mesh build_round_solid(const core::pixel_data* texture, float radius, float height, int segments,
                       int horizontal_segments, bool cone) {
    // Fewer than 3 segments enclose no volume, so the count is raised; one row is the least that
    // joins bottom and top.
    const int n = std::max(3, segments);
    const int h = std::max(1, horizontal_segments);
    const float half = height * 0.5f;
    // Rows climb from -half to +half: height 4 with 2 rows gives y of -2, 0 and 2.
    auto ring_y = [&](int j) { return frac(j, h) * height - half; };
    // A cone of radius 2 with 4 rows has ring radii 2, 1.5, 1, 0.5 and 0.
    auto ring_r = [&](int j) { return cone ? (1.0f - frac(j, h)) * radius : radius; };

    mesh m = start_mesh(texture);
    // Segments are the outer loop and rows the inner one, so a segment's column of side vertices
    // is contiguous: 4 for each cylinder row, and 3 instead of 4 in a cone's last row.
    for (int i = 0; i < n; ++i) {
        const float a1 = segment_angle(i, n);
        const float a2 = segment_angle(i + 1, n);
        const float c1 = std::cos(a1), s1 = std::sin(a1);
        const float c2 = std::cos(a2), s2 = std::sin(a2);
        for (int j = 0; j < h; ++j) {
            const float y0 = ring_y(j), y1 = ring_y(j + 1);
            const float r0 = ring_r(j), r1 = ring_r(j + 1);
            // v is 1 at the bottom ring and 0 at the top, opposite to the direction of y.
            const float v0 = 1.0f - frac(j, h), v1 = 1.0f - frac(j + 1, h);
            const corner a{{r0 * c1, y0, r0 * s1}, frac(i, n), v0};
            const corner b{{r0 * c2, y0, r0 * s2}, frac(i + 1, n), v0};
            const corner c{{r1 * c2, y1, r1 * s2}, frac(i + 1, n), v1};
            // In this row r1 is zero, so a fourth corner would coincide with c and the quad's
            // second triangle would have no area. Each segment still gets its own apex vertex,
            // with its own u.
            if (cone && j + 1 == h) {
                const std::uint32_t ia = push_vertex(m, a.position, a.u, a.v);
                const std::uint32_t ib = push_vertex(m, b.position, b.u, b.v);
                const std::uint32_t ic = push_vertex(m, c.position, c.u, c.v);
                push_triangle(m, ia, ib, ic);
            } else {
                push_quad(m, a, b, c, {{r1 * c1, y1, r1 * s1}, frac(i, n), v1});
            }
        }
    }
    // Caps follow all side vertices. With 3 segments and 1 row a cylinder has side vertices 0 to
    // 11, the bottom cap 12 to 18 and the top cap 19 to 25.
    push_cap(m, radius, -half, n, true);
    if (!cone) push_cap(m, radius, half, n, false);
    finish_mesh(m);
    return m;
}

}  // namespace

mesh create_cylinder_mesh(const core::pixel_data* texture, float radius, float height, int segments,
                          int horizontal_segments) {
    return build_round_solid(texture, radius, height, segments, horizontal_segments, false);
}

// The origin lies at half height, not on the base: the base is at -height / 2 and the apex at
// +height / 2.
mesh create_cone_mesh(const core::pixel_data* texture, float radius, float height, int segments,
                      int horizontal_segments) {
    return build_round_solid(texture, radius, height, segments, horizontal_segments, true);
}

// Lays out rings + 1 rows of segments + 1 vertices, from the pole at +y down to the one at -y. The
// last column repeats the first in place but has u 1 instead of 0, so the texture does not run
// backwards across the seam. The counts are not raised to a minimum.
mesh create_sphere_mesh(const core::pixel_data* texture, float radius, int segments, int rings) {
    mesh m = start_mesh(texture);
    // A zero count would divide by zero; such a sphere has no triangles, so its grid may sit at 0.
    auto safe_frac = [](int i, int n) { return n > 0 ? frac(i, n) : 0.0f; };
    for (int i = 0; i <= rings; ++i) {
        const float v = safe_frac(i, rings);
        const float phi = static_cast<float>(static_cast<double>(v) * std::numbers::pi);
        for (int j = 0; j <= segments; ++j) {
            const float u = safe_frac(j, segments);
            const float theta = static_cast<float>(static_cast<double>(2.0f * u) * std::numbers::pi);
            // Distance of this row from the y axis: zero at the first pole and the full radius
            // halfway down.
            const float ring = std::sin(phi) * radius;
            push_vertex(m, {std::cos(theta) * ring, std::cos(phi) * radius, std::sin(theta) * ring}, u, v);
        }
    }
    // Keeps a negative count from being cast to unsigned; with no segments there are no quads to
    // join.
    if (segments > 0) {
        const std::uint32_t stride = static_cast<std::uint32_t>(segments) + 1;
        for (int i = 0; i < rings; ++i) {
            for (int j = 0; j < segments; ++j) {
                // With 4 segments the stride is 5, so ring 1, segment 2 joins vertices 7, 8, 12
                // and 13.
                const std::uint32_t a = static_cast<std::uint32_t>(i) * stride + static_cast<std::uint32_t>(j);
                const std::uint32_t b = a + 1;
                const std::uint32_t c = a + stride;
                const std::uint32_t d = c + 1;
                // In the first row a and b both sit on the pole, so this triangle has no area
                // there. It is kept, which makes the triangle count a plain 2 * rings * segments.
                push_triangle(m, a, c, b);
                push_triangle(m, b, c, d);
            }
        }
    }
    finish_mesh(m);
    return m;
}

// Sweeps a tube around the y axis: phi goes round the ring and theta round the tube. Both closing
// rows are doubled so that u and v each reach 1, and counts below 3 are raised to 3.
mesh create_torus_mesh(const core::pixel_data* texture, float major_radius, float minor_radius, int major_segments,
                       int minor_segments) {
    const int big = std::max(3, major_segments);
    const int small = std::max(3, minor_segments);
    mesh m = start_mesh(texture);
    for (int i = 0; i <= big; ++i) {
        const float u = frac(i, big);
        // The angle is worked out wholly in float, unlike segment_angle; switching to that helper
        // could change the last bits of the positions.
        const float phi = (u + u) * 3.1415927f;
        const float cp = std::cos(phi), sp = std::sin(phi);
        for (int j = 0; j <= small; ++j) {
            const float v = frac(j, small);
            const float theta = (v + v) * 3.1415927f;
            const float ct = std::cos(theta), st = std::sin(theta);
            // Distance from the y axis: with radii 2 and 0.5 it runs from 2.5 on the outer side to
            // 1.5 on the inner side.
            const float ring = ct * minor_radius + major_radius;
            const std::uint32_t index = push_vertex(m, {ring * cp, st * minor_radius, ring * sp}, u, v);
            m.vertices[index].normal = core::normalize(core::vec3{ct * cp, st, ct * sp});
        }
    }
    const std::uint32_t stride = static_cast<std::uint32_t>(small) + 1;
    for (int i = 0; i < big; ++i) {
        for (int k = 0; k < small; ++k) {
            // With 3 tube segments the stride is 4, so i = 1, k = 2 gives a = 6 and next_ring =
            // 10, and the triangles (6 10 7) and (7 10 11).
            const std::uint32_t a = static_cast<std::uint32_t>(i) * stride + static_cast<std::uint32_t>(k);
            const std::uint32_t next_ring = a + stride;
            push_triangle(m, a, next_ring, a + 1);
            push_triangle(m, a + 1, next_ring, next_ring + 1);
        }
    }
    finish_mesh(m);
    return m;
}

}  // namespace velmar::gamedev::renderer
