#include "renderer/geometry/mesh_primitives.h"

#include <gtest/gtest.h>

#include "renderer/geometry/vec3_expect.h"

#include <cmath>
#include <initializer_list>

#include "core/pixel_data.h"

namespace velmar::gamedev::renderer {
namespace {

using core::vec3;

using testing::expect_near;

// Shared builder contract: default colours, base slots, triangle flags, valid indices, fresh bounds.
void expect_builder_defaults(const mesh& m, const core::pixel_data* texture) {
    EXPECT_EQ(m.texture, texture);
    EXPECT_FALSE(m.texture_owner);
    EXPECT_TRUE(m.material_texture_ids.empty());
    EXPECT_EQ(m.shading_model, 0);
    for (const vertex_pcu& v : m.vertices) {
        EXPECT_EQ(v.color, (color_u8{255, 255, 255, 255}));
        EXPECT_EQ(v.base_position, (vec3{0, 0, 0}));
        EXPECT_EQ(v.base_normal, (vec3{0, 1, 0}));
    }
    for (const triangle& t : m.triangles) {
        EXPECT_EQ(t.alpha, 255);
        EXPECT_EQ(t.double_sided, 0);
        EXPECT_EQ(t.material_slot, 0);
        for (std::uint32_t i : t.indices) EXPECT_LT(i, m.vertices.size());
    }
    mesh refreshed = m;
    refreshed.update_bounds();
    EXPECT_EQ(refreshed.bounds.min, m.bounds.min);
    EXPECT_EQ(refreshed.bounds.max, m.bounds.max);
}

// Every face normal points toward the centroid of the mesh (into the solid).
void expect_inward(const mesh& m, const vec3& inside) {
    for (const triangle& t : m.triangles) {
        const vec3& p0 = m.vertices[t.indices[0]].position;
        const vec3 n = core::cross(m.vertices[t.indices[1]].position - p0, m.vertices[t.indices[2]].position - p0);
        if (core::length(n) <= 1e-8f) continue;
        const vec3 c = (p0 + m.vertices[t.indices[1]].position + m.vertices[t.indices[2]].position) * (1.0f / 3.0f);
        EXPECT_GT(core::dot(n, inside - c), 0.0f);
    }
}

TEST(CubeMesh, CountsClampedSegmentsAndBounds) {
    const core::pixel_data pixels{};
    const mesh unit = create_cube_mesh(&pixels, 3.0f, {1, 1, 1}, 0, -2, 0);
    EXPECT_EQ(unit.vertices.size(), 24u);
    EXPECT_EQ(unit.triangles.size(), 12u);
    EXPECT_EQ(unit.bounds.min, (vec3{-1.5f, -1.5f, -1.5f}));
    expect_builder_defaults(unit, &pixels);
    expect_inward(unit, {0, 0, 0});

    const mesh scaled = create_cube_mesh(nullptr, 2.0f, {1, 2, 3}, 2, 3, 4);
    EXPECT_EQ(scaled.vertices.size(), 8u * (2 * 3 + 3 * 4 + 2 * 4));
    EXPECT_EQ(scaled.triangles.size(), 4u * (2 * 3 + 3 * 4 + 2 * 4));
    EXPECT_EQ(scaled.bounds.min, (vec3{-1, -2, -3}));
    EXPECT_EQ(scaled.bounds.max, (vec3{1, 2, 3}));
    expect_builder_defaults(scaled, nullptr);
}

TEST(CubeMesh, FixedVertexOrderUvsAndInwardNormals) {
    const mesh m = create_cube_mesh(nullptr, 2.0f, {1, 1, 1}, 1, 1, 1);
    struct expected_vertex {
        std::size_t index;
        vec3 position;
        float u, v;
    };
    // First corner A and third corner C of each face, in face order.
    const expected_vertex table[] = {
        {0, {-1, -1, -1}, 0, 0}, {2, {1, 1, -1}, 1, 1},   // z = -hz
        {4, {1, -1, 1}, 0, 0},   {6, {-1, 1, 1}, 1, 1},   // z = +hz
        {8, {-1, -1, 1}, 0, 0},  {10, {-1, 1, -1}, 1, 1}, // x = -hx
        {12, {1, -1, -1}, 0, 0}, {14, {1, 1, 1}, 1, 1},   // x = +hx
        {16, {-1, -1, 1}, 0, 1}, {18, {1, -1, -1}, 1, 0}, // y = -hy
        {20, {-1, 1, -1}, 0, 1}, {22, {1, 1, 1}, 1, 0},   // y = +hy
    };
    for (const expected_vertex& e : table) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(m.vertices[e.index].position, e.position);
        EXPECT_EQ(m.vertices[e.index].uv.u, e.u);
        EXPECT_EQ(m.vertices[e.index].uv.v, e.v);
    }
    EXPECT_EQ(m.triangles[0].indices[0], 0u);
    EXPECT_EQ(m.triangles[0].indices[1], 1u);
    EXPECT_EQ(m.triangles[0].indices[2], 2u);
    EXPECT_EQ(m.triangles[1].indices[0], 0u);
    EXPECT_EQ(m.triangles[1].indices[1], 2u);
    EXPECT_EQ(m.triangles[1].indices[2], 3u);
    const vec3 inward[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int face = 0; face < 6; ++face) {
        for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(m.vertices[face * 4 + corner].normal, inward[face]);
    }
}

TEST(CylinderMesh, ClampsCountsLayoutAndCapNormals) {
    const mesh m = create_cylinder_mesh(nullptr, 1.0f, 2.0f, 2, 0);
    EXPECT_EQ(m.vertices.size(), 12u + 14u);
    EXPECT_EQ(m.triangles.size(), 12u);
    expect_builder_defaults(m, nullptr);
    expect_inward(m, {0, 0, 0});
    // Side quad 0: A at angle 0 on the bottom ring, uv (0, 1); D on the top ring, uv (0, 0).
    EXPECT_EQ(m.vertices[0].position, (vec3{1, -1, 0}));
    EXPECT_EQ(m.vertices[0].uv.v, 1.0f);
    EXPECT_EQ(m.vertices[3].position, (vec3{1, 1, 0}));
    // Bottom cap centre follows the side, top cap centre follows the bottom cap.
    EXPECT_EQ(m.vertices[12].position, (vec3{0, -1, 0}));
    EXPECT_EQ(m.vertices[12].uv.u, 0.5f);
    EXPECT_EQ(m.vertices[19].position, (vec3{0, 1, 0}));
    for (std::size_t i = 19; i < 26; ++i) expect_near(m.vertices[i].normal, {0, -1, 0});
    for (std::size_t i = 12; i < 19; ++i) expect_near(m.vertices[i].normal, {0, 1, 0});
    // Bottom cap triangles are (centre, R2, R1).
    EXPECT_EQ(m.triangles[6].indices[0], 12u);
    EXPECT_EQ(m.triangles[6].indices[1], 14u);
    EXPECT_EQ(m.triangles[6].indices[2], 13u);
    EXPECT_EQ(m.triangles[9].indices[1], 20u);
}

TEST(ConeMesh, SingleRowHasTrianglesOnlyAndInwardSide) {
    const int n = 5;
    const mesh m = create_cone_mesh(nullptr, 1.0f, 2.0f, n, 1);
    EXPECT_EQ(m.vertices.size(), static_cast<std::size_t>(3 * n + 2 * n + 1));
    EXPECT_EQ(m.triangles.size(), static_cast<std::size_t>(2 * n));
    EXPECT_EQ(m.vertices[2].position, (vec3{0, 1, 0}));  // C of the first top-row triangle is the apex
    expect_builder_defaults(m, nullptr);
    expect_inward(m, {0, -0.5f, 0});

    const mesh rows = create_cone_mesh(nullptr, 1.0f, 2.0f, 4, 3);
    EXPECT_EQ(rows.vertices.size(), static_cast<std::size_t>(4 * (4 * 3 - 1) + 2 * 4 + 1));
    EXPECT_EQ(rows.triangles.size(), static_cast<std::size_t>(4 * (2 * 3 - 1) + 4));
}

struct layout_vertex {
    std::size_t index;
    vec3 position;
    float u, v;
};

struct layout_triangle {
    std::size_t index;
    std::uint32_t a, b, c;
};

void expect_layout(const mesh& m, std::initializer_list<layout_vertex> vertices,
                   std::initializer_list<layout_triangle> triangles) {
    for (const layout_vertex& e : vertices) {
        SCOPED_TRACE(::testing::Message() << "vertex " << e.index);
        ASSERT_LT(e.index, m.vertices.size());
        expect_near(m.vertices[e.index].position, e.position);
        EXPECT_NEAR(m.vertices[e.index].uv.u, e.u, 1e-6f);
        EXPECT_NEAR(m.vertices[e.index].uv.v, e.v, 1e-6f);
    }
    for (const layout_triangle& e : triangles) {
        SCOPED_TRACE(::testing::Message() << "triangle " << e.index);
        ASSERT_LT(e.index, m.triangles.size());
        EXPECT_EQ(m.triangles[e.index].indices[0], e.a);
        EXPECT_EQ(m.triangles[e.index].indices[1], e.b);
        EXPECT_EQ(m.triangles[e.index].indices[2], e.c);
    }
}

TEST(CylinderMesh, SideRowsThenBottomAndTopCapsWithTheirUvs) {
    // Radius 2, height 4, 4 segments, 2 rows: quads by segment, then row; 32 side vertices.
    const mesh m = create_cylinder_mesh(nullptr, 2.0f, 4.0f, 4, 2);
    ASSERT_EQ(m.vertices.size(), 32u + 2u * 9u);
    expect_layout(m,
                  {
                      {12, {0, 0, 2}, 0.25f, 0.5f},   // segment 1, row 1: A
                      {13, {-2, 0, 0}, 0.5f, 0.5f},   // B
                      {14, {-2, 2, 0}, 0.5f, 0.0f},   // C
                      {15, {0, 2, 2}, 0.25f, 0.0f},   // D
                      {32, {0, -2, 0}, 0.5f, 0.5f},   // bottom centre
                      {35, {0, -2, 2}, 0.5f, 1.0f},   // bottom R1 of segment 1
                      {36, {-2, -2, 0}, 0.0f, 0.5f},  // bottom R2 of segment 1
                      {41, {0, 2, 0}, 0.5f, 0.5f},    // top centre
                      {44, {0, 2, 2}, 0.5f, 1.0f},    // top R1 of segment 1
                  },
                  {{6, 12, 13, 14}, {7, 12, 14, 15}, {17, 32, 36, 35}, {21, 41, 44, 45}});
}

TEST(ConeMesh, RowsNarrowToTheApexAndOnlyTheBaseIsCapped) {
    // Radius 2, height 4, 4 segments, 2 rows: per segment a quad, then the apex triangle (7 vertices).
    const mesh m = create_cone_mesh(nullptr, 2.0f, 4.0f, 4, 2);
    ASSERT_EQ(m.vertices.size(), 4u * 7u + 9u);
    EXPECT_EQ(m.triangles.size(), 4u * 3u + 4u);
    expect_layout(m,
                  {
                      {7, {0, -2, 2}, 0.25f, 1.0f},   // segment 1, row 0: A on the base ring
                      {8, {-2, -2, 0}, 0.5f, 1.0f},   // B
                      {9, {-1, 0, 0}, 0.5f, 0.5f},    // C on the half-radius ring
                      {10, {0, 0, 1}, 0.25f, 0.5f},   // D
                      {11, {0, 0, 1}, 0.25f, 0.5f},   // row 1: A
                      {12, {-1, 0, 0}, 0.5f, 0.5f},   // B
                      {13, {0, 2, 0}, 0.5f, 0.0f},    // C, the apex
                      {28, {0, -2, 0}, 0.5f, 0.5f},   // base centre
                      {31, {0, -2, 2}, 0.5f, 1.0f},   // base R1 of segment 1
                  },
                  {{3, 7, 8, 9}, {4, 7, 9, 10}, {5, 11, 12, 13}, {13, 28, 32, 31}});
}

TEST(SphereMesh, GridLayoutPolesAndInwardNormals) {
    const mesh m = create_sphere_mesh(nullptr, 2.0f, 8, 4);
    ASSERT_EQ(m.vertices.size(), 45u);
    EXPECT_EQ(m.triangles.size(), 64u);
    EXPECT_EQ(m.vertices.front().position, (vec3{0, 2, 0}));
    EXPECT_EQ(m.vertices.front().uv.u, 0.0f);
    expect_near(m.vertices.back().position, {0, -2, 0});
    EXPECT_EQ(m.vertices.back().uv.u, 1.0f);
    EXPECT_EQ(m.vertices.back().uv.v, 1.0f);
    // Triangles (a, c, b) then (b, c, d).
    EXPECT_EQ(m.triangles[0].indices[0], 0u);
    EXPECT_EQ(m.triangles[0].indices[1], 9u);
    EXPECT_EQ(m.triangles[0].indices[2], 1u);
    EXPECT_EQ(m.triangles[1].indices[2], 10u);
    // Ring 2 (the equator), column 0 lies at (r, 0, 0) and faces inward.
    expect_near(m.vertices[2 * 9].position, {2, 0, 0});
    EXPECT_LT(m.vertices[2 * 9].normal.x, -0.9f);
    expect_builder_defaults(m, nullptr);
}

TEST(SphereMesh, ZeroAndNegativeCounts) {
    EXPECT_TRUE(create_sphere_mesh(nullptr, 1.0f, 0, 4).triangles.empty());
    EXPECT_TRUE(create_sphere_mesh(nullptr, 1.0f, 8, 0).triangles.empty());
    const mesh negative = create_sphere_mesh(nullptr, 1.0f, -3, 4);
    EXPECT_TRUE(negative.vertices.empty());
    EXPECT_TRUE(negative.triangles.empty());
}

TEST(TorusMesh, ClampsAndWindsInwardIntoTheTube) {
    const mesh m = create_torus_mesh(nullptr, 2.0f, 0.5f, 2, 2);
    EXPECT_EQ(m.vertices.size(), 16u);
    EXPECT_EQ(m.triangles.size(), 18u);
    expect_builder_defaults(m, nullptr);

    const mesh fine = create_torus_mesh(nullptr, 2.0f, 0.5f, 16, 8);
    // Vertex (0, 0) sits on the outer equator at (2.5, 0, 0); its normal points back to the tube centre.
    expect_near(fine.vertices[0].position, {2.5f, 0, 0});
    EXPECT_EQ(fine.vertices[9].uv.u, 1.0f / 16.0f);
    EXPECT_EQ(fine.triangles[0].indices[0], 0u);
    EXPECT_EQ(fine.triangles[0].indices[1], 9u);
    EXPECT_EQ(fine.triangles[0].indices[2], 1u);
    EXPECT_EQ(fine.triangles[1].indices[2], 10u);
    const vec3 mid = fine.vertices[9 * 4 + 2].position;  // i = 4 (phi = pi/2), j = 2 (theta = pi/2): the top
    expect_near(mid, {0, 0.5f, 2.0f});
    EXPECT_LT(fine.vertices[9 * 4 + 2].normal.y, -0.9f);
    // i = 4, j = 4: the inner equator at (0, 0, 1.5); the tube centre lies toward +z.
    expect_near(fine.vertices[9 * 4 + 4].position, {0, 0, 1.5f});
    EXPECT_GT(fine.vertices[9 * 4 + 4].normal.z, 0.9f);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
