#include "renderer/csg/slice_cap.h"

#include <gtest/gtest.h>

namespace velmar::gamedev::renderer::csg {
namespace {

std::vector<segment3> loop(const std::vector<core::vec3>& pts) {
    std::vector<segment3> out;
    for (std::size_t i = 0; i < pts.size(); ++i) out.push_back({pts[i], pts[(i + 1) % pts.size()]});
    return out;
}

std::vector<core::vec3> square(float x0, float z0, float size) {
    return {{x0, 0, z0}, {x0 + size, 0, z0}, {x0 + size, 0, z0 + size}, {x0, 0, z0 + size}};
}

const core::vec3 k_u{1, 0, 0}, k_v{0, 0, 1};

// Sum of the signed areas of clipped triangles (all counter-clockwise: the polygon's area).
float clipped_area(const std::vector<point2>& pts, const std::vector<std::array<std::uint32_t, 3>>& tris) {
    float area = 0.0f;
    for (const auto& t : tris) {
        const point2 &a = pts[t[0]], &b = pts[t[1]], &c = pts[t[2]];
        area += 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    return area;
}

TEST(CsgCapContours, CleanLoopChainsWithoutRepair) {
    const cap_contours c = build_cap_contours(loop(square(0, 0, 1)), 1e-5f);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.contours.size(), 1u);
    EXPECT_EQ(c.contours[0].size(), 4u);
}

TEST(CsgCapContours, TJunctionsSplitSegments) {
    // One long bottom edge against two short ones meeting at its middle.
    std::vector<segment3> segs{{{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {2, 0, 1}}, {{2, 0, 1}, {1, 0, 1}},
                               {{1, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, 0}}, {{1, 0, 1}, {1, 0, 0}}};
    // The extra inner edge makes the middle points branch: not a simple loop.
    EXPECT_FALSE(build_cap_contours(segs, 1e-5f).ok);
    segs.pop_back();
    segs[0] = {{0, 0, 0}, {1, 0, 0}};
    segs.push_back({{1, 0, 0}, {2, 0, 0}});
    // A zero-length piece adds no edge, but its end touching the bottom edge breaks it there.
    segs.push_back({{0.5f, 0, 0}, {0.5f, 0, 0}});
    const cap_contours c = build_cap_contours(segs, 1e-5f);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.contours.size(), 1u);
    EXPECT_EQ(c.contours[0].size(), 7u);
    EXPECT_EQ(c.contours[0][1], (core::vec3{0.5f, 0, 0}));
}

TEST(CsgCapContours, RepairClosesSmallGapsAndDropsStrays) {
    std::vector<segment3> segs = loop(square(0, 0, 1));
    segs[2].end = {0.1f, 0, 1};  // gap of 0.1, below 1.5 x the mean edge length
    segs[3].start = {0.0f, 0, 1};
    segs.push_back({{5, 0, 5}, {6, 0, 5}});  // stray piece
    const cap_contours c = build_cap_contours(segs, 1e-5f);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.contours.size(), 1u);
    EXPECT_EQ(c.contours[0].size(), 5u);

    // A gap wider than the limit is not closed; the open chain is pruned away.
    // Three sides of a square in edges of 0.1: the gap of 0.5 exceeds 1.5 x 0.1.
    std::vector<core::vec3> chain;
    for (int i = 0; i <= 5; ++i) chain.push_back({0.1f * i, 0, 0});
    for (int i = 1; i <= 5; ++i) chain.push_back({0.5f, 0, 0.1f * i});
    for (int i = 4; i >= 0; --i) chain.push_back({0.1f * i, 0, 0.5f});
    std::vector<segment3> open;
    for (std::size_t i = 1; i < chain.size(); ++i) open.push_back({chain[i - 1], chain[i]});
    const cap_contours none = build_cap_contours(open, 1e-5f);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.contours.empty());
}

TEST(CsgCapContours, UnresolvableBranchFails) {
    // Three loops sharing one point: four edges meet there.
    std::vector<segment3> segs = loop({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
    for (const segment3& s : loop({{0, 0, 0}, {-1, 0, 0}, {-1, 0, -1}})) segs.push_back(s);
    const cap_contours c = build_cap_contours(segs, 1e-5f);
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.contours.empty());
}

TEST(CsgCapPolygons, NestingByArea) {
    const std::vector<std::vector<core::vec3>> contours{square(1, 1, 2), square(0, 0, 4), square(10, 0, 1),
                                                        square(1.5f, 1.5f, 1)};
    const std::vector<cap_polygon> p = build_cap_polygons(contours, k_u, k_v);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].parent, 1);
    EXPECT_EQ(p[0].depth, 1u);
    EXPECT_EQ(p[1].parent, -1);
    EXPECT_EQ(p[2].parent, -1);
    EXPECT_EQ(p[3].parent, 0);  // the smallest enclosing polygon
    EXPECT_EQ(p[3].depth, 2u);
    EXPECT_FLOAT_EQ(p[1].area, 16.0f);
}

TEST(CsgCapTriangulation, SquareWithSquareHole) {
    const std::vector<cap_polygon> p = build_cap_polygons({square(0, 0, 4), square(1, 1, 2)}, k_u, k_v);
    const merged_polygon merged = bridge_holes(p, 0, {1});
    ASSERT_EQ(merged.points2.size(), 10u);
    ASSERT_EQ(merged.points3.size(), 10u);
    const auto tris = ear_clip(merged.points2, true);
    EXPECT_EQ(tris.size(), 8u);
    float area = 0.0f;
    for (const auto& t : tris) {
        const point2 &a = merged.points2[t[0]], &b = merged.points2[t[1]], &c = merged.points2[t[2]];
        const float twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_GT(twice, 0.0f);  // counter-clockwise
        area += 0.5f * twice;
    }
    EXPECT_FLOAT_EQ(area, 12.0f);
}

