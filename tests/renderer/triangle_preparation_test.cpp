#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "render_test_target.h"
#include "renderer/near_plane_clip.h"
#include "renderer/triangle_preparation.h"

namespace r = velmar::gamedev::renderer;
namespace core = velmar::gamedev::core;

namespace {

r::vertex_pcu at(float x, float y, float z, r::color_u8 c = {}) {
    r::vertex_pcu v;
    v.position = {x, y, z};
    v.color = c;
    return v;
}

}  // namespace

TEST(LerpVertex, InterpolatesEveryFloatAndTruncatesBytes) {
    r::vertex_pcu a = at(0, 0, 0, {0, 10, 255, 100});
    r::vertex_pcu b = at(2, 4, 6, {255, 11, 0, 101});
    a.uv = {0, 1};
    b.uv = {1, 0};
    a.base_normal = {0, 0, 0};
    b.base_normal = {2, 0, 0};
    const r::vertex_pcu m = r::lerp_vertex(a, b, 0.5f);
    EXPECT_EQ(m.position, (core::vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(m.uv.u, 0.5f);
    EXPECT_FLOAT_EQ(m.uv.v, 0.5f);
    EXPECT_EQ(m.base_normal, (core::vec3{1, 0, 0}));
    EXPECT_EQ(m.color, (r::color_u8{127, 10, 127, 100}));
}

TEST(LerpVertex, ColourBytesStayBytesForAnyT) {
    const r::vertex_pcu a = at(0, 0, 0, {0, 100, 255, 10});
    const r::vertex_pcu b = at(1, 1, 1, {255, 200, 0, 20});
    EXPECT_EQ(r::lerp_vertex(a, b, 2.0f).color, (r::color_u8{255, 255, 0, 30}));
    EXPECT_EQ(r::lerp_vertex(a, b, -1.0f).color, (r::color_u8{0, 0, 255, 0}));
    // NaN must not reach the byte conversion (the sanitizer build checks it).
    const r::vertex_pcu n = r::lerp_vertex(a, b, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(n.position.x));
    EXPECT_EQ(n.color, (r::color_u8{0, 0, 0, 0}));
}

TEST(NearPlaneClip, AllBehindGivesNothing) {
    r::vertex_pcu out[2][3];
    EXPECT_EQ(r::clip_triangle_near_plane(at(0, 0, 0.5f), at(1, 0, 0.2f), at(0, 1, 0.9f), 1.0f, out), 0);
}

TEST(NearPlaneClip, AllInFrontPassesThrough) {
    r::vertex_pcu out[2][3];
    ASSERT_EQ(r::clip_triangle_near_plane(at(0, 0, 2), at(1, 0, 2), at(0, 1, 2), 1.0f, out), 1);
    // The walk starts with the second corner.
    EXPECT_EQ(out[0][0].position, (core::vec3{1, 0, 2}));
    EXPECT_EQ(out[0][1].position, (core::vec3{0, 1, 2}));
    EXPECT_EQ(out[0][2].position, (core::vec3{0, 0, 2}));
}

TEST(NearPlaneClip, OneCornerBehindGivesTwoTrianglesOnTheLiftedPlane) {
    struct Case {
        float near, lift;
    } cases[] = {{0.01f, 0.011f}, {0.1f, 0.102f}, {1.0f, 1.02f}};
    for (const Case& c : cases) {
        r::vertex_pcu out[2][3];
        ASSERT_EQ(r::clip_triangle_near_plane(at(0, 0, -1), at(1, 0, 5), at(0, 1, 5), c.near, out), 2);
        int lifted = 0;
        for (const auto& tri : out) {
            for (const r::vertex_pcu& v : tri) {
                EXPECT_GE(v.position.z, c.near);
                if (std::fabs(v.position.z - c.lift) < 1e-6f) ++lifted;
            }
        }
        // Both new corners appear in both triangles of the fan (p0 shared).
        EXPECT_EQ(lifted, 3) << "near " << c.near;
    }
}

TEST(NearPlaneClip, TwoCornersBehindGiveOneTriangle) {
    r::vertex_pcu out[2][3];
    ASSERT_EQ(r::clip_triangle_near_plane(at(0, 0, -1), at(1, 0, -1), at(0, 1, 3), 1.0f, out), 1);
    int new_corners = 0;
    for (const r::vertex_pcu& v : out[0]) new_corners += std::fabs(v.position.z - 1.02f) < 1e-6f;
    EXPECT_EQ(new_corners, 2);
}

TEST(NearPlaneClip, CornerOnThePlaneCountsAsInside) {
    r::vertex_pcu out[2][3];
    EXPECT_EQ(r::clip_triangle_near_plane(at(0, 0, 1), at(1, 0, 1), at(0, 1, 1), 1.0f, out), 1);
}

TEST(NearPlaneClip, CoincidingCornersAreDroppedAndMayLeaveNothing) {
    r::vertex_pcu out[2][3];
    // Two corners at the same spot: only two distinct points remain.
    EXPECT_EQ(r::clip_triangle_near_plane(at(0, 0, 2), at(0, 0, 2), at(1, 0, 2), 1.0f, out), 0);
    // A corner behind the plane whose crossings coincide with the kept corner.
    EXPECT_EQ(r::clip_triangle_near_plane(at(0, 0, 1), at(0, 0, 0), at(0, 0, 0.5f), 1.0f, out), 0);
}

TEST(NearPlaneClip, ShortWayForTrianglesInFrontGivesTheClippersResult) {
    // In front, on the plane, straddling, behind, with coinciding and nearly coinciding corners.
    const r::vertex_pcu cases[][3] = {
        {at(0, 0, 2, {10, 20, 30, 40}), at(1, 0, 3, {50, 60, 70, 80}), at(0, 1, 4, {90, 100, 110, 120})},
        {at(0, 0, 1), at(1, 0, 1), at(0, 1, 1)},
        {at(0, 0, 2), at(0, 0, 2), at(1, 0, 2)},
        {at(0, 0, 2), at(1, 0, 2), at(0, 0, 2)},
        {at(1, 0, 2), at(0, 0, 2), at(0, 0, 2)},
        {at(0, 0, 2), at(0.000001f, 0, 2), at(1, 0, 2)},
        {at(0, 0, -1), at(1, 0, 5), at(0, 1, 5)},
        {at(0, 0, 0.5f), at(1, 0, 0.2f), at(0, 1, 0.9f)},
        {at(0, 0, std::numeric_limits<float>::quiet_NaN()), at(1, 0, 2), at(0, 1, 2)},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const r::vertex_pcu* t = cases[i];
        r::vertex_pcu expected[2][3];
        r::vertex_pcu got[2][3];
        const int n = r::clip_triangle_near_plane(t[0], t[1], t[2], 1.0f, expected);
        ASSERT_EQ(r::clip_or_pass_near_plane(t[0], t[1], t[2], 1.0f, got), n) << "case " << i;
        for (int k = 0; k < n; ++k) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(std::memcmp(&got[k][j], &expected[k][j], sizeof(r::vertex_pcu)), 0) << "case " << i;
            }
        }
    }
}

