#include "renderer/csg/welding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmar::gamedev::renderer::csg {
namespace {

vertex_pcu vert(core::vec3 p, core::vec3 n = {0, 0, 1}, float u = 0.0f) {
    vertex_pcu v;
    v.position = p;
    v.normal = n;
    v.uv = {u, 0.0f};
    return v;
}

void add_tri(renderer::mesh& m, vertex_pcu a, vertex_pcu b, vertex_pcu c) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back(a);
    m.vertices.push_back(b);
    m.vertices.push_back(c);
    triangle t;
    t.indices[0] = base;
    t.indices[1] = base + 1;
    t.indices[2] = base + 2;
    m.triangles.push_back(t);
}

TEST(CsgWeld, SharedEdgeIsWeldedHardEdgeIsNot) {
    renderer::mesh m;
    add_tri(m, vert({0, 0, 0}), vert({1, 0, 0}), vert({0, 1, 0}));
    add_tri(m, vert({1, 0, 0}), vert({1, 1, 0}), vert({0, 1, 0}));
    diagnostics d;
    weld_and_clean(m, d, 1e-8f);
    EXPECT_EQ(d.vertices_welded, 2);
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.triangles[1].indices[0], m.triangles[0].indices[1]);
    EXPECT_EQ(m.bounds.max, (core::vec3{1, 1, 0}));

    renderer::mesh hard;
    add_tri(hard, vert({0, 0, 0}), vert({1, 0, 0}), vert({0, 1, 0}));
    add_tri(hard, vert({1, 0, 0}, {1, 0, 0}), vert({1, 1, 0}, {1, 0, 0}, 0.5f), vert({0, 1, 0}, {0, 0, 1}, 0.5f));
    diagnostics dh;
    weld_and_clean(hard, dh, 1e-8f);
    EXPECT_EQ(dh.vertices_welded, 0);  // other normal, other uv
    EXPECT_EQ(hard.vertices.size(), 6u);
}

TEST(CsgWeld, DegenerateAndDuplicateFacesAreRemovedAndCounted) {
    renderer::mesh m;
    add_tri(m, vert({0, 0, 0}), vert({1, 0, 0}), vert({0, 1, 0}));
    add_tri(m, vert({0, 0, 0}), vert({0, 1, 0}), vert({1, 0, 0}));  // the reverse face
    add_tri(m, vert({0, 0, 0}), vert({1, 0, 0}), vert({2, 0, 0}));  // zero area
    triangle repeated;
    repeated.indices[0] = 0;
    repeated.indices[1] = 0;
    repeated.indices[2] = 1;
    triangle out_of_range;
    out_of_range.indices[2] = 99;
    m.triangles.push_back(repeated);
    m.triangles.push_back(out_of_range);
    diagnostics d;
    weld_and_clean(m, d, 1e-8f);
    EXPECT_EQ(d.degenerate_removed, 3);
    EXPECT_EQ(d.duplicate_faces_removed, 1);
    ASSERT_EQ(m.triangles.size(), 1u);
    EXPECT_EQ(m.vertices.size(), 4u);  // (2, 0, 0) stays though nothing uses it
}

TEST(CsgWeld, NormalsAreRepairedAndNonFiniteInputIsSafe) {
    renderer::mesh m;
    add_tri(m, vert({0, 0, 0}, {0, 0, 0}), vert({1, 0, 0}, {0, 0, 3}), vert({0, 1, 0}, {0, 0, 0}));
    m.vertices.push_back(vert({5, 5, 5}, {0, 0, 0}));  // used by nothing
    diagnostics d;
    weld_and_clean(m, d, 1e-8f);
    EXPECT_EQ(m.vertices[0].normal, (core::vec3{0, 0, 1}));  // from the face
    EXPECT_EQ(m.vertices[1].normal, (core::vec3{0, 0, 1}));  // normalised
    EXPECT_EQ(m.vertices[3].normal, (core::vec3{0, 1, 0}));  // no face
    EXPECT_EQ(m.vertices[3].base_normal, (core::vec3{0, 1, 0}));

    renderer::mesh bad;
    add_tri(bad, vert({std::nanf(""), 0, 0}), vert({1e30f, 0, 0}), vert({-INFINITY, 1, 0}));
    add_tri(bad, vert({std::nanf(""), 0, 0}), vert({1e30f, 0, 0}), vert({-INFINITY, 1, 0}));
    diagnostics db;
    weld_and_clean(bad, db, 1e-8f);  // must not trip the sanitizers
    EXPECT_LE(bad.vertices.size(), 6u);
}

TEST(CsgWeld, KeyHashFollowsTheFieldsInOrder) {
    const weld_key a{{1, 2, 3, 4, 5, 6, 7, 8}};
    const weld_key b{{2, 1, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(weld_key_hash{}(a), weld_key_hash{}(a));
    EXPECT_NE(weld_key_hash{}(a), weld_key_hash{}(b));
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgWeld, KeyHashValues) {
    // FNV-1a over each field's bytes from the lowest, folded in field order.
    EXPECT_EQ(weld_key_hash{}(weld_key{{1, 2, 3, 4, 5, 6, 7, 8}}), std::size_t{0xfc282c0ad32c79a4ull});
    EXPECT_EQ(weld_key_hash{}(weld_key{{0, 0, 0, 0, 0, 0, 0, 0}}), std::size_t{0x54921f76285eb4c5ull});
    EXPECT_EQ(weld_key_hash{}(weld_key{{-1, 2, -3, 4, -5, 6, -7, 1000000}}), std::size_t{0xb935156c1571fb20ull});
}

TEST(CsgWeld, CellsByRoundingFirstVertexWinsAndWeldMadeSliversStay) {
    // x / 1e-6 rounds to 1, 2 and 2: the two points 0.2e-6 apart across a cell
    // border stay apart, the two 0.8e-6 apart inside one cell merge.
    renderer::mesh m;
    vertex_pcu first = vert({1.6e-6f, 0, 0});
    first.color = {10, 20, 30, 40};
    vertex_pcu second = vert({2.4e-6f, 0, 0});
    second.color = {99, 99, 99, 99};
    add_tri(m, vert({1.4e-6f, 0, 0}), vert({0, 1, 0}), vert({0, 0, 1}));
    add_tri(m, first, vert({0, 1, 0}), second);  // area above the tolerance, but b and c share a cell
    diagnostics d;
    weld_and_clean(m, d, 1e-8f);
    EXPECT_EQ(d.degenerate_removed, 0);
    EXPECT_EQ(d.vertices_welded, 2);  // (0, 1, 0) once, and the 2.4e-6 point
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_NE(m.triangles[0].indices[0], m.triangles[1].indices[0]);
    // The collapsed triangle is not cleaned again.
    ASSERT_EQ(m.triangles.size(), 2u);
    EXPECT_EQ(m.triangles[1].indices[0], m.triangles[1].indices[2]);
    EXPECT_EQ(m.vertices[m.triangles[1].indices[0]].color, (color_u8{10, 20, 30, 40}));
    EXPECT_EQ(m.vertices[m.triangles[1].indices[0]].position.x, 1.6e-6f);

    // Normals are quantised in steps of 0.001.
    renderer::mesh n;
    add_tri(n, vert({0, 0, 0}, {0, 0, 1}), vert({1, 0, 0}), vert({0, 1, 0}));
    add_tri(n, vert({0, 0, 0}, {0.0004f, 0, 1}), vert({0, 0, 0}, {0.0006f, 0, 1}), vert({1, 1, 0}));
    diagnostics dn;
    weld_and_clean(n, dn, 1e-8f);
    // Only the normal with x 0.0004 (rounds to 0) joins the first vertex; 0.0006 rounds to 1.
    EXPECT_EQ(dn.vertices_welded, 1);
    EXPECT_EQ(n.vertices.size(), 5u);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