TEST(CsgCapTriangulation, HoleTouchingOuterDiagonals) {
    // Outer and hole corners plus the edge midpoints a sliced box leaves, in the
    // order and orientation a slice chains them.
    const std::vector<std::vector<core::vec3>> contours{
        {{4, 0, 0}, {4, 0, 2}, {4, 0, 4}, {2, 0, 4}, {0, 0, 4}, {0, 0, 2}, {0, 0, 0}, {2, 0, 0}},
        {{3, 0, 2}, {3, 0, 1}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {2, 0, 3}, {3, 0, 3}}};
    const std::vector<cap_polygon> p = build_cap_polygons(contours, {0, 0, -1}, {1, 0, 0});
    const merged_polygon merged = bridge_holes(p, 0, {1});
    ASSERT_EQ(merged.points2.size(), 18u);
    EXPECT_LT(ear_clip(merged.points2, true).size(), 16u);  // stalls
    const auto tris = ear_clip_bridged(merged.points2);
    ASSERT_EQ(tris.size(), 16u);
    EXPECT_FLOAT_EQ(clipped_area(merged.points2, tris), 12.0f);
}

TEST(CsgCapTriangulation, BridgesAreCheckedAgainstEveryContour) {
    // A second outer square lies between the hole and the near side of the first outer one.
    const std::vector<cap_polygon> p =
        build_cap_polygons({square(0, 0, 10), square(6, 4, 1), square(8.2f, 4, 1)}, k_u, k_v);
    const point2 m{7, 4.5f};
    EXPECT_FALSE(is_valid_bridge(m, {10, 4.5f}, p, 0, {1}));  // crosses the other square
    EXPECT_TRUE(is_valid_bridge(m, {10, 10}, p, 0, {1}));
    EXPECT_FALSE(is_valid_bridge(m, {30, 4.5f}, p, 0, {1}));  // midpoint outside the outer
}

TEST(CsgCapTriangulation, EarClipOrientationCollinearAndBudget) {
    const std::vector<point2> ccw{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<point2> cw{{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    for (const auto* poly : {&ccw, &cw}) {
        const auto tris = ear_clip(*poly, false);
        ASSERT_EQ(tris.size(), 2u);
        for (const auto& t : tris) {
            const point2 &a = (*poly)[t[0]], &b = (*poly)[t[1]], &c = (*poly)[t[2]];
            EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f);
        }
    }
    // A collinear middle point is never the ear tip while its neighbours stay.
    const std::vector<point2> with_mid{{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    const auto tris = ear_clip(with_mid, false);
    ASSERT_EQ(tris.size(), 3u);
    EXPECT_EQ(tris[0], (std::array<std::uint32_t, 3>{0, 1, 2}));
    EXPECT_TRUE(ear_clip({{0, 0}, {1, 1}}, false).empty());
    // Degenerate input stops within its budget instead of spinning.
    const std::vector<point2> line{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    EXPECT_LT(ear_clip(line, false).size(), 3u);
}

TEST(CsgCapTriangulation, AreaAndContainment) {
    const std::vector<point2> sq{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_FLOAT_EQ(polygon_signed_area(sq), 4.0f);
    EXPECT_FLOAT_EQ(polygon_signed_area({{0, 0}, {0, 2}, {2, 2}, {2, 0}}), -4.0f);
    EXPECT_TRUE(point_in_polygon({1, 1}, sq));
    EXPECT_FALSE(point_in_polygon({3, 1}, sq));
    EXPECT_FALSE(point_in_polygon({1, 1}, {}));
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg

namespace velmar::gamedev::renderer::csg {
namespace {

TEST(CsgCapTriangulation, HolesAreBridgedRightmostFirst) {
    // Listed left hole first; the right one is bridged first (to the outer corner
    // at the origin), so the left one then bridges to the right one's nearest corner.
    const std::vector<cap_polygon> p = build_cap_polygons(
        {{{0, 0, 0}, {20, 0, 0}, {20, 0, 10}, {0, 0, 10}}, square(4, 4, 1), square(6, 4, 1)}, {1, 0, 0}, {0, 0, 1});
    ASSERT_EQ(p[1].parent, 0);
    ASSERT_EQ(p[2].parent, 0);
    const merged_polygon merged = bridge_holes(p, 0, {1, 2});
    ASSERT_EQ(merged.points2.size(), 4u + 6u + 6u);
    auto at = [&](std::size_t i) { return std::pair{merged.points2[i].x, merged.points2[i].y}; };
    EXPECT_EQ(at(0), (std::pair{0.0f, 0.0f}));
    EXPECT_EQ(at(1), (std::pair{7.0f, 4.0f}));  // the right hole's point of largest x, then smallest y
    EXPECT_EQ(at(2), (std::pair{6.0f, 4.0f}));
    EXPECT_EQ(at(3), (std::pair{5.0f, 4.0f}));  // the left hole hangs off it
    EXPECT_EQ(at(7), (std::pair{5.0f, 4.0f}));
    EXPECT_EQ(at(8), (std::pair{6.0f, 4.0f}));
    EXPECT_EQ(merged.points3[3], (core::vec3{5, 0, 4}));
    const auto tris = ear_clip(merged.points2, true);
    ASSERT_EQ(tris.size(), 14u);
    EXPECT_FLOAT_EQ(clipped_area(merged.points2, tris), 198.0f);
}

}  // namespace
}  // namespace velmar::gamedev::renderer::csg