TEST(NearPlaneClip, PolygonFollowsTheEdgeWalkAndFansFromItsFirstVertex) {
    // Edge (A, B) leaves A behind the plane at t = 1/3, edge (C, A) crosses at t = 2/3:
    // the polygon is X1, B, C, X2 and fans into (X1, B, C) and (X1, C, X2).
    r::vertex_pcu out[2][3];
    ASSERT_EQ(r::clip_triangle_near_plane(at(0, 0, -1, {0, 0, 0, 255}), at(1, 0, 5, {100, 0, 0, 255}),
                                          at(0, 1, 5, {200, 0, 0, 255}), 1.0f, out),
              2);
    const core::vec3 want[2][3] = {{{1.0f / 3.0f, 0, 1.02f}, {1, 0, 5}, {0, 1, 5}},
                                   {{1.0f / 3.0f, 0, 1.02f}, {0, 1, 5}, {0, 1.0f / 3.0f, 1.02f}}};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[t][k].position.x, want[t][k].x, 1e-6f) << t << "," << k;
            EXPECT_NEAR(out[t][k].position.y, want[t][k].y, 1e-6f) << t << "," << k;
            EXPECT_NEAR(out[t][k].position.z, want[t][k].z, 1e-6f) << t << "," << k;
        }
    }
    // Crossing colours are lerped along their own edge: 100 / 3 and 200 - 200 * 2 / 3, truncated.
    EXPECT_EQ(out[0][0].color.r, 33);
    EXPECT_EQ(out[1][2].color.r, 66);
}

