#include "renderer/csg/refinement.h"

#include <gtest/gtest.h>

#include "renderer/csg/classification.h"
#include "renderer/csg/csg_test_meshes.h"

namespace velmar::gamedev::renderer::csg {
namespace {

fragment frag(core::vec3 a, core::vec3 b, core::vec3 c) {
    fragment f;
    f.a = a;
    f.b = b;
    f.c = c;
    f.source.material_slot = 9;
    return f;
}

double total_area(const std::vector<fragment>& fs) {
    double sum = 0.0;
    for (const fragment& f : fs) sum += triangle_area(f.a, f.b, f.c);
    return sum;
}

void expect_budget(const refine_budget& b, int depth_limit, float area_floor) {
    EXPECT_EQ(b.depth_limit, depth_limit);
    EXPECT_FLOAT_EQ(b.area_floor, area_floor);
}

TEST(CsgSubdivide, FourPiecesInOrderKeepingTheSource) {
    const fragment f = frag({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    const std::vector<fragment> q = subdivide_fragment(f);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].b, (core::vec3{1, 0, 0}));
    EXPECT_EQ(q[1].b, (core::vec3{2, 0, 0}));
    EXPECT_EQ(q[2].c, (core::vec3{0, 2, 0}));
    EXPECT_EQ(q[3].a, (core::vec3{1, 0, 0}));
    for (const fragment& p : q) EXPECT_EQ(p.source.material_slot, 9);
    EXPECT_NEAR(total_area(q), 2.0, 1e-6);
}

TEST(CsgSplitBySegments, OnlySegmentsEndingOnTheBoundarySplit) {
    const core::vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    // Across the whole triangle: two polygons.
    EXPECT_EQ(split_by_segments(a, b, c, {{{1, 0, 0}, {0, 1, 0}}}, 1e-5f).size(), 2u);
    // Along an edge: nothing.
    EXPECT_EQ(split_by_segments(a, b, c, {{{0.5f, 0, 0}, {1.5f, 0, 0}}}, 1e-5f).size(), 1u);
    // Ending inside: nothing.
    EXPECT_EQ(split_by_segments(a, b, c, {{{1, 0, 0}, {0.5f, 0.5f, 0}}}, 1e-5f).size(), 1u);
    // A second cut with both ends on one of the two polygons: three polygons.
    const auto three = split_by_segments(a, b, c, {{{1, 0, 0}, {0, 1, 0}}, {{1.5f, 0, 0}, {1.5f, 0.5f, 0}}}, 1e-5f);
    EXPECT_EQ(three.size(), 3u);
    // One whose ends fall on different polygons splits neither.
    EXPECT_EQ(split_by_segments(a, b, c, {{{1, 0, 0}, {0, 1, 0}}, {{0.5f, 0, 0}, {0.5f, 1.5f, 0}}}, 1e-5f).size(),
              2u);
    // Every polygon keeps the triangle's facing.
    for (const auto& poly : three) {
        core::vec3 n{0, 0, 0};
        for (std::size_t i = 0; i < poly.size(); ++i) n += core::cross(poly[i], poly[(i + 1) % poly.size()]);
        EXPECT_GT(n.z, 0.0f);
    }
}

TEST(CsgRefine, CleanFragmentsComeBackWhole) {
    const renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    // Boundary by classification (one corner on the face) but all seven samples outside or on the surface.
    const fragment touching = frag({1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {2, 0.7f, 0.5f});
    const mesh_query q(cube, 1e-5f);
    EXPECT_EQ(refine_fragment(refine_variant::subtract_primary, touching, q, tuning_parameters{}, 0, 0).size(), 1u);
    const fragment inside = frag({0.2f, 0.2f, 0.2f}, {0.8f, 0.2f, 0.2f}, {0.2f, 0.8f, 0.2f});
    EXPECT_TRUE(refine_fragment(refine_variant::subtract_primary, inside, q, tuning_parameters{}, 0, 0).empty());
    EXPECT_EQ(refine_fragment(refine_variant::intersect, inside, q, tuning_parameters{}, 0, 0).size(), 1u);
    EXPECT_EQ(refine_fragment(refine_variant::subtract_operand, inside, q, tuning_parameters{}, 0, 0).size(), 1u);
}

TEST(CsgRefine, StraddlingFragmentIsCutAlongTheSurface) {
    const renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    const mesh_query q(cube, 1e-5f);
    // Crosses the face x = 1; corner c on it so that it classifies as boundary.
    const fragment f = frag({0.5f, 0.2f, 0.5f}, {1.5f, 0.2f, 0.5f}, {1.0f, 0.8f, 0.5f});
    const auto outside = refine_fragment(refine_variant::subtract_primary, f, q, tuning_parameters{}, 0, 0);
    const auto inside = refine_fragment(refine_variant::intersect, f, q, tuning_parameters{}, 0, 0);
    ASSERT_FALSE(outside.empty());
    ASSERT_FALSE(inside.empty());
    for (const fragment& p : outside) EXPECT_NE(classify_fragment(p, cube, 1e-5f), classification::inside);
    for (const fragment& p : inside) EXPECT_NE(classify_fragment(p, cube, 1e-5f), classification::outside);
    EXPECT_NEAR(total_area(outside) + total_area(inside), triangle_area(f.a, f.b, f.c), 1e-4);
}

TEST(CsgRefine, BudgetRaisesWithSegmentCount) {
    const renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    const mesh_query q(cube, 1e-5f);
    const fragment f = frag({5, 5, 5}, {6, 5, 5}, {5, 6, 5});
    tuning_parameters t;
    t.max_depth = 3;
    t.min_area = 1.0f;
    const std::vector<segment3> none;
    expect_budget(refinement_limits(f, q, t, none, 0), 3, 1.0f);
    expect_budget(refinement_limits(f, q, t, none, 4), 5, 0.05f);
    expect_budget(refinement_limits(f, q, t, none, 8), 6, 0.01f);
    // A stored tuning cannot push the base depth past the engine's bound.
    t.max_depth = 1000000;
    EXPECT_EQ(refinement_limits(f, q, t, none, 0).depth_limit, k_max_refine_depth);
}

TEST(CsgRefine, ExhaustedBudgetDecidesByCentroid) {
    // A thin wedge poking into the cube through a face, with no cut available at
    // cut_eps larger than the fragment: max_depth 0 decides at once.
    const renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    const mesh_query q(cube, 1e-5f);
    tuning_parameters t;
    t.max_depth = 0;
    // Boundary with an inside sample: a inside, b on the face, c and the centroid outside.
    const fragment f = frag({0.9f, 0.5f, 0.5f}, {1.0f, 0.6f, 0.5f}, {1.3f, 0.5f, 0.5f});
    ASSERT_EQ(classify_fragment(f, cube, 1e-5f), classification::boundary);
    // Collect no segments: all cuts shorter than cut_eps.
    t.cut_eps = 10.0f;
    const auto primary = refine_fragment(refine_variant::subtract_primary, f, q, t, 0, 0);
    const auto both = refine_fragment(refine_variant::intersect, f, q, t, 0, 0);
    EXPECT_TRUE(both.empty());  // intersect drops mixed leftovers
    ASSERT_EQ(primary.size(), 1u);  // centroid (1.07, ...) is outside
}

TEST(CsgRefine, HugeStoredDepthStaysBounded) {
    const renderer::mesh sphere = testing::make_sphere({0, 0, 0}, 1.0f, 8, 6);
    const mesh_query q(sphere, 1e-5f);
    tuning_parameters t;
    t.max_depth = 2147483647;
    t.min_area = 0.0f;
    t.cut_eps = 100.0f;  // no segment cuts: only subdivision
    const fragment f = frag({0, 0, 0}, {3, 0, 0.1f}, {0, 3, 0.1f});
    const auto pieces = refine_fragment(refine_variant::subtract_primary, f, q, t, 0, 0);
    EXPECT_LE(pieces.size(), std::size_t{1} << (2 * (k_max_refine_depth + 5)));
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgRefine, ShortCutsAcrossALargeFragmentDeepenTheSubtractBudget) {
    // A small box around corner a of a large fragment: a is inside, the other six
    // samples outside; the box's sides cut only short segments near a.
    const renderer::mesh nub = testing::make_box({-5.2f, -5.2f, -0.2f}, {-4.8f, -4.8f, 0.2f});
    const mesh_query q(nub, 1e-5f);
    const fragment f = frag({-5, -5, 0}, {5, -5, 0}, {-5, 5, 0});
    tuning_parameters t;
    t.max_depth = 3;
    t.min_area = 1.0f;
    const std::vector<segment3> segments = collect_cut_segments(f, q, t);
    ASSERT_EQ(segments.size(), 2u);  // the sides x = -4.8 and y = -4.8, 0.2 long
    expect_budget(refinement_limits(f, q, t, segments, 0), 5, 0.2f);
    // On top of the raise by segment count met further up.
    expect_budget(refinement_limits(f, q, t, segments, 4), 7, 0.01f);

    // Without segments, or with more than two inside samples, there is no extra raise.
    expect_budget(refinement_limits(f, q, t, {}, 0), 3, 1.0f);
    const renderer::mesh slab = testing::make_box({-6, -6, -0.2f}, {0.5f, 6, 0.2f});  // holds a, c and more
    const mesh_query qs(slab, 1e-5f);
    const std::vector<segment3> long_cuts = collect_cut_segments(f, qs, t);
    ASSERT_FALSE(long_cuts.empty());
    ASSERT_LT(long_cuts.size(), 4u);
    ASSERT_GT(count_sample_classes(f, qs, t).inside, 2u);
    expect_budget(refinement_limits(f, qs, t, long_cuts, 0), 3, 1.0f);
}

TEST(CsgRefine, ExhaustedBudgetKeepsOperandPiecesByAnInsideCentroid) {
    const renderer::mesh cube = testing::make_box({0, 0, 0}, {1, 1, 1});
    const mesh_query q(cube, 1e-5f);
    tuning_parameters t;
    t.max_depth = 0;
    t.cut_eps = 10.0f;  // no segment is long enough to cut
    // a inside, b on the face x = 1, c outside; the centroid (0.93, ...) is inside.
    const fragment f = frag({0.7f, 0.5f, 0.5f}, {1.0f, 0.6f, 0.5f}, {1.1f, 0.5f, 0.5f});
    ASSERT_EQ(classify_fragment(f, cube, 1e-5f), classification::boundary);
    const auto operand = refine_fragment(refine_variant::subtract_operand, f, q, t, 0, 0);
    ASSERT_EQ(operand.size(), 1u);
    EXPECT_EQ(operand[0].a, f.a);
    EXPECT_TRUE(refine_fragment(refine_variant::subtract_primary, f, q, t, 0, 0).empty());
    EXPECT_TRUE(refine_fragment(refine_variant::intersect, f, q, t, 0, 0).empty());
    // Outside at the first look: the operand variant gives nothing at once.
    EXPECT_TRUE(refine_fragment(refine_variant::subtract_operand, frag({3, 0, 0}, {4, 0, 0}, {3, 1, 0}), q, t, 0, 0)
                    .empty());
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgSplitBySegments, EndsArePlacedOnEdgesByTheUnscaledCrossProduct) {
    // Along a 10-long edge the cross product grows with the edge: an end 2e-6 off
    // it (cross 2e-5) misses, one 5e-7 off (cross 5e-6) is placed.
    const core::vec3 a{0, 0, 0}, b{10, 0, 0}, c{0, 10, 0};
    EXPECT_EQ(split_by_segments(a, b, c, {{{5, 2e-6f, 0}, {0, 5, 0}}}, 1e-5f).size(), 1u);
    const auto two = split_by_segments(a, b, c, {{{5, 5e-7f, 0}, {0, 5, 0}}}, 1e-5f);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].size() + two[1].size(), 3u + 4u);  // a triangle and a quadrilateral
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
