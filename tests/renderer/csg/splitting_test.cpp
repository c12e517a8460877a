/*
 * Checks how a triangle is cut, from the smallest step to the largest: intersecting two triangles
 * or a segment and a plane, splitting one triangle along a line, then splitting it by every usable
 * triangle of a cutter mesh. Inputs are mostly single triangles whose cuts can be worked out by
 * hand, and two overlapping spheres compare the indexed path with the plain one. Cutting reports
 * through a diagnostics object that the caller may leave out, and each test starts with a new one
 * because cuts and records add up in it. The text and fields of debug records are checked as well.
 */
#include "renderer/csg/fragment_splitting.h"

#include <gtest/gtest.h>

#include "renderer/csg/csg_test_meshes.h"
#include "renderer/csg/debug_report.h"

namespace velmar::gamedev::renderer::csg {
namespace {

// Builds the smallest valid mesh: three vertices in the order a, b, c and one triangle over them.
// Alpha 77 and slot 3 are arbitrary markers, which later checks look for on the pieces to show
// that they came from this triangle.
renderer::mesh one_triangle(core::vec3 a, core::vec3 b, core::vec3 c) {
    renderer::mesh m;
    for (const core::vec3& p : {a, b, c}) {
        vertex_pcu v;
        v.position = p;
        m.vertices.push_back(v);
    }
    triangle t;
    t.indices[0] = 0;
    t.indices[1] = 1;
    t.indices[2] = 2;
    t.alpha = 77;
    t.material_slot = 3;
    m.triangles.push_back(t);
    return m;
}

TEST(CsgIntersectTriangles, Kinds) {
    const core::vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    struct row {
        const char* name;
        core::vec3 p, q, r;
        intersection_kind expected;
    };
    // All rows are tested against the triangle a, b, c in the plane z = 0. The crossing one stands
    // in the plane x = 0.5 and meets z = 0 from y = -1 to 0.5; inside the triangle only y = 0 to
    // 0.5 is left, a segment. The vertex case touches z = 0 at b alone, and the degenerate one has
    // its three corners in line, so it has no plane of its own.
    const row rows[] = {
        {"crossing", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {0.5f, -1, 0}, intersection_kind::segment},
        {"coplanar overlap", {0.2f, 0.2f, 0}, {1, 0.2f, 0}, {0.2f, 1, 0}, intersection_kind::coplanar},
        {"meet at a vertex", {2, 0, 0}, {3, 1, 1}, {3, -1, 1}, intersection_kind::point},
        {"degenerate", {0, 0, -1}, {0, 0, 0}, {0, 0, 1}, intersection_kind::degenerate},
        {"far away", {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, intersection_kind::none},
        {"same side of the plane", {0.5f, 0.5f, 1}, {1, 0.5f, 2}, {0.5f, 1, 1}, intersection_kind::none},
    };
    for (const row& r : rows)
        EXPECT_EQ(intersect_triangles(a, b, c, r.p, r.q, r.r, 1e-5f).kind, r.expected) << r.name;
    const triangle_intersection seg =
        intersect_triangles(a, b, c, {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {0.5f, -1, 0}, 1e-5f);
    EXPECT_EQ(seg.count, 2);
    EXPECT_NEAR(seg.first.z, 0.0f, 1e-6f);
    EXPECT_NEAR(seg.second.z, 0.0f, 1e-6f);
}

TEST(CsgIntersectSegmentPlane, HitsParallelAndCoplanar) {
    // The plane is z = 0. The first segment runs from z = -1 to z = 3 and reaches it after 1 of 4
    // units, so t = 0.25.
    const plane p = plane_from_triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1e-5f);
    const segment_plane_hit h = intersect_segment_plane({0, 0, -1}, {0, 0, 3}, p, 1e-5f);
    EXPECT_TRUE(h.hit);
    EXPECT_FALSE(h.coplanar);
    EXPECT_FLOAT_EQ(h.t, 0.25f);
    EXPECT_FALSE(intersect_segment_plane({0, 0, 1}, {1, 0, 1}, p, 1e-5f).hit);
    EXPECT_TRUE(intersect_segment_plane({0, 0, 0}, {1, 0, 0}, p, 1e-5f).coplanar);
    // The line through these points would meet the plane at t = -1, before the segment starts, so
    // it is no hit.
    EXPECT_FALSE(intersect_segment_plane({0, 0, 1}, {0, 0, 2}, p, 1e-5f).hit);
    EXPECT_FALSE(intersect_segment_plane({0, 0, 1}, {0, 0, 2}, plane{}, 1e-5f).hit);
}

TEST(CsgSplitByLine, SplitsAlongTheInfiniteLineOrLeavesWhole) {
    const core::vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    // A short segment in the middle still cuts all the way across.
    const auto pieces = split_triangle_by_line(a, b, c, {0.5f, 0.2f, 0}, {0.5f, 0.4f, 0}, 1e-5f);
    // The cut runs along x = 0.5 from (0.5, 0) to (0.5, 1.5). It leaves a triangle of area 1.125
    // on the right and a quadrilateral of area 0.875 on the left, which becomes two triangles:
    // three pieces with a total area of 2.
    ASSERT_EQ(pieces.size(), 3u);
    float area = 0.0f;
    for (const corner_triangle& t : pieces) area += triangle_area(t.a, t.b, t.c);
    EXPECT_NEAR(area, 2.0f, 1e-5f);
    // Along an edge, or with coincident ends, or an end outside: one piece.
    EXPECT_EQ(split_triangle_by_line(a, b, c, {0.5f, 0, 0}, {1.5f, 0, 0}, 1e-5f).size(), 1u);
    EXPECT_EQ(split_triangle_by_line(a, b, c, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, 1e-5f).size(), 1u);
    EXPECT_EQ(split_triangle_by_line(a, b, c, {0.5f, 0.5f, 0}, {5, 5, 0}, 1e-5f).size(), 1u);
}

TEST(CsgSplitTriangleByMesh, CrossedTriangleBecomesThreeRecordedPieces) {
    const renderer::mesh source = one_triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    // The cutter lies in the plane x = 0.5 and spans y = -1 to 2 at z = 0, wider than the source
    // there (y = 0 to 1.5), so it cuts the source right across.
    const renderer::mesh cutter = one_triangle({0.5f, -1, -1}, {0.5f, 3, -1}, {0.5f, -1, 3});
    diagnostics diag;
    const std::vector<fragment> frags =
        split_triangle_by_mesh(source, source.triangles[0], cutter, &diag, k_cut_colour_primary);
    ASSERT_EQ(frags.size(), 3u);
    // One cut segment that turns one triangle into three counts as two splits, not one.
    EXPECT_EQ(diag.splits, 2);
    ASSERT_EQ(diag.cut_segments.size(), 1u);
    // The colour is written out as a number, so a change to the named constant passed above shows
    // up here.
    EXPECT_EQ(diag.cut_segments[0].color, 0xFF50AAFFu);
    ASSERT_EQ(diag.debug_triangles.size(), 3u);
    for (const debug_triangle& d : diag.debug_triangles) {
        EXPECT_EQ(d.color, 0x6CFFD250u);
        EXPECT_EQ(d.category, 1);
        EXPECT_EQ(d.classification, 3);
        EXPECT_EQ(d.side, 0);
        // The debug record carries alpha 255, while the fragments themselves keep the 77 of the
        // source.
        EXPECT_EQ(d.source.alpha, 255);
        EXPECT_EQ(d.source.indices[0], 0u);
        EXPECT_TRUE(d.text.empty());
    }
    for (const fragment& f : frags) {
        // Pieces keep their source triangle and vertices.
        EXPECT_EQ(f.source.alpha, 77);
        EXPECT_EQ(f.source.material_slot, 3);
        // A piece carries the corners of the whole source triangle, not its own: the pieces left
        // of x = 0.5 do not reach (2, 0, 0) and still hold it.
        EXPECT_EQ(f.source_vertices[1].position, (core::vec3{2, 0, 0}));
    }
    // Without diagnostics nothing is recorded, the pieces are the same.
    EXPECT_EQ(split_triangle_by_mesh(source, source.triangles[0], cutter, nullptr, 0).size(), 3u);
}

TEST(CsgSplitTriangleByMesh, UnsplitCases) {
    const renderer::mesh source = one_triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    // Coplanar overlap, a touch at one vertex and a touch along an edge leave the triangle whole.
    const renderer::mesh coplanar = one_triangle({0.2f, 0.2f, 0}, {1, 0.2f, 0}, {0.2f, 1, 0});
    const renderer::mesh vertex_touch = one_triangle({2, 0, 0}, {3, 1, 1}, {3, -1, 1});
    // This one stands in the plane y = 0 on the source's edge from a to b, so the shared segment
    // is that edge and there is nothing to separate.
    const renderer::mesh edge_touch = one_triangle({0, 0, 0}, {2, 0, 0}, {1, 0, 1});
    for (const renderer::mesh* other : {&coplanar, &vertex_touch, &edge_touch}) {
        diagnostics diag;
        EXPECT_EQ(split_triangle_by_mesh(source, source.triangles[0], *other, &diag, 0).size(), 1u);
        EXPECT_EQ(diag.splits, 0);
    }
    // A triangle with an out-of-range index yields no fragment at all.
    triangle bad = source.triangles[0];
    // The mesh has three vertices, so 3 is the first index past the end.
    bad.indices[2] = 3;
    EXPECT_TRUE(split_triangle_by_mesh(source, bad, coplanar, nullptr, 0).empty());
}

TEST(CsgDebugReport, TextOfAKeptFragment) {
    fragment f;
    f.a = {1, -0.5f, 0};
    f.b = {2, -0.5f, 0};
    f.c = {1, 0.5f, 0};
    f.source.indices[0] = 4;
    f.source.indices[1] = 5;
    f.source.indices[2] = 6;
    // Corners a and c lie on the box face x = 1 and sample as boundary. Corner b at x = 2 and the
    // centroid at x = 4/3 are outside.
    const renderer::mesh cube = testing::make_box({0, -1, -1}, {1, 1, 1});
    const std::string text = describe_debug_triangle("kept_primary", "primary", 1, 1, f, cube);
    EXPECT_EQ(text,
              "category: kept_primary\nside: primary\noperation: subtract\nclassification: outside\n"
              "triangle_a: (1.000000, -0.500000, 0.000000)\ntriangle_b: (2.000000, -0.500000, 0.000000)\n"
              "triangle_c: (1.000000, 0.500000, 0.000000)\ncentroid: (1.333333, -0.166667, 0.000000)\n"
              "sample_a: boundary\nsample_b: outside\nsample_c: boundary\nsample_centroid: outside\n"
              "source_indices: 4, 5, 6\nrule: kept because primary rule accepted this classification\n");
    EXPECT_NE(describe_debug_triangle("kept_operand", "operand", 0, 0, f, cube)
                  .find("operation: union\n"),
              std::string::npos);
    // Numbers out of range are still described: operation 7 reads as intersect and classification
    // 9 as unknown. The category alone is enough to change the rule line from a reason for keeping
    // to the plain debug text.
    const std::string other = describe_debug_triangle("classification", "operand", 7, 9, f, cube);
    EXPECT_NE(other.find("operation: intersect\nclassification: unknown\n"), std::string::npos);
    EXPECT_NE(other.find("rule: debug triangle only\n"), std::string::npos);

    diagnostics diag;
    // The category, side, operation and classification numbers all differ, so two arguments
    // swapped on the way into the record would fail a check below.
    record_debug_triangle(diag, f.a, f.b, f.c, 0x11223344u, 8, "text", 2, 1, 0, f.source);
    ASSERT_EQ(diag.debug_triangles.size(), 1u);
    const debug_triangle& d = diag.debug_triangles[0];
    EXPECT_EQ(d.color, 0x11223344u);
    EXPECT_EQ(d.category, 8);
    EXPECT_EQ(d.side, 2);
    EXPECT_EQ(d.operation, 1);
    EXPECT_EQ(d.classification, 0);
    EXPECT_EQ(d.source.indices[1], 5u);
    EXPECT_EQ(d.text, "text");
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

// The candidate index must not change what splitting finds.
TEST(CsgSplitTriangleByMesh, IndexedQueryMatchesFullScan) {
    const renderer::mesh a = testing::make_sphere({0, 0, 0}, 1.0f, 20, 12);
    const renderer::mesh b = testing::make_sphere({0.6f, 0.17f, 0.09f}, 0.9f, 20, 12);
    // Passing the query instead of the mesh selects the overload that looks up candidates; the
    // second call below gets the bare mesh.
    const mesh_query indexed(b, 1e-5f);
    int split = 0;
    for (const triangle& t : a.triangles) {
        diagnostics d1, d2;
        const auto x = split_triangle_by_mesh(a, t, indexed, &d1, 1);
        const auto y = split_triangle_by_mesh(a, t, b, &d2, 1);
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t k = 0; k < x.size(); ++k) {
            // Corners are compared exactly and in order. The index therefore has to lead to the
            // same cuts in the same sequence, not just to pieces covering the same surface.
            EXPECT_EQ(x[k].a, y[k].a);
            EXPECT_EQ(x[k].b, y[k].b);
            EXPECT_EQ(x[k].c, y[k].c);
        }
        EXPECT_EQ(d1.cut_segments.size(), d2.cut_segments.size());
        split += x.size() > 1;
    }
    // Guards against an empty success: if hardly any triangle were cut, the comparisons above
    // would pass without testing the splitting.
    EXPECT_GT(split, 20);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgSplitTriangleByMesh, CutterTrianglesWithBadIndicesAreSkipped) {
    const renderer::mesh source = one_triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    renderer::mesh cutter = one_triangle({0.5f, -1, -1}, {0.5f, 3, -1}, {0.5f, -1, 3});
    triangle bad = cutter.triangles[0];
    bad.indices[1] = 7;
    // The bad triangle goes in front, so the good one is reached only if the loop passes over the
    // bad one and carries on. A bad index in the source triangle, by contrast, yields no
    // fragments.
    cutter.triangles.insert(cutter.triangles.begin(), bad);
    diagnostics diag;
    EXPECT_EQ(split_triangle_by_mesh(source, source.triangles[0], cutter, &diag, k_cut_colour_operand).size(), 3u);
    ASSERT_EQ(diag.cut_segments.size(), 1u);
    EXPECT_EQ(diag.cut_segments[0].color, 0xFFFFDC78u);
}


// A cut across a long, thin piece: one end of the segment lies a rounding error
// off an edge, which is far more than eps of barycentric slack on so thin a
// triangle, and the segment is short. The piece still splits, losing no area.
TEST(CsgSplitByLine, ShortCutAcrossAThinPieceSplitsIt) {
    // The triangle is about 1.9 long and 0.034 across at its short side bc, and the cut from p to
    // q is about 0.014 long.
    const core::vec3 a{1.37082863f, -0.695416987f, -0.136359736f};
    const core::vec3 b{0.374090016f, 0.761511624f, 0.508008957f};
    const core::vec3 c{0.365444899f, 0.781559587f, 0.481991887f};
    const core::vec3 p{0.969474316f, -0.108759046f, 0.123106673f};
    const core::vec3 q{0.971317649f, -0.108508408f, 0.109355658f};
    // Confirms the premise: the plain containment test rejects q at this eps, so the split has to
    // accept ends more loosely than that test does.
    ASSERT_FALSE(point_in_triangle(q, a, b, c, 1e-5f));
    const auto pieces = split_triangle_by_line(a, b, c, p, q, 1e-5f);
    ASSERT_GE(pieces.size(), 2u);
    double area = 0.0;
    for (const corner_triangle& t : pieces) area += triangle_area(t.a, t.b, t.c);
    EXPECT_NEAR(area, triangle_area(a, b, c), 1e-6);
}

// Pieces smaller than eps taken as an area are still surface: only pieces below
// eps squared are left out, so a cut near a corner leaves no hole.
TEST(CsgSplitByLine, SmallPiecesNearACornerAreKept) {
    const core::vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    // The corner piece has area 0.5 x 0.002 x 0.002 = 2e-6, below eps (1e-5) but far above eps
    // squared (1e-10). Losing it would put the sum off by 2e-6, more than the 1e-6 allowed below.
    const auto pieces = split_triangle_by_line(a, b, c, {0.002f, 0, 0}, {0, 0.002f, 0}, 1e-5f);
    double area = 0.0;
    for (const corner_triangle& t : pieces) area += triangle_area(t.a, t.b, t.c);
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_NEAR(area, 0.5, 1e-6);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