TEST(NearPlaneClip, EdgeAlmostParallelToThePlaneCrossesAtItsStart) {
    // P lies 1e-13 in front of the plane at 0, Q 1e-13 behind: |Q.z - P.z| <= 1e-12, so t = 0
    // and the crossing is P itself (lifted to 0.001), not the midpoint of the edge.
    r::vertex_pcu out[2][3];
    ASSERT_EQ(r::clip_triangle_near_plane(at(0, 0, 1e-13f), at(1, 0, -1e-13f), at(0, 1, 1), 0.0f, out), 2);
    EXPECT_EQ(out[0][0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(out[0][0].position.z, 0.001f);
    EXPECT_NEAR(out[0][1].position.x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out[0][1].position.z, 0.001f);
    EXPECT_EQ(out[1][2].position, (core::vec3{0, 0, 1e-13f})) << "P itself closes the polygon";
}

TEST(NearPlaneClip, DuplicateRemovalKeepsTheFirstOccurrence) {
    // A sits exactly where the lifted crossing of edge (A, B) lands (near 0.5, lift 0.51):
    // the polygon X1, X2, C, A loses its last vertex A and X1 keeps its lerped colour.
    r::vertex_pcu out[2][3];
    ASSERT_EQ(r::clip_triangle_near_plane(at(0, 0, 0.51f, {0, 0, 0, 255}), at(0, 0, 0, {100, 0, 0, 255}),
                                          at(1, 1, 3), 0.5f, out),
              1);
    EXPECT_NEAR(out[0][0].position.z, 0.51f, 1e-6f);
    EXPECT_EQ(out[0][0].color.r, 1) << "100 * 0.01 / 0.51, truncated: the crossing, not A";
    EXPECT_NEAR(out[0][1].position.x, 1.0f / 6.0f, 1e-6f);
    EXPECT_EQ(out[0][2].position, (core::vec3{1, 1, 3}));
}

TEST(NearPlaneClip, NanDepthNeverOverrunsTheOutput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    r::vertex_pcu out[2][3];
    const int n = r::clip_triangle_near_plane(at(0, 0, nan), at(1, 0, 5), at(0, 1, 5), 1.0f, out);
    EXPECT_LE(n, 2);
}

using Target = render_test::target;

TEST(PrepareTriangleWork, ProjectsCornersAndComputesBounds) {
    Target t(64, 64);
    r::camera cam;
    cam.fov = 90.0f;
    r::scene s;
    r::prepared_triangle_work cmd;
    cmd.per_pixel_lighting = true;  // must be reset
    auto tex = core::make_shared_pixels(2, 2);
    r::material_state mat;
    mat.mix = 0.25f;
    ASSERT_TRUE(r::prepare_triangle_work(t.rt, cam, s, at(0, 0, 2), at(1, 0, 2), at(0, 1, 2), nullptr, tex,
                                         nullptr, mat, true, cmd));
    EXPECT_NEAR(cmd.vertices[0].position.x, 32.0f, 1e-3f);
    EXPECT_NEAR(cmd.vertices[0].position.y, 32.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cmd.vertices[0].position.z, 2.0f);
    EXPECT_NEAR(cmd.vertices[1].position.x, 48.0f, 1e-3f);
    EXPECT_NEAR(cmd.vertices[2].position.y, 16.0f, 1e-3f);
    EXPECT_EQ(cmd.min_x, 32);
    EXPECT_EQ(cmd.max_x, 48);
    EXPECT_EQ(cmd.min_y, 16);
    EXPECT_EQ(cmd.max_y, 32);
    EXPECT_EQ(cmd.texture, tex.get());
    EXPECT_EQ(cmd.texture_owner, tex);
    EXPECT_TRUE(cmd.blended);
    EXPECT_FALSE(cmd.per_pixel_lighting);
    EXPECT_EQ(cmd.specular_mode, 2);
    EXPECT_EQ(cmd.material, &mat) << "the command points at the material";
}

TEST(PrepareTriangleWork, FloorsDepthAppliesFogAndAddsViewportOrigin) {
    Target t(64, 64);
    t.rt.viewport = {10, 20, 32, 32};
    r::camera cam;
    cam.fov = 90.0f;
    cam.near = 1.0f;
    r::scene s;
    s.fog_enabled = true;
    s.fog_color = {255, 255, 255};
    s.fog_start = 0.0f;
    s.fog_end = 2.002f;
    r::prepared_triangle_work cmd;
    ASSERT_TRUE(r::prepare_triangle_work(t.rt, cam, s, at(0, 0, 0.5f, {0, 0, 0, 255}), at(1, 0, 2),
                                         at(0, 1, 2), nullptr, nullptr, nullptr, {}, false, cmd));
    EXPECT_FLOAT_EQ(cmd.vertices[0].position.z, 1.001f);
    EXPECT_NEAR(cmd.vertices[0].position.x, 26.0f, 1e-3f);  // 16 + 10
    EXPECT_NEAR(cmd.vertices[0].position.y, 36.0f, 1e-3f);  // 16 + 20
    EXPECT_EQ(cmd.vertices[0].color.r, 127);  // fogged halfway at the floored depth
}

TEST(PrepareTriangleWork, ZeroWidthViewportProjectsAsWidthOne) {
    Target t(8, 8);
    t.rt.viewport = {0, 0, 0, 8};
    r::camera cam;
    r::prepared_triangle_work cmd;
    ASSERT_TRUE(r::prepare_triangle_work(t.rt, cam, r::scene{}, at(0, 0, 2), at(1, 0, 2), at(0, 1, 2), nullptr,
                                         nullptr, nullptr, {}, false, cmd));
    EXPECT_TRUE(std::isfinite(cmd.vertices[1].position.x));
}

TEST(PrepareTriangleWork, RejectsUndrawableTargetsAndNanCorners) {
    Target t(8, 8);
    r::camera cam;
    r::prepared_triangle_work cmd;
    core::render_target no_depth = t.rt;
    no_depth.depth = nullptr;
    EXPECT_FALSE(r::prepare_triangle_work(no_depth, cam, r::scene{}, at(0, 0, 2), at(1, 0, 2), at(0, 1, 2), nullptr,
                                          nullptr, nullptr, {}, false, cmd));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(r::prepare_triangle_work(t.rt, cam, r::scene{}, at(nan, 0, 2), at(1, 0, 2), at(0, 1, 2),
                                          nullptr, nullptr, nullptr, {}, false, cmd));
    // Far off screen but with sound bounds: accepted, the drawers clip it.
    EXPECT_TRUE(r::prepare_triangle_work(t.rt, cam, r::scene{}, at(100, 0, 2), at(101, 0, 2), at(100, 1, 2),
                                         nullptr, nullptr, nullptr, {}, false, cmd));
    // Huge coordinates stay representable as pixel bounds.
    EXPECT_TRUE(r::prepare_triangle_work(t.rt, cam, r::scene{}, at(1e30f, 0, 2), at(1, 0, 2), at(0, 1, 2),
                                         nullptr, nullptr, nullptr, {}, false, cmd));
}

TEST(PrepareTriangleWork, KeepsTheShaderAndFallsBackToThePlainTexturePointer) {
    Target t(16, 16);
    r::camera cam;
    auto plain = core::make_shared_pixels(2, 2);
    const r::fragment_shader shader = [](const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                         std::uint8_t&) {};
    r::prepared_triangle_work cmd;
    ASSERT_TRUE(r::prepare_triangle_work(t.rt, cam, r::scene{}, at(0, 0, 2), at(1, 0, 2), at(0, 1, 2), plain.get(),
                                         nullptr, &shader, {}, false, cmd));
    EXPECT_EQ(cmd.texture, plain.get()) << "no owner: the plain pointer";
    EXPECT_EQ(cmd.texture_owner, nullptr);
    EXPECT_EQ(cmd.shader, &shader);
    EXPECT_FALSE(cmd.blended);
    EXPECT_EQ(cmd.scene, nullptr) << "per-pixel fields are left to the caller";
    EXPECT_EQ(cmd.lights, nullptr);
}

TEST(AabbInView, BoxesInFrontBehindAndBeside) {
    r::camera cam;
    cam.position = {0, 0, -5};
    cam.target = {0, 0, 0};
    auto box = [](core::vec3 lo, core::vec3 hi) {
        r::aabb b;
        b.min = lo;
        b.max = hi;
        b.update_extent_and_center();
        return b;
    };
    EXPECT_TRUE(r::aabb_in_view(box({-1, -1, -1}, {1, 1, 1}), cam, 64, 64));
    EXPECT_FALSE(r::aabb_in_view(box({100, -1, -1}, {101, 1, 1}), cam, 64, 64));
    // Larger than the view: no corner inside, but the projection spans it.
    EXPECT_TRUE(r::aabb_in_view(box({-100, -100, 0}, {100, 100, 1}), cam, 64, 64));
    // Behind the eye: judged by the projection at near + 0.001, so a box on the axis
    // spans the view and one off to the side lands far outside it.
    r::camera origin;  // at the origin looking down +z, near 0.1
    EXPECT_TRUE(r::aabb_in_view(box({-1, -1, -10}, {1, 1, -9}), origin, 64, 64));
    EXPECT_FALSE(r::aabb_in_view(box({1, -1, -10}, {2, 1, -9}), origin, 64, 64));
    r::aabb inverted;
    inverted.min = {1, 0, 0};
    inverted.max = {0, 1, 1};
    EXPECT_TRUE(r::aabb_in_view(inverted, cam, 64, 64));
    r::aabb with_nan = box({0, 0, 0}, {1, 1, 1});
    with_nan.max.y = std::nanf("");
    EXPECT_TRUE(r::aabb_in_view(with_nan, cam, 64, 64));
}
