#include "renderer/shadow_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer.h"
#include "renderer/scene_renderer_fixtures.h"

namespace velmar::gamedev::renderer {
namespace {

using testing::add_object;
using testing::directional_light;
using testing::floor_quad;
using testing::hardware_threads_guard;
using testing::point_light;
using testing::spot_light;

const color_u8 grey{128, 128, 128, 255};

scene shadow_scene() {
    scene s;
    s.shadows = true;
    s.shadow_type = 1;
    s.shadow_map_resolution = 128;
    return s;
}

// A floor at y = 0 and a 2 x 2 blocker at y = 2 over the origin.
scene blocker_scene(scene_light light) {
    scene s = shadow_scene();
    add_object(s, floor_quad(4.0f, 0.0f, grey));
    add_object(s, floor_quad(1.0f, 2.0f, grey));
    s.lights.push_back(light);
    return s;
}

TEST(ShadowWorkers, FollowsThePolicyAndTheHardware) {
    struct row {
        int hardware, items, min_items, mode, workers, expected;
    };
    const row rows[] = {
        {8, 1000, 384, 0, 0, 1},   // serial policy
        {8, 767, 384, 1, 0, 1},    // fewer than two workers' worth
        {8, 768, 384, 1, 0, 2},    // exactly two
        {1, 10000, 1, 1, 0, 1},    // one hardware thread
        {16, 10000, 1, 1, 0, 8},   // capped at 8
        {16, 10000, 1, 1, 3, 3},   // a requested count below the cap
        {16, 10000, 1, 2, 12, 12}, // a fixed count may exceed 8
        {16, 10000, 1, 2, 99, 64}, // but not 64
        {4, 3, 1, 1, 0, 3},        // no more workers than items
        {4, 5, 0, 1, 0, 4},        // a minimum of 0 counts as 1
    };
    for (const row& r : rows) {
        hardware_threads_guard hw(r.hardware);
        EXPECT_EQ(choose_parallel_workers(r.items, r.min_items, parallel_policy{r.mode, r.workers}), r.expected)
            << r.hardware << " threads, " << r.items << " items";
    }
}

TEST(ShadowMapBuild, ResolutionHasAFloorAndABound) {
    for (auto [asked, side] : {std::pair{0, 64}, {64, 64}, {65, 65}, {-7, 64}, {100000, 8192}}) {
        scene s = shadow_scene();
        s.shadow_map_resolution = asked;
        s.lights.push_back(directional_light({0.0f, -1.0f, 0.0f}, true));
        render_frame_state frame;
        build_frame_shadows(frame, s, nullptr);
        ASSERT_EQ(frame.shadow_maps.size(), 1u);
        EXPECT_EQ(frame.shadow_maps[0].width, side) << asked;
        EXPECT_EQ(frame.shadow_maps[0].height, side);
        EXPECT_EQ(frame.shadow_maps[0].depth.size(), static_cast<std::size_t>(side) * side);
        EXPECT_TRUE(frame.shadow_maps[0].ready);
    }
}

TEST(ShadowMapBuild, SpotFieldOfViewFollowsTheOuterAngle) {
    for (auto [outer, fov] : {std::pair{0.5f, 57.29578f}, {0.01f, 5.0f}, {2.0f, 170.0f}}) {
        scene s = shadow_scene();
        s.lights.push_back(spot_light({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, outer, true));
        render_frame_state frame;
        build_frame_shadows(frame, s, nullptr);
        ASSERT_EQ(frame.shadow_maps.size(), 1u);
        EXPECT_FLOAT_EQ(frame.shadow_maps[0].camera.fov, fov);
        EXPECT_EQ(frame.shadow_maps[0].camera.position, (core::vec3{0.0f, 5.0f, 0.0f}));
        EXPECT_EQ(frame.shadow_maps[0].camera.target, (core::vec3{0.0f, 4.0f, 0.0f}));
    }
}

TEST(ShadowMapBuild, DirectionalCameraBacksOffByCoverage) {
    // A 2 x 2 x 2 box has a radius of sqrt(3), so the light's radius decides the coverage.
    for (auto [radius, distance] : {std::pair{2.0f, 10.0f}, {5.0f, 15.0f}}) {
        scene s = shadow_scene();
        mesh m = floor_quad(1.0f, -1.0f, grey);
        testing::add_triangle(m, {-1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, -1.0f}, grey, {0, 1, 0});
        m.update_bounds();
        add_object(s, m, transform{{3.0f, 0.0f, 0.0f}, {}, {1.0f, 1.0f, 1.0f}});
        scene_light light = directional_light({0.0f, 0.0f, 2.0f}, true);
        light.radius = radius;
        s.lights.push_back(light);
        render_frame_state frame;
        build_frame_shadows(frame, s, nullptr);
        ASSERT_EQ(frame.shadow_maps.size(), 1u);
        const shadow_map& map = frame.shadow_maps[0];
        EXPECT_FLOAT_EQ(map.coverage, radius);
        EXPECT_EQ(map.light_direction, (core::vec3{0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(map.camera.target, (core::vec3{3.0f, 0.0f, 0.0f}));
        EXPECT_EQ(map.camera.position, (core::vec3{3.0f, 0.0f, -distance}));
    }
}

TEST(ShadowMapBuild, OnlyShadowCastersGetRecordsAndPointLightsNeedNoMap) {
    scene s = blocker_scene(point_light({0.0f, 5.0f, 0.0f}, true));
    s.lights.insert(s.lights.begin(), directional_light({0.0f, -1.0f, 0.0f}, false));
    render_perf_breakdown perf;
    perf.reset();
    render_frame_state frame;
    build_frame_shadows(frame, s, &perf);
    ASSERT_EQ(frame.shadow_maps.size(), 1u);
    EXPECT_EQ(frame.shadow_maps[0].light_index, 1);
    EXPECT_TRUE(frame.shadow_maps[0].ready);
    EXPECT_TRUE(frame.shadow_maps[0].depth.empty());
    EXPECT_TRUE(frame.shadow_jobs.empty());
    EXPECT_EQ(frame.ray_triangles.size(), 4u);
    EXPECT_FALSE(frame.bvh_nodes.empty());
    EXPECT_EQ(perf.shadow_map_jobs, 0);
    // The light without shadows is always fully visible, even under the blocker.
    EXPECT_EQ(shadow_visibility(s, frame, 0, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f);
    EXPECT_EQ(shadow_visibility(s, frame, 1, {0.0f, 0.0f, 0.0f}, nullptr), 0.0f);
    EXPECT_EQ(shadow_visibility(s, frame, 7, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f);
    EXPECT_EQ(shadow_visibility(s, frame, -1, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f);
}

TEST(ShadowMapBuild, NothingWithoutShadowMapsRequested) {
    scene s = blocker_scene(directional_light({0.0f, -1.0f, 0.0f}, true));
    for (int variant = 0; variant < 3; ++variant) {
        scene v = s;
        if (variant == 0) v.shadows = false;
        if (variant == 1) v.shadow_type = 2;
        if (variant == 2) v.lights.clear();
        render_frame_state frame;
        build_frame_shadows(frame, v, nullptr);
        EXPECT_TRUE(frame.shadow_maps.empty()) << variant;
        EXPECT_TRUE(frame.shadow_triangles.empty());
        EXPECT_EQ(shadow_visibility(v, frame, 0, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f);
    }
}

TEST(ShadowMapVisibility, BlockerShadowsTheFloorBelowIt) {
    struct row {
        const char* name;
        scene_light light;
        core::vec3 lit_point;
    };
    const row rows[] = {
        {"directional", directional_light({0.0f, -1.0f, 0.0f}, true), {3.0f, 0.0f, 3.0f}},
        {"spot", spot_light({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.6f, true), {2.0f, 0.0f, 0.0f}},
        {"point", point_light({0.0f, 5.0f, 0.0f}, true), {2.0f, 0.0f, 0.0f}},
    };
    for (const row& r : rows) {
        const scene s = blocker_scene(r.light);
        render_perf_breakdown perf;
        perf.reset();
        render_frame_state frame;
        build_frame_shadows(frame, s, &perf);
        EXPECT_EQ(shadow_visibility(s, frame, 0, {0.0f, 0.0f, 0.0f}, &perf), 0.0f) << r.name;
        EXPECT_EQ(shadow_visibility(s, frame, 0, {0.5f, 0.0f, -0.5f}, &perf), 0.0f) << r.name;
        EXPECT_EQ(shadow_visibility(s, frame, 0, r.lit_point, &perf), 1.0f) << r.name;
        // The blocker's own top face is lit: the receiver offset keeps it off its own depth.
        EXPECT_EQ(shadow_visibility(s, frame, 0, {0.2f, 2.0f, 0.2f}, &perf), 1.0f) << r.name;
        if (r.light.type == 0) {
            EXPECT_EQ(perf.shadow_map_jobs, 0);
            EXPECT_GE(perf.shadow_rays, 8);
        } else {
            EXPECT_EQ(perf.shadow_map_jobs, 1);
            EXPECT_EQ(perf.shadow_commands, 4);
            EXPECT_EQ(perf.shadow_rays, 0);
        }
        // The plain-function form reaches the same data through the frame context.
        const SceneRenderer renderer;
        const frame_context ctx{&renderer, &frame};
        EXPECT_EQ(shadow_visibility_callback(&ctx, 0, {0.0f, 0.0f, 0.0f}, nullptr), 0.0f) << r.name;
        EXPECT_EQ(shadow_visibility_callback(&ctx, 0, r.lit_point, nullptr), 1.0f) << r.name;
        const frame_context no_renderer{nullptr, &frame};
        EXPECT_EQ(shadow_visibility_callback(&no_renderer, 0, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f);
        EXPECT_EQ(shadow_visibility_callback(nullptr, 0, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f);
    }
}

TEST(ShadowMapVisibility, OutsideTheMapOrBeforeItsNearPlaneIsLit) {
    scene s = blocker_scene(spot_light({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.3f, true));
    render_frame_state frame;
    build_frame_shadows(frame, s, nullptr);
    const shadow_map& map = frame.shadow_maps.at(0);
    EXPECT_EQ(shadow_map_visibility(map, {40.0f, 0.0f, 0.0f}), 1.0f);  // far outside the cone
    EXPECT_EQ(shadow_map_visibility(map, {0.0f, 6.0f, 0.0f}), 1.0f);   // behind the light
    EXPECT_EQ(shadow_map_visibility(map, {0.0f, 4.97f, 0.0f}), 1.0f);  // before the near distance
    shadow_map empty;
    EXPECT_EQ(shadow_map_visibility(empty, {0.0f, 0.0f, 0.0f}), 1.0f);
}

TEST(ShadowMapVisibility, HostileCoordinatesDoNotCrash) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const scene_light& light : {directional_light({0.0f, -1.0f, 0.0f}, true), point_light({0, 5, 0}, true)}) {
        scene s = blocker_scene(light);
        mesh bad = floor_quad(1.0f, 1.0f, grey);
        bad.vertices[0].position = {nan, 1e30f, -inf};
        bad.vertices[1].position = {3e38f, -3e38f, 1e-30f};
        add_object(s, bad);
        render_frame_state frame;
        build_frame_shadows(frame, s, nullptr);
        for (const core::vec3 p : {core::vec3{nan, 0, 0}, core::vec3{1e30f, 1e30f, -1e30f}, core::vec3{inf, 0, 0}}) {
            const float v = shadow_visibility(s, frame, 0, p, nullptr);
            EXPECT_TRUE((v >= 0.0f && v <= 1.0f) || v != v);
        }
    }
}

TEST(ShadowMapRaster, NearestDepthWinsWhateverTheOrder) {
    shadow_map map;
    map.width = 16;
    map.height = 16;
    const camera cam = map.camera;
    auto tri = [](float z) {
        return std::array<vertex_pcu, 3>{testing::make_vertex({-2, -2, z}, {}, {}),
                                         testing::make_vertex({2, -2, z}, {}, {}),
                                         testing::make_vertex({0, 2, z}, {}, {})};
    };
    const auto near_tri = tri(3.0f);
    const auto far_tri = tri(6.0f);
    std::vector<float> first, second;
    for (int order = 0; order < 2; ++order) {
        map.depth.assign(256, std::numeric_limits<float>::infinity());
        const auto& a = order == 0 ? near_tri : far_tri;
        const auto& b = order == 0 ? far_tri : near_tri;
        rasterize_shadow_triangle(map, cam, a[0], a[1], a[2]);
        rasterize_shadow_triangle(map, cam, b[0], b[1], b[2]);
        (order == 0 ? first : second) = map.depth;
    }
    EXPECT_EQ(first, second);
    EXPECT_FLOAT_EQ(first[8 * 16 + 8], 3.0f);
    EXPECT_EQ(first[0], std::numeric_limits<float>::infinity());

    // A degenerate triangle and an empty map draw nothing.
    map.depth.assign(256, std::numeric_limits<float>::infinity());
    const auto flat = testing::make_vertex({0, 0, 3}, {}, {});
    rasterize_shadow_triangle(map, cam, flat, flat, near_tri[2]);
    EXPECT_EQ(map.depth, std::vector<float>(256, std::numeric_limits<float>::infinity()));
    shadow_map none;
    rasterize_shadow_triangle(none, cam, near_tri[0], near_tri[1], near_tri[2]);
}

TEST(TracedShadows, PenumbraTakesFiveRaysAndAgreementTwo) {
    // Blocker x in [-1, 3], z in [-2, 0] at y = 1, halfway between the floor and the light.
    scene s = shadow_scene();
    mesh blocker;
    testing::add_triangle(blocker, {-1, 1, -2}, {3, 1, -2}, {3, 1, 0}, grey, {0, 1, 0});
    testing::add_triangle(blocker, {-1, 1, -2}, {3, 1, 0}, {-1, 1, 0}, grey, {0, 1, 0});
    blocker.update_bounds();
    add_object(s, blocker);
    scene_light light = point_light({0.0f, 2.0f, 0.0f}, true);
    light.radius = 8.0f;  // samples 0.1 from the centre
    s.lights.push_back(light);
    render_frame_state frame;
    build_frame_shadows(frame, s, nullptr);
    const shadow_map& map = frame.shadow_maps.at(0);

    render_perf_breakdown perf;
    perf.reset();
    // Centre ray passes 0.02 beside the edge, one tangent sample is blocked: 1 of 5.
    EXPECT_FLOAT_EQ(traced_point_visibility(frame, map, {1.52f, 0.0f, 0.04f}, &perf), 0.8f);
    EXPECT_EQ(perf.shadow_rays, 5);
    EXPECT_EQ(perf.shadow_extra_rays, 3);

    perf.reset();
    EXPECT_EQ(traced_point_visibility(frame, map, {1.52f, 0.0f, -1.0f}, &perf), 0.0f);
    EXPECT_EQ(perf.shadow_rays, 2);
    EXPECT_EQ(perf.shadow_extra_rays, 0);

    perf.reset();
    EXPECT_EQ(traced_point_visibility(frame, map, {0.0f, 2.0f, 0.0f}, &perf), 1.0f);  // at the light
    EXPECT_EQ(perf.shadow_rays, 0);

    render_frame_state empty;
    EXPECT_EQ(traced_point_visibility(empty, map, {1.52f, 0.0f, -1.0f}, nullptr), 1.0f);
}

TEST(TracedShadows, HierarchyAgreesWithTestingEveryTriangle) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
    std::uniform_real_distribution<float> off(-0.8f, 0.8f);
    scene s = shadow_scene();
    mesh m;
    for (int i = 0; i < 600; ++i) {
        const core::vec3 c{pos(rng), pos(rng), pos(rng)};
        testing::add_triangle(m, c, c + core::vec3{off(rng), off(rng), off(rng)},
                              c + core::vec3{off(rng), off(rng), off(rng)}, grey, {0, 1, 0});
    }
    m.update_bounds();
    add_object(s, m);
    s.lights.push_back(point_light({0.0f, 0.0f, 0.0f}, true));
    render_frame_state frame;
    build_frame_shadows(frame, s, nullptr);
    ASSERT_EQ(frame.ray_triangles.size(), 600u);
    ASSERT_GT(frame.bvh_nodes.size(), 1u);
    for (const bvh_node& node : frame.bvh_nodes) EXPECT_LE(node.count, 8);

    // The same triangles under one leaf: a plain loop over all of them.
    render_frame_state flat;
    flat.ray_triangles = frame.ray_triangles;
    for (int i = 0; i < 600; ++i) flat.bvh_indices.push_back(i);
    flat.bvh_nodes.push_back(bvh_node{frame.bvh_nodes[0].min, frame.bvh_nodes[0].max, -1, -1, 0, 600});

    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const core::vec3 o{pos(rng), pos(rng), pos(rng)};
        core::vec3 d = core::normalize(core::vec3{pos(rng), pos(rng), pos(rng)});
        if (i % 10 == 0) d = {0.0f, 0.0f, 1.0f};  // axis-parallel rays take the slab shortcut
        const float max_t = 25.0f;
        const bool expected = bvh_any_hit(flat, o, d, max_t);
        EXPECT_EQ(bvh_any_hit(frame, o, d, max_t), expected) << i;
        hits += expected ? 1 : 0;
    }
    EXPECT_GT(hits, 50);  // the comparison means something
    EXPECT_FALSE(bvh_any_hit(frame, {0, 0, 0}, {1, 0, 0}, 0.0f));
}

TEST(ShadowMapBuild, SameMapsWithAnyWorkerCount) {
    scene s = blocker_scene(directional_light({0.3f, -1.0f, 0.2f}, true));
    s.lights.push_back(spot_light({1.0f, 6.0f, 0.0f}, {-0.1f, -1.0f, 0.0f}, 0.7f, true));
    s.lights.push_back(directional_light({-0.4f, -1.0f, 0.1f}, true));
    std::vector<std::vector<float>> reference;
    for (int threads : {1, 2, 8}) {
        hardware_threads_guard hw(threads);
        render_perf_breakdown perf;
        perf.reset();
        render_frame_state frame;
        build_frame_shadows(frame, s, &perf);
        ASSERT_EQ(frame.shadow_maps.size(), 3u);
        EXPECT_EQ(perf.shadow_map_jobs, 3);
        EXPECT_EQ(perf.shadow_commands, 12);
        EXPECT_EQ(perf.max_workers, std::min(threads, 3));
        std::vector<std::vector<float>> maps;
        for (const shadow_map& m : frame.shadow_maps) maps.push_back(m.depth);
        if (reference.empty()) {
            reference = maps;
        } else {
            EXPECT_EQ(maps, reference) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer
