#include "renderer/shadow_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "benchmark_scenes.h"
#include "render_test_target.h"
#include "shadow_map_lanes_avx2.h"
#include "shadow_map_lanes_avx512.h"
#include "renderer/lit_span.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer.h"
#include "renderer/scene_renderer_fixtures.h"
#include "renderer/shadow_map_lanes.h"
#include "renderer/shadow_raster_row.h"
#include "renderer/shadow_window_bounds.h"
#include "renderer/simd4.h"
#include "renderer/triangle_shading.h"
#include "renderer/vector_path.h"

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

// Lookups through the frame reuse the view stored with each map; they must see exactly
// what the per-call lookup sees from the map's own camera, for a tilted directional and a spot map.
TEST(ShadowMapBuild, StoredViewIsTheMapsOwnCameraBitForBit) {
    scene s = blocker_scene(directional_light({0.3f, -1.0f, 0.2f}, true));
    s.lights.push_back(spot_light({0.5f, 5.0f, -0.25f}, {0.1f, -1.0f, 0.05f}, 0.7f, true));
    render_frame_state frame;
    build_frame_shadows(frame, s, nullptr);
    ASSERT_EQ(frame.shadow_maps.size(), 2u);
    for (const shadow_map& map : frame.shadow_maps) {
        ASSERT_TRUE(map.has_view);
        const shadow_map_view fresh = make_shadow_map_view(map);
        EXPECT_EQ(std::memcmp(&map.view, &fresh, sizeof fresh), 0) << map.light_index;
        for (float x = -1.5f; x <= 1.5f; x += 0.375f) {
            const core::vec3 p{x, 0.0f, x * 0.5f};
            EXPECT_EQ(frame_shadow_visibility(frame, map.light_index, p, nullptr), shadow_map_visibility(map, p))
                << map.light_index << " at " << x;
        }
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
        // Only the function form asks the scene whether shadow maps are on.
        for (const auto& [shadows, type] : {std::pair{false, 1}, std::pair{true, 2}}) {
            scene off = s;
            off.shadows = shadows;
            off.shadow_type = type;
            EXPECT_EQ(shadow_visibility(off, frame, 0, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f) << r.name;
        }
        const frame_context no_renderer{nullptr, &frame};
        EXPECT_EQ(shadow_visibility_callback(&no_renderer, 0, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f);
        EXPECT_EQ(shadow_visibility_callback(nullptr, 0, {0.0f, 0.0f, 0.0f}, nullptr), 1.0f);
    }
}

// Lit spans look a light's depth map up in their own lanes: on every vector path a lit floor
// under the blocker, in and out of its shadow and past the map's edge, draws the bytes of the
// one-pixel walk that asks shadow_map_visibility pixel by pixel. A point light's traced shadows
// are still asked lane by lane.
TEST(ShadowMapVisibility, LitSpansSeeWhatTheOnePixelLookupSees) {
    const scene_light lights[] = {
        directional_light(core::normalize(core::vec3{0.3f, -1.0f, 0.2f}), true),
        spot_light({0.5f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.7f, true),
        point_light({0.0f, 5.0f, 0.0f}, true),
    };
    const camera cam{};
    const vector_path before = active_vector_path();
    for (const scene_light& light : lights) {
        scene s = blocker_scene(light);
        s.active_lighting = true;
        s.ambient = {0.2f, 0.2f, 0.2f};
        render_frame_state frame;
        build_frame_shadows(frame, s, nullptr);
        const SceneRenderer renderer;
        const frame_context context{&renderer, &frame};
        const std::vector<PreparedLight> prepared = renderer.lighting.prepare_lights(s);

        lit_span_setup probe;
        probe.shadow = &shadow_visibility_callback;
        probe.shadow_context = &context;
        EXPECT_EQ(lit_span_shadow_map(probe, 0) != nullptr, light.type != 0) << light.type;
        EXPECT_EQ(lit_span_shadow_map(probe, 1), nullptr);

        // The floor from (-5.5, -5.5) to (6.5, 6.5): past the map on two sides.
        prepared_triangle_work cmd;
        const float screen[3][3] = {{-1.0f, -1.0f, 1.0f}, {61.0f, -1.0f, 2.0f}, {-1.0f, 45.0f, 3.0f}};
        const float world[3][2] = {{-5.5f, -5.5f}, {6.5f, -5.5f}, {-5.5f, 6.5f}};
        for (int k = 0; k < 3; ++k) {
            vertex_pcu& v = cmd.vertices[k];
            v.position = {screen[k][0], screen[k][1], screen[k][2]};
            v.base_position = {world[k][0], 0.0f, world[k][1]};
            v.base_normal = {0.0f, 1.0f, 0.0f};
            v.color = {200, 180, 160, 255};
        }
        cmd.per_pixel_lighting = true;
        cmd.scene = &s;
        cmd.lights = &prepared;
        cmd.lighting = &renderer.lighting;
        cmd.shadow_visibility = &shadow_visibility_callback;
        cmd.shadow_context = &context;
        prepared_triangle_work unshadowed = cmd;
        unshadowed.shadow_visibility = nullptr;

        for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
            if (!force_vector_path(path)) continue;
            for (const core::viewport_rect& clip : {core::viewport_rect{0, 0, 60, 44}, core::viewport_rect{7, 3, 13, 29}}) {
                render_test::target spans(60, 44), pixels(60, 44), open(60, 44);
                draw_prepared_triangle(spans.rt, cam, cmd, clip, nullptr);
                draw_prepared_triangle_lit_by_pixel(pixels.rt, cam, cmd, clip, nullptr);
                draw_prepared_triangle(open.rt, cam, unshadowed, clip, nullptr);
                EXPECT_EQ(spans.bytes(), pixels.bytes()) << "light type " << light.type << ", path "
                                                         << static_cast<int>(path) << ", clip x " << clip.x;
                // The shadow shows.
                EXPECT_NE(spans.bytes(), open.bytes()) << "light type " << light.type;
            }
        }
    }
    force_vector_path(before);
}

// A span keeps the maps it found for its setup from one shading to the next (a walk shades all of
// a triangle's spans with one setup). Shaded again under another setup, or under the same one
// changed in place (another frame's maps, no shadow lookup, lights that cast none), it must see
// what a fresh span sees there, never the maps it kept.
TEST(ShadowMapVisibility, ASpanShadedAgainSeesItsNewSetupsMaps) {
    scene s = blocker_scene(directional_light({0.0f, -1.0f, 0.0f}, true));
    s.active_lighting = true;
    s.ambient = {0.2f, 0.2f, 0.2f};
    render_frame_state frame, mapless;
    build_frame_shadows(frame, s, nullptr);
    const SceneRenderer renderer;
    const frame_context shadowed{&renderer, &frame}, open{&renderer, &mapless};
    const std::vector<PreparedLight> prepared = renderer.lighting.prepare_lights(s);
    std::vector<PreparedLight> no_casters = prepared;
    for (PreparedLight& light : no_casters) light.casts_shadows = false;

    lit_span_setup setup;
    setup.sc = &s;
    setup.lights = prepared.data();
    setup.light_count = prepared.size();
    setup.eye = {0.0f, 6.0f, 0.5f};
    setup.shadow = &shadow_visibility_callback;
    setup.shadow_context = &shadowed;
    // Corners 0 and 1 under the blocker, corner 2 in the open.
    const float wx[3] = {0.0f, 0.5f, 3.0f}, wz[3] = {0.0f, -0.5f, 3.0f};
    for (int k = 0; k < 3; ++k) {
        setup.wx[k] = wx[k];
        setup.wy[k] = 0.0f;
        setup.wz[k] = wz[k];
        setup.nx[k] = 0.0f;
        setup.ny[k] = 1.0f;
        setup.nz[k] = 0.0f;
        setup.r[k] = 200.0f;
        setup.g[k] = 180.0f;
        setup.b[k] = 160.0f;
        setup.a[k] = 255.0f;
    }
    auto fill = [](lit_span& span) {
        span.count = 16;
        for (int i = 0; i < span.count; ++i) {
            const int corner = i % 3;
            span.p0[i] = corner == 0 ? 1.0f : 0.0f;
            span.p1[i] = corner == 1 ? 1.0f : 0.0f;
            span.p2[i] = corner == 2 ? 1.0f : 0.0f;
            span.d[i] = 1.0f;
        }
    };
    auto bytes = [](const lit_span& span) {
        return std::vector<std::uint8_t>(span.r, span.r + span.count);
    };
    struct change {
        const char* name;
        const frame_context* context;
        shadow_visibility_fn shadow;
        const std::vector<PreparedLight>* lights;
    };
    const change changes[] = {
        {"another frame's maps", &open, &shadow_visibility_callback, &prepared},
        {"no shadow lookup", &shadowed, nullptr, &prepared},
        {"lights that cast no shadows", &shadowed, &shadow_visibility_callback, &no_casters},
    };
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        lit_span first;
        fill(first);
        shade_lit_span(setup, first);
        for (const change& c : changes) {
            lit_span_setup other = setup;
            other.shadow_context = c.context;
            other.shadow = c.shadow;
            other.lights = c.lights->data();
            lit_span fresh;
            fill(fresh);
            shade_lit_span(other, fresh);
            // The change shows: the blocker's shadow is gone.
            EXPECT_NE(bytes(fresh), bytes(first)) << c.name << ", path " << static_cast<int>(path);

            lit_span again;
            fill(again);
            shade_lit_span(setup, again);
            fill(again);
            shade_lit_span(other, again);
            EXPECT_EQ(bytes(again), bytes(fresh)) << c.name << ", another setup, path " << static_cast<int>(path);

            lit_span in_place;
            lit_span_setup changing = setup;
            fill(in_place);
            shade_lit_span(changing, in_place);
            changing = other;
            fill(in_place);
            shade_lit_span(changing, in_place);
            EXPECT_EQ(bytes(in_place), bytes(fresh)) << c.name << ", changed in place, path " << static_cast<int>(path);
        }
    }
    force_vector_path(before);
}

// The texel-by-texel depth test and write of a shadow-map row, as the rows were once drawn.
void reference_row(const shadow_raster_triangle& t, float* row, int x0, int x1, float py) {
    for (int x = x0; x <= x1; ++x) {
        const float px = static_cast<float>(x) + 0.5f;
        const float wa = ((t.by - t.cy) * (px - t.cx) + (t.cx - t.bx) * (py - t.cy)) / t.area;
        const float wb = ((t.cy - t.ay) * (px - t.cx) + (t.ax - t.cx) * (py - t.cy)) / t.area;
        const float wc = 1.0f - wa - wb;
        if (wa < -0.0001f || wb < -0.0001f || wc < -0.0001f) continue;
        const float z = wa * t.az + wb * t.bz + wc * t.cz;
        if (z >= 0.0f && z < row[x]) row[x] = z;
    }
}

// A raster triangle from its corners, with their doubled signed area.
shadow_raster_triangle triangle(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
                                float cz) {
    return shadow_raster_triangle{ax, ay, az, bx, by, bz, cx, cy, cz, (ay - cy) * (cx - bx) + (ax - cx) * (by - cy)};
}

// Rows of a shadow map on every vector path: the bytes of the texel-by-texel loop, for rows of
// whole and partial registers, edges on texel centres, depths behind the map's origin and stored
// depths that are nearer, farther, infinite or not a number.
TEST(ShadowMapRaster, EveryVectorPathWritesTheTexelsOfTheOneTexelLoop) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const shadow_raster_triangle triangles[] = {
        triangle(0.3f, 0.2f, 0.5f, 70.1f, 3.0f, 2.5f, 20.0f, 40.0f, 1.0f),
        triangle(69.5f, 0.5f, 3.0f, 0.5f, 0.5f, 0.1f, 30.5f, 39.5f, 8.0f),  // edges on texel centres
        triangle(5.0f, 5.0f, -2.0f, 60.0f, 9.0f, 1.0f, 7.0f, 35.0f, 0.5f),  // partly behind the origin
        triangle(10.0f, 10.0f, 1.0f, 10.5f, 30.0f, 1.0f, 11.0f, 10.2f, 1.0f),  // a sliver
        triangle(-4.0f, -1.0f, 0.0f, 80.0f, 2.0f, 0.0f, 3.0f, 45.0f, 0.0f),  // at depth 0 over the row
    };
    const int spans[][2] = {{0, 69}, {3, 3}, {5, 20}, {17, 66}, {31, 46}};
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        for (const shadow_raster_triangle& t : triangles) {
            for (int y = 0; y < 40; y += 3) {
                for (const auto& span : spans) {
                    std::vector<float> got(70), want(70);
                    for (int x = 0; x < 70; ++x) {
                        const float stored[] = {inf, 0.7f, 1.6f, nan, 4.0f, 0.0f};
                        got[static_cast<std::size_t>(x)] = stored[(x + y) % 6];
                    }
                    want = got;
                    const float py = static_cast<float>(y) + 0.5f;
                    shadow_raster_row(t, got.data(), span[0], span[1], py);
                    reference_row(t, want.data(), span[0], span[1], py);
                    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)))
                        << "path " << static_cast<int>(path) << ", row " << y << ", texels " << span[0] << " to "
                        << span[1];
                }
            }
        }
    }
    force_vector_path(before);
}

// Rows narrower than a register (sixteen AVX-512 lanes take them in eight, then texel by texel):
// every width from one texel to one short of two registers, starting at each texel of a register,
// under triangles whose edges cross the row; the bytes of the texel-by-texel loop on every path.
TEST(ShadowMapRaster, NarrowRowsWriteTheTexelsOfTheOneTexelLoop) {
    const float inf = std::numeric_limits<float>::infinity();
    const shadow_raster_triangle triangles[] = {
        triangle(0.3f, 0.2f, 0.5f, 70.1f, 3.0f, 2.5f, 20.0f, 40.0f, 1.0f),
        triangle(69.5f, 0.5f, 3.0f, 0.5f, 0.5f, 0.1f, 30.5f, 39.5f, 8.0f),
        triangle(10.0f, 10.0f, 1.0f, 10.5f, 30.0f, 1.0f, 11.0f, 10.2f, 1.0f),  // a sliver
    };
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        for (const shadow_raster_triangle& t : triangles) {
            for (int y = 1; y < 40; y += 4) {
                for (int width = 1; width < 32; ++width) {
                    for (int first = 0; first < 16; first += 3) {
                        std::vector<float> got(70), want(70);
                        for (int x = 0; x < 70; ++x) {
                            const float stored[] = {inf, 0.7f, 1.6f, 4.0f, 0.0f};
                            got[static_cast<std::size_t>(x)] = stored[(x + y) % 5];
                        }
                        want = got;
                        const float py = static_cast<float>(y) + 0.5f;
                        const int last = first + width - 1;
                        shadow_raster_row(t, got.data(), first, last, py);
                        reference_row(t, want.data(), first, last, py);
                        ASSERT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)))
                            << "path " << static_cast<int>(path) << ", row " << y << ", texels " << first << " to "
                            << last;
                    }
                }
            }
        }
    }
    force_vector_path(before);
}

// Wide rows are cut to the texels their triangle can cover before the registers run, and a row's
// last texels are taken in one register that ends on its last texel: still the bytes of the
// texel-by-texel loop on every path. Triangles wound both ways, with each weight rising, falling
// or level along the rows (a level edge, an edge all but level, one through texel centres), rows
// the triangle misses or only grazes, and corners too far out to be cut safely.
TEST(ShadowMapRaster, WideRowsCutToTheirCoverWriteTheTexelsOfTheOneTexelLoop) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row_case {
        const char* name;
        shadow_raster_triangle t;
    };
    const row_case cases[] = {
        {"wide, one way", triangle(10.3f, 2.2f, 0.5f, 290.1f, 30.0f, 2.5f, 120.0f, 58.0f, 1.0f)},
        {"wide, the other way", triangle(290.1f, 30.0f, 2.5f, 10.3f, 2.2f, 0.5f, 120.0f, 58.0f, 1.0f)},
        {"a level edge", triangle(20.0f, 10.0f, 1.0f, 280.0f, 10.0f, 2.0f, 150.0f, 50.0f, 3.0f)},
        {"a level edge, the other way", triangle(280.0f, 10.0f, 2.0f, 20.0f, 10.0f, 1.0f, 150.0f, 50.0f, 3.0f)},
        {"an edge all but level", triangle(2.0f, 20.4f, 1.0f, 296.0f, 20.6f, 1.5f, 150.0f, 59.0f, 2.0f)},
        {"edges on texel centres", triangle(0.5f, 0.5f, 3.0f, 299.5f, 59.5f, 0.1f, 30.5f, 59.5f, 8.0f)},
        {"a long sliver", triangle(1.0f, 30.0f, 1.0f, 298.0f, 31.0f, 1.0f, 299.0f, 29.5f, 1.0f)},
        {"leaning right", triangle(5.0f, 0.0f, 1.0f, 60.0f, 0.0f, 1.0f, 295.0f, 60.0f, 4.0f)},
        {"leaning left", triangle(295.0f, 0.0f, 1.0f, 240.0f, 0.0f, 1.0f, 5.0f, 60.0f, 4.0f)},
        {"partly behind the origin", triangle(5.0f, 5.0f, -2.0f, 290.0f, 9.0f, 1.0f, 7.0f, 55.0f, 0.5f)},
        {"corners far out", triangle(-3e6f, 10.0f, 1.0f, 3e6f, 12.0f, 1.0f, 150.0f, 40.0f, 1.0f)},
    };
    const int spans[][2] = {{0, 299}, {13, 290}, {40, 140}, {150, 281}, {100, 108}, {5, 19}};
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        for (const row_case& c : cases) {
            for (int y = -1; y < 62; ++y) {
                for (const auto& span : spans) {
                    std::vector<float> got(300), want(300);
                    for (int x = 0; x < 300; ++x) {
                        const float stored[] = {inf, 0.7f, 1.6f, nan, 4.0f, 0.0f, 2.2f};
                        got[static_cast<std::size_t>(x)] = stored[(x + y + 7) % 7];
                    }
                    want = got;
                    const float py = static_cast<float>(y) + 0.5f;
                    shadow_raster_row(c.t, got.data(), span[0], span[1], py);
                    reference_row(c.t, want.data(), span[0], span[1], py);
                    ASSERT_EQ(0, std::memcmp(got.data(), want.data(), got.size() * sizeof(float)))
                        << c.name << ", path " << static_cast<int>(path) << ", row " << y << ", texels "
                        << span[0] << " to " << span[1];
                }
            }
        }
    }
    force_vector_path(before);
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

    // Beside the same edge with the other parity (floor(1.5 * 37) is odd): the unblocked
    // tangent sample goes first and agrees with the centre ray.
    perf.reset();
    EXPECT_EQ(traced_point_visibility(frame, map, {1.50f, 0.0f, 0.04f}, &perf), 1.0f);
    EXPECT_EQ(perf.shadow_rays, 2);
    EXPECT_EQ(perf.shadow_extra_rays, 0);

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

// The scene's shadows built with `threads` hardware threads, the build's counters in perf.
void build_with_threads(const scene& s, int threads, render_frame_state& frame, render_perf_breakdown& perf) {
    hardware_threads_guard hw(threads);
    perf.reset();
    build_frame_shadows(frame, s, &perf);
}

TEST(ShadowMapBuild, SameMapsWithAnyWorkerCount) {
    scene s = blocker_scene(directional_light({0.3f, -1.0f, 0.2f}, true));
    s.lights.push_back(spot_light({1.0f, 6.0f, 0.0f}, {-0.1f, -1.0f, 0.0f}, 0.7f, true));
    s.lights.push_back(directional_light({-0.4f, -1.0f, 0.1f}, true));
    std::vector<std::vector<float>> reference;
    for (int threads : {1, 2, 8}) {
        render_perf_breakdown perf;
        render_frame_state frame;
        build_with_threads(s, threads, frame, perf);
        ASSERT_EQ(frame.shadow_maps.size(), 3u);
        EXPECT_EQ(perf.shadow_map_jobs, 3);
        EXPECT_EQ(perf.shadow_commands, 12);
        EXPECT_GE(perf.max_workers, std::min(threads, 3)) << "the maps are built side by side";
        EXPECT_LE(perf.max_workers, threads);
        std::vector<std::vector<float>> maps;
        for (const shadow_map& m : frame.shadow_maps) maps.push_back(m.depth);
        if (reference.empty()) {
            reference = maps;
        } else {
            EXPECT_EQ(maps, reference) << threads << " threads";
        }
    }
}

TEST(ShadowMapBuild, SideItemsRunOnceEachInTheBandJobAndLeaveTheMapsAsTheyWere) {
    // The caller's items share the job that draws the bands: each runs exactly once, whether the
    // scene has map bands (a directional light, three maps), none (a point light alone) or no
    // shadow maps at all (then none runs), on one worker or eight; the maps are those of a build
    // without them.
    struct row {
        const char* what;
        scene s;
        bool built;
    };
    scene maps = blocker_scene(directional_light({0.3f, -1.0f, 0.2f}, true));
    maps.lights.push_back(spot_light({1.0f, 6.0f, 0.0f}, {-0.1f, -1.0f, 0.0f}, 0.7f, true));
    maps.lights.push_back(directional_light({-0.4f, -1.0f, 0.1f}, true));
    scene off = maps;
    off.shadows = false;
    const row rows[] = {{"maps", maps, true},
                        {"point light", blocker_scene(point_light({0.0f, 5.0f, 0.0f}, true)), true},
                        {"shadows off", off, false}};
    constexpr int side_count = 11;
    for (const row& r : rows) {
        for (const int threads : {1, 8}) {
            hardware_threads_guard hw(threads);
            render_frame_state plain;
            build_frame_shadows(plain, r.s, nullptr);
            std::atomic<int> runs[side_count] = {};
            const shadow_side_items side{
                side_count, [](const void* c, int i) { static_cast<std::atomic<int>*>(const_cast<void*>(c))[i]++; },
                runs};
            render_frame_state frame;
            EXPECT_EQ(build_frame_shadows(frame, r.s, nullptr, side), r.built) << r.what;
            for (int i = 0; i < side_count; ++i) {
                EXPECT_EQ(runs[i].load(), r.built ? 1 : 0) << r.what << ", item " << i << ", " << threads << " threads";
            }
            ASSERT_EQ(frame.shadow_maps.size(), plain.shadow_maps.size()) << r.what;
            for (std::size_t m = 0; m < frame.shadow_maps.size(); ++m) {
                EXPECT_EQ(frame.shadow_maps[m].depth, plain.shadow_maps[m].depth) << r.what << ", map " << m;
                EXPECT_EQ(frame.shadow_maps[m].window_bounds, plain.shadow_maps[m].window_bounds) << r.what;
                EXPECT_EQ(frame.shadow_maps[m].ready, plain.shadow_maps[m].ready) << r.what;
            }
        }
    }
}

TEST(ShadowMapBuild, ManyTrianglesUnderTwoLightsGiveEachMapItsOwnListDrawnInOrder) {
    // Enough triangles under two lights for their projections to be shared out in runs that cross
    // from one map's list into the other's: every map must be its own list drawn whole, in order,
    // for any worker count.
    scene s = shadow_scene();
    add_object(s, floor_quad(4.0f, 0.0f, grey));
    for (int i = 0; i < 1100; ++i) {
        const float f = static_cast<float>(i);
        add_object(s, floor_quad(0.05f, 0.3f + 0.001f * f, grey, -2.0f + 0.0036f * f, std::sin(0.7f * f)));
    }
    s.lights.push_back(directional_light({0.3f, -1.0f, 0.2f}, true));
    s.lights.push_back(directional_light({-0.4f, -1.0f, 0.1f}, true));
    s.shadow_map_resolution = 256;
    std::vector<std::vector<float>> reference;
    for (int threads : {1, 2, 8}) {
        render_perf_breakdown perf;
        render_frame_state frame;
        build_with_threads(s, threads, frame, perf);
        ASSERT_EQ(frame.shadow_maps.size(), 2u);
        ASSERT_GT(frame.shadow_triangles.size(), 4096u) << "the projections must be shared out";
        std::vector<std::vector<float>> maps;
        for (const shadow_job& job : frame.shadow_jobs) {
            const shadow_map& map = frame.shadow_maps[static_cast<std::size_t>(job.map)];
            shadow_map whole = map;
            std::fill(whole.depth.begin(), whole.depth.end(), std::numeric_limits<float>::infinity());
            for (int i = job.first; i < job.first + job.count; ++i) {
                const shadow_triangle& t = frame.shadow_triangles[static_cast<std::size_t>(i)];
                rasterize_shadow_triangle(whole, map.view.projection, t.v[0], t.v[1], t.v[2]);
            }
            EXPECT_EQ(map.depth, whole.depth) << "map " << job.map << ", " << threads << " threads";
            maps.push_back(map.depth);
        }
        if (reference.empty()) {
            reference = maps;
        } else {
            EXPECT_EQ(maps, reference) << threads << " threads";
        }
    }
}

TEST(ShadowMapBuild, OneMapIsGatheredAndDrawnBySeveralWorkersInTheSameOrder) {
    // Many small blockers under one light: the map's triangle list must be the one-worker list, in
    // its order, for the same map bytes, and so must its window bounds, which the bands fill as
    // they finish (those across two bands by the later of the two). Blockers padded with unused
    // vertices are gathered by several jobs; a small scene is gathered on the calling thread and
    // only its sixteen bands are shared out.
    struct row {
        int padded_vertices;
        bool pooled_gathers;
    };
    for (const row r : {row{0, false}, row{1700, true}}) {
        scene s = shadow_scene();
        add_object(s, floor_quad(4.0f, 0.0f, grey));
        for (int i = 0; i < 40; ++i) {
            const float f = static_cast<float>(i);
            mesh blocker = floor_quad(0.2f, 0.5f + 0.05f * f, grey, -2.0f + 0.1f * f, 0.3f * std::sin(f));
            while (static_cast<int>(blocker.vertices.size()) < r.padded_vertices) {
                blocker.vertices.push_back(blocker.vertices[0]);
            }
            add_object(s, blocker);
        }
        s.lights.push_back(directional_light({0.3f, -1.0f, 0.2f}, true));
        s.shadow_map_resolution = 512;
        std::vector<float> reference_map;
        std::vector<shadow_triangle> reference_list;
        for (int threads : {1, 2, 8}) {
            render_perf_breakdown perf;
            render_frame_state frame;
            build_with_threads(s, threads, frame, perf);
            ASSERT_EQ(frame.shadow_maps.size(), 1u);
            EXPECT_EQ(perf.shadow_map_jobs, 1);
            if (threads > 1) {
                EXPECT_EQ(perf.max_workers, r.pooled_gathers ? threads : std::min(threads, 16))
                    << r.padded_vertices << " vertices a blocker";
            }
            const shadow_map& map = frame.shadow_maps[0];
            const std::vector<shadow_triangle> list(frame.shadow_triangles.begin(), frame.shadow_triangles.end());
            ASSERT_EQ(list.size(), 82u);
            shadow_map whole = map;
            fill_shadow_window_bounds(whole, 0, shadow_bounds_blocks(whole.height));
            EXPECT_EQ(map.window_bounds, whole.window_bounds) << threads << " threads";
            if (reference_map.empty()) {
                reference_map = map.depth;
                reference_list = list;
                continue;
            }
            EXPECT_EQ(map.depth, reference_map) << threads << " threads";
            ASSERT_EQ(list.size(), reference_list.size());
            EXPECT_EQ(std::memcmp(list.data(), reference_list.data(), list.size() * sizeof(shadow_triangle)), 0)
                << threads << " threads";
        }
    }
}

TEST(ShadowMapBuild, LargeHierarchyBuiltOnThePoolIsTheOneThreadHierarchy) {
    // Enough triangles for the subtrees to be built as pool jobs: the joined node list, the
    // triangle order under it and the ray triangles must be the one-thread build's, byte for byte.
    const std::unique_ptr<scene> s = bench_scenes::build_frame_scene(40000, 1, bench_scenes::traced_shadows);
    std::vector<bvh_node> nodes;
    std::vector<int> order;
    std::vector<ray_triangle> triangles;
    for (int threads : {1, 3, 8}) {
        render_perf_breakdown perf;
        render_frame_state frame;
        build_with_threads(*s, threads, frame, perf);
        ASSERT_GT(frame.ray_triangles.size(), 30000u);
        ASSERT_GT(frame.bvh_nodes.size(), 1000u);
        const std::vector<ray_triangle> tris(frame.ray_triangles.begin(), frame.ray_triangles.end());
        if (nodes.empty()) {
            nodes = frame.bvh_nodes;
            order = frame.bvh_indices;
            triangles = tris;
            continue;
        }
        ASSERT_EQ(frame.bvh_nodes.size(), nodes.size()) << threads << " threads";
        EXPECT_EQ(std::memcmp(frame.bvh_nodes.data(), nodes.data(), nodes.size() * sizeof(bvh_node)), 0)
            << threads << " threads";
        EXPECT_EQ(frame.bvh_indices, order) << threads << " threads";
        ASSERT_EQ(tris.size(), triangles.size());
        EXPECT_EQ(std::memcmp(tris.data(), triangles.data(), tris.size() * sizeof(ray_triangle)), 0)
            << threads << " threads";
    }
}

// Everything a build leaves in the frame, copied out, for comparing two frames byte by byte.
struct shadow_snapshot {
    std::vector<std::vector<float>> depths;
    std::vector<unsigned char> triangle_bytes;
    std::vector<shadow_job> jobs;
    std::size_t ray_triangles = 0;
    std::size_t bvh_nodes = 0;

    explicit shadow_snapshot(const render_frame_state& frame)
        : ray_triangles(frame.ray_triangles.size()), bvh_nodes(frame.bvh_nodes.size()) {
        static_assert(sizeof(shadow_triangle) == sizeof(std::int32_t) + 3 * sizeof(vertex_pcu),
                      "triangles are compared as bytes: no padding");
        for (const shadow_map& m : frame.shadow_maps) depths.push_back(m.depth);
        const auto* bytes = reinterpret_cast<const unsigned char*>(frame.shadow_triangles.data());
        triangle_bytes.assign(bytes, bytes + frame.shadow_triangles.size() * sizeof(shadow_triangle));
        jobs = frame.shadow_jobs;
    }
    void expect_same(const shadow_snapshot& other, const char* what) const {
        EXPECT_EQ(depths, other.depths) << what;
        EXPECT_TRUE(triangle_bytes == other.triangle_bytes) << what;
        ASSERT_EQ(jobs.size(), other.jobs.size()) << what;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(jobs[i].map, other.jobs[i].map) << what;
            EXPECT_EQ(jobs[i].first, other.jobs[i].first) << what;
            EXPECT_EQ(jobs[i].count, other.jobs[i].count) << what;
        }
        EXPECT_EQ(ray_triangles, other.ray_triangles) << what;
        EXPECT_EQ(bvh_nodes, other.bvh_nodes) << what;
    }
};

// Two maps and a traced point light over a blocker and a finely split floor.
scene storage_scene(int floor_cells) {
    scene s = blocker_scene(directional_light({0.3f, -1.0f, 0.2f}, true));
    s.meshes[0] = testing::grid_mesh(floor_cells, 4.0f, 0.0f, grey);
    s.instances[0].update_world_bounds(s.meshes[0]);
    s.lights.push_back(spot_light({1.0f, 6.0f, 0.0f}, {-0.1f, -1.0f, 0.0f}, 0.7f, true));
    s.lights.push_back(point_light({0.5f, 5.0f, 0.5f}, true));
    return s;
}

TEST(ShadowStorage, ASteadyFrameReusesTheLastFramesStorageAndGivesTheSameData) {
    const scene s = storage_scene(6);
    for (int threads : {1, 8}) {
        hardware_threads_guard hw(threads);
        release_kept_shadow_storage();
        EXPECT_EQ(kept_shadow_storage_bytes(), 0u);
        const shadow_triangle* triangles = nullptr;
        std::vector<const float*> depths;
        std::size_t kept = 0;
        std::unique_ptr<shadow_snapshot> first;
        for (int frame_number = 1; frame_number <= 4; ++frame_number) {
            {
                render_frame_state frame;
                build_frame_shadows(frame, s, nullptr);
                ASSERT_EQ(frame.shadow_maps.size(), 3u);
                ASSERT_EQ(frame.shadow_triangles.size(), 2u * (72u + 2u));
                std::vector<const float*> now;
                for (const shadow_map& m : frame.shadow_maps) now.push_back(m.depth.data());
                const shadow_snapshot snap(frame);
                if (frame_number == 1) {
                    first = std::make_unique<shadow_snapshot>(snap);
                    triangles = frame.shadow_triangles.data();
                    depths = now;
                } else {
                    snap.expect_same(*first, "steady frame");
                    // The same blocks, not just the same sizes: nothing was allocated.
                    EXPECT_EQ(frame.shadow_triangles.data(), triangles) << threads << " threads";
                    EXPECT_EQ(std::set<const float*>(now.begin(), now.end()),
                              std::set<const float*>(depths.begin(), depths.end()))
                        << threads << " threads";
                }
            }
            if (frame_number == 1) {
                EXPECT_GT(kept_shadow_storage_bytes(),
                          2u * (72u + 2u) * sizeof(shadow_triangle) + 2u * 128u * 128u * sizeof(float));
            } else if (frame_number == 2) {
                // The second frame keeps the still triangles' depth beside the maps.
                kept = kept_shadow_storage_bytes();
                EXPECT_GT(kept, 4u * 128u * 128u * sizeof(float));
            } else {
                EXPECT_EQ(kept_shadow_storage_bytes(), kept) << "frame " << frame_number << " grew the storage";
            }
        }
    }
    release_kept_shadow_storage();
}

TEST(ShadowStorage, LeftoversOfALargerFrameNeverReachASmallerOnesData) {
    const scene small = storage_scene(2);
    const scene large = storage_scene(40);
    scene off = small;
    off.shadows = false;
    hardware_threads_guard hw(8);
    release_kept_shadow_storage();
    std::unique_ptr<shadow_snapshot> fresh;
    {
        render_frame_state frame;
        build_frame_shadows(frame, small, nullptr);
        fresh = std::make_unique<shadow_snapshot>(frame);
    }
    std::size_t large_capacity = 0;
    {
        render_frame_state frame;
        build_frame_shadows(frame, large, nullptr);
        large_capacity = frame.shadow_triangles.capacity();
        EXPECT_EQ(frame.shadow_triangles.size(), 2u * (2u * 40u * 40u + 2u));
    }
    {
        // A frame without shadow maps is left empty and keeps the storage for the next one.
        render_frame_state frame;
        build_frame_shadows(frame, off, nullptr);
        EXPECT_TRUE(frame.shadow_maps.empty());
        EXPECT_TRUE(frame.shadow_triangles.empty());
        EXPECT_TRUE(frame.ray_triangles.empty());
        EXPECT_TRUE(frame.bvh_nodes.empty());
    }
    {
        render_frame_state frame;
        build_frame_shadows(frame, small, nullptr);
        shadow_snapshot(frame).expect_same(*fresh, "small after large");
        EXPECT_EQ(frame.shadow_triangles.capacity(), large_capacity);
        // Rebuilding into the same frame state gives the same data again.
        build_frame_shadows(frame, small, nullptr);
        shadow_snapshot(frame).expect_same(*fresh, "rebuilt in place");
    }
    release_kept_shadow_storage();
    EXPECT_EQ(kept_shadow_storage_bytes(), 0u);
}

TEST(ShadowStorage, ConsecutiveRenderedFramesAreIdenticalAndFromTheThirdNoneGrows) {
    scene s = storage_scene(6);
    s.active_lighting = true;
    s.default_shading_model = 3;
    s.ambient = {0.2f, 0.2f, 0.2f};
    s.lights.pop_back();  // the maps only: the traced light would light the blocker's shadow
    const camera cam = testing::look_at({0.0f, 8.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
    for (int threads : {1, 8}) {
        hardware_threads_guard hw(threads);
        release_kept_shadow_storage();
        SceneRenderer renderer;
        std::vector<std::uint8_t> first_image;
        core::float_values first_depth;
        std::size_t kept = 0;
        for (int frame_number = 1; frame_number <= 4; ++frame_number) {
            testing::frame_buffers fb(32, 32);
            const scene_stats stats = renderer.render(fb.target(), cam, s);
            EXPECT_GT(stats.triangles_rendered, 0u);
            // The second frame keeps the still triangles' depth; nothing grows after it.
            if (frame_number == 2) kept = kept_shadow_storage_bytes();
            if (frame_number == 1) {
                first_image = fb.bytes;
                first_depth = fb.depth.values;
                EXPECT_GT(kept_shadow_storage_bytes(), 0u);
                // The blocker's shadow is in the picture: the floor below it is darker than beside it.
                EXPECT_LT(fb.brightness(16, 16), fb.brightness(8, 16) / 2);
            } else {
                EXPECT_TRUE(fb.bytes == first_image) << "frame " << frame_number << ", " << threads << " threads";
                EXPECT_TRUE(fb.depth.values == first_depth) << "frame " << frame_number;
                if (frame_number > 2) {
                    EXPECT_EQ(kept_shadow_storage_bytes(), kept) << "frame " << frame_number << " grew the storage";
                }
            }
        }
    }
    release_kept_shadow_storage();
}

// A finely split floor under two maps, a small quad at `moving_x` that moves from frame to frame
// between it and a blocker at height `blocker_y`.
scene moving_quad_scene(float moving_x, float blocker_y, int resolution) {
    scene s = shadow_scene();
    s.shadow_map_resolution = resolution;
    add_object(s, testing::grid_mesh(12, 4.0f, 0.0f, grey));
    add_object(s, floor_quad(0.6f, 1.0f, grey, moving_x, 0.3f));
    add_object(s, floor_quad(1.0f, blocker_y, grey));
    s.lights.push_back(directional_light({0.3f, -1.0f, 0.2f}, true));
    s.lights.push_back(spot_light({1.0f, 6.0f, 0.0f}, {-0.1f, -1.0f, 0.0f}, 0.7f, true));
    return s;
}

// The maps and window bounds of a build on a thread of its own, which keeps nothing from earlier frames.
std::vector<std::vector<float>> fresh_maps(const scene& s) {
    std::vector<std::vector<float>> out;
    std::thread([&] {
        render_frame_state frame;
        build_frame_shadows(frame, s, nullptr);
        for (const shadow_map& m : frame.shadow_maps) {
            out.push_back(m.depth);
            out.push_back(m.window_bounds);
        }
    }).join();
    return out;
}

TEST(ShadowStillDepth, EveryFrameOfMovingAndStillTrianglesIsTheFreshBuildsByteForByte) {
    struct step {
        float moving_x, blocker_y;
        int resolution;
        const char* what;
    };
    const step steps[] = {
        {0.0f, 2.0f, 256, "first frame"},
        {0.0f, 2.0f, 256, "all still: the kept depth is made"},
        {0.0f, 2.0f, 256, "all still: the kept depth alone"},
        {0.4f, 2.0f, 256, "the quad moves: kept anew without it"},
        {0.8f, 2.0f, 256, "the quad over the kept depth"},
        {-1.5f, 2.0f, 256, "the quad elsewhere over the kept depth"},
        {-1.5f, 2.5f, 256, "the blocker moves too"},
        {-1.0f, 2.5f, 256, "the quad alone moves again"},
        {-1.0f, 2.5f, 128, "another resolution"},
        {-0.5f, 2.5f, 128, "the quad moves at that resolution"},
        {-0.5f, 2.5f, 256, "back to the first resolution"},
    };
    for (int threads : {1, 8}) {
        hardware_threads_guard hw(threads);
        release_kept_shadow_storage();
        for (const step& st : steps) {
            const scene s = moving_quad_scene(st.moving_x, st.blocker_y, st.resolution);
            const std::vector<std::vector<float>> expected = fresh_maps(s);
            render_frame_state frame;
            build_frame_shadows(frame, s, nullptr);
            std::vector<std::vector<float>> got;
            for (const shadow_map& m : frame.shadow_maps) {
                got.push_back(m.depth);
                got.push_back(m.window_bounds);
            }
            ASSERT_EQ(got.size(), 4u) << st.what;
            // Bit for bit: a copied infinity or -0 compares like the drawn one.
            for (std::size_t k = 0; k < got.size(); ++k) {
                ASSERT_EQ(got[k].size(), expected[k].size()) << st.what;
                EXPECT_EQ(std::memcmp(got[k].data(), expected[k].data(), got[k].size() * sizeof(float)), 0)
                    << st.what << ", list " << k << ", " << threads << " threads";
            }
        }
    }
    release_kept_shadow_storage();
}

}  // namespace
}  // namespace velmar::gamedev::renderer

namespace velmar::gamedev::renderer {
namespace {

using testing::add_object;
using testing::directional_light;
using testing::floor_quad;
using testing::point_light;
using testing::spot_light;

// A map seen from the origin along +z with a 90 degree field of view, every texel empty;
// the world point (x, y, z) then lands on texel column (x / z + 1) * side / 2.
shadow_map open_map(int side, int type, float coverage) {
    shadow_map map;
    map.type = type;
    map.light_position = {0.0f, 0.0f, 0.0f};
    map.light_direction = {0.0f, 0.0f, 1.0f};
    map.camera.position = {0.0f, 0.0f, 0.0f};
    map.camera.target = {0.0f, 0.0f, 1.0f};
    map.camera.fov = 90.0f;
    map.width = side;
    map.height = side;
    map.depth.assign(static_cast<std::size_t>(side) * side, std::numeric_limits<float>::infinity());
    map.ready = true;
    map.coverage = coverage;
    return map;
}

void fill_depth(shadow_map& map, int col0, int col1, int row0, int row1, float depth) {
    for (int row = row0; row <= row1; ++row) {
        for (int col = col0; col <= col1; ++col) map.depth[static_cast<std::size_t>(row) * map.width + col] = depth;
    }
}

TEST(ShadowMapVisibility, KernelGrowsWithTheMapWidth) {
    // A blocker over the quadrant right of and below the centre texel: (k + 1)^2 of the
    // (2k + 1)^2 taps are shadowed, k = clamp(width / 384, 2, 4).
    struct row {
        int side;
        float lit;
    };
    for (const row r : {row{64, 16.0f / 25.0f}, row{1151, 16.0f / 25.0f}, row{1152, 33.0f / 49.0f},
                        row{1536, 56.0f / 81.0f}, row{1920, 56.0f / 81.0f}}) {
        shadow_map map = open_map(r.side, 2, 1.0f);
        const int centre = r.side / 2;
        fill_depth(map, centre, r.side - 1, centre, r.side - 1, 0.5f);
        EXPECT_FLOAT_EQ(shadow_map_visibility(map, {0.0f, 0.0f, 5.0f}), r.lit) << r.side;
    }
}

TEST(ShadowMapVisibility, KernelIsCentredOnTheProjectedTexelAndClippedByTheMap) {
    // x / z = y / z = 0.515625 projects to (48.5, 15.5): texel (48, 15), screen y downwards.
    shadow_map map = open_map(64, 2, 1.0f);
    fill_depth(map, 46, 50, 13, 17, 0.5f);
    EXPECT_EQ(shadow_map_visibility(map, {4.125f, 4.125f, 8.0f}), 0.0f);
    EXPECT_EQ(shadow_map_visibility(map, {-4.125f, 4.125f, 8.0f}), 1.0f);

    // At the left edge only columns 0..2 of the 5 x 5 kernel exist: 15 taps, 5 of them blocked.
    shadow_map edge = open_map(64, 2, 1.0f);
    fill_depth(edge, 0, 0, 0, 63, 0.5f);
    EXPECT_FLOAT_EQ(shadow_map_visibility(edge, {-5.0f, 0.0f, 5.0f}), 10.0f / 15.0f);
}

TEST(ShadowMapVisibility, BiasAndReceiverOffsetScaleWithCoverage) {
    // The point (0, 0, 5) straight ahead of the map camera, every texel at one depth. It is
    // pulled towards the light by clamp(max(coverage, 1) * 0.00035, 0.001, 0.006) and is lit
    // when depth + 0.004 / max(coverage, 1) + 0.006 reaches its depth.
    struct row {
        const char* name;
        int type;
        core::vec3 light_position;
        float coverage;
        float depth;
        float visibility;
    };
    const core::vec3 origin{0.0f, 0.0f, 0.0f};
    const core::vec3 aside{100.0f, 0.0f, 5.0f};  // offsets a point light's receiver sideways only
    const row rows[] = {
        {"coverage 1, just lit", 2, origin, 1.0f, 4.9893f, 1.0f},        // threshold 4.999 - 0.01
        {"coverage 1, just shadowed", 2, origin, 1.0f, 4.9887f, 0.0f},
        {"coverage below 1 counts as 1", 2, origin, 0.5f, 4.9887f, 0.0f},
        {"coverage 10, just lit", 2, origin, 10.0f, 4.9904f, 1.0f},      // 4.9965 - 0.0064
        {"coverage 10, just shadowed", 2, origin, 10.0f, 4.9898f, 0.0f},
        {"offset capped, just lit", 2, origin, 40.0f, 4.9882f, 1.0f},    // 4.994 - 0.0061
        {"offset capped, just shadowed", 2, origin, 40.0f, 4.9876f, 0.0f},
        {"directional: towards -direction", 1, aside, 1.0f, 4.9893f, 1.0f},
        {"spot: towards its position", 2, aside, 1.0f, 4.9893f, 0.0f},  // threshold 5 - 0.01
    };
    for (const row& r : rows) {
        shadow_map map = open_map(64, r.type, r.coverage);
        map.light_position = r.light_position;
        std::fill(map.depth.begin(), map.depth.end(), r.depth);
        EXPECT_EQ(shadow_map_visibility(map, {0.0f, 0.0f, 5.0f}), r.visibility) << r.name;
    }
}

// A 64 x 40 map (a 5 x 5 window) of blocks at three depths over an open background, with a
// gradient, NaN texels and infinities: edges, corners and mixed windows everywhere.
shadow_map patchwork_map(int width = 64, int height = 40) {
    shadow_map map = open_map(width, 1, 1.0f);
    map.height = height;
    map.depth.resize(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            float& d = map.depth[static_cast<std::size_t>(row) * width + col];
            d = std::numeric_limits<float>::infinity();
            if ((col / 7 + row / 5) % 3 == 0) d = 3.0f;
            if ((col / 11 + row / 3) % 4 == 1) d = 4.0f + 0.01f * static_cast<float>(col);
            if (col == 30 && row % 9 == 4) d = std::numeric_limits<float>::quiet_NaN();
        }
    }
    map.view = make_shadow_map_view(map);
    map.has_view = true;
    return map;
}

// Each block's bounds are the least and greatest depth over the windows of its texels, cut to
// the map: whole blocks, and partial ones along the right and bottom edges.
TEST(ShadowMapVisibility, WindowBoundsHoldTheLeastAndGreatestDepthOfEachBlocksWindows) {
    ASSERT_EQ(shadow_bounds_block, 4);
    for (const auto& [width, height] : {std::pair{64, 40}, std::pair{62, 39}}) {
        shadow_map map = patchwork_map(width, height);
        const int w = map.width, h = map.height, k = shadow_map_window_reach(w);
        ASSERT_EQ(k, 2);
        const int across = (w + 3) / 4, down = (h + 3) / 4;
        ASSERT_EQ(shadow_window_bounds_size(w, h), 2u * across * down);
        map.window_bounds.assign(shadow_window_bounds_size(w, h), -1.0f);
        // In two bands of block rows, as the frame build's jobs fill them.
        fill_shadow_window_bounds(map, 0, 4);
        fill_shadow_window_bounds(map, 4, down);
        const float inf = std::numeric_limits<float>::infinity();
        for (int block_row = 0; block_row < down; ++block_row) {
            for (int block = 0; block < across; ++block) {
                float lo = inf, hi = -inf;
                for (int r = std::max(block_row * 4 - k, 0); r <= std::min(block_row * 4 + 3 + k, h - 1); ++r) {
                    for (int c = std::max(block * 4 - k, 0); c <= std::min(block * 4 + 3 + k, w - 1); ++c) {
                        const float d = map.depth[static_cast<std::size_t>(r) * w + c];
                        lo = std::min(lo, std::isnan(d) ? -inf : d);
                        hi = std::max(hi, std::isnan(d) ? inf : d);
                    }
                }
                const std::size_t at = 2 * (static_cast<std::size_t>(block_row) * across + block);
                ASSERT_EQ(map.window_bounds[at], lo) << w << "x" << h << " block " << block << ", " << block_row;
                ASSERT_EQ(map.window_bounds[at + 1], hi) << w << "x" << h << " block " << block << ", " << block_row;
            }
        }
    }
}

// Eight points through four SSE lanes twice and, where the processor has AVX2, eight lanes at once,
// each bit for bit what the one-pixel lookup answers; those answers come back in `seen`.
::testing::AssertionResult lanes_see_what_one_pixel_sees(const shadow_map& m, const float* x, const float* y,
                                                         const float* z, bool avx2, float* seen) {
    alignas(32) float four[8], eight[8];
    shadow_map_lanes::visibility<simd4::ops>(m, x, y, z, 0xfu, four);
    shadow_map_lanes::visibility<simd4::ops>(m, x + 4, y + 4, z + 4, 0xfu, four + 4);
    if (avx2) testing::visibility_avx2(m, x, y, z, 0xffu, eight);
    for (int n = 0; n < 8; ++n) {
        seen[n] = shadow_map_visibility(m, m.view, {x[n], y[n], z[n]});
        const bool four_differ = std::memcmp(&four[n], &seen[n], sizeof(float)) != 0;
        if (four_differ || (avx2 && std::memcmp(&eight[n], &seen[n], sizeof(float)) != 0)) {
            return ::testing::AssertionFailure() << (four_differ ? "four" : "eight") << " lanes, point " << x[n]
                                                 << ", " << y[n] << ", " << z[n] << ": " << (four_differ ? four[n] : eight[n])
                                                 << " for " << seen[n];
        }
    }
    return ::testing::AssertionSuccess();
}

// With window bounds the lanes answer wholly lit or wholly dark windows from them alone; every
// answer stays the texel-by-texel one, bit for bit, at the map's edges and past them too, in four
// SSE lanes and in eight AVX2 ones (they read a window's rows eight texels wide, with masked loads
// only where that would run past the map's last texel: the bottom right corner).
TEST(ShadowMapVisibility, LanesWithWindowBoundsSeeWhatTheOnePixelLookupSees) {
    const bool avx2 = vector_path_supported(vector_path::avx2);
    for (const auto& [width, height] : {std::pair{64, 40}, std::pair{62, 39}}) {
        shadow_map map = patchwork_map(width, height);
        const shadow_map bare = map;
        map.window_bounds.resize(shadow_window_bounds_size(map.width, map.height));
        fill_shadow_window_bounds(map, 0, shadow_bounds_blocks(map.height));
        const float depths[] = {1.0f, 2.99f, 3.0f, 3.005f, 3.5f, 4.2f, 4.6f, 5.5f, 20.0f};
        int points = 0, wholly_lit = 0, wholly_dark = 0;
        for (const float z : depths) {
            for (int j = -22; j < 22; ++j) {
                for (int i = -60; i < 60; i += 8) {
                    // Eight points along x through the map camera's view (+z ahead, +y up).
                    alignas(32) float x[8], y[8], zs[8], out[8];
                    for (int n = 0; n < 8; ++n) {
                        x[n] = (static_cast<float>(i + n) + 0.3f) / 32.0f * z;
                        y[n] = (static_cast<float>(j) + 0.6f) / 20.0f * z;
                        zs[n] = z;
                    }
                    for (const shadow_map* m : {static_cast<const shadow_map*>(&map), &bare}) {
                        ASSERT_TRUE(lanes_see_what_one_pixel_sees(*m, x, y, zs, avx2, out))
                            << width << "x" << height << (m == &bare ? " without bounds" : "");
                    }
                    for (int n = 0; n < 8; ++n) {
                        ++points;
                        wholly_lit += out[n] == 1.0f;
                        wholly_dark += out[n] == 0.0f;
                    }
                }
            }
        }
        // Wholly lit, wholly dark and mixed windows all occur.
        EXPECT_GT(wholly_lit, points / 10);
        EXPECT_GT(wholly_dark, points / 40);
        EXPECT_GT(points - wholly_lit - wholly_dark, points / 20);
    }
}

// The lanes scale a point to texels by half the map's extent in one product where the one-pixel
// lookup halves it first: the same texel for every float, subnormal products and halves, the
// int range's ends, NaN and infinities included, and for odd, even and the largest extents.
TEST(ShadowMapVisibility, OneHalfTheExtentFindsTheTexelsOfHalvingThenScaling) {
    const auto texel = [](float v) {  // the lookup's truncation: NaN 0, the int range's ends
        if (!(v == v)) return 0;
        if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
        if (v >= 2147483520.0f) return 2147483520;
        return static_cast<int>(v);
    };
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float smallest_normal = std::numeric_limits<float>::min();
    const float values[] = {0.0f, -0.0f, tiny, -tiny, 3.0f * tiny, 5.0f * tiny, smallest_normal, -smallest_normal,
                            smallest_normal * 1.5f, smallest_normal * 3.0f, 0.999999f, 1.0f, 1.0000001f, 1.9999999f,
                            2.0f, -1.0f, 0.5f, 1.0f / 1024.0f, 2047.0f / 1024.0f, 1e-30f, 4194303.5f, 4294967296.0f,
                            4.2949673e9f, 1e30f, -1e30f, 3.4e38f, -3.4e38f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (const int extent : {1, 64, 1000, 1023, 1024, 8191, max_shadow_map_resolution}) {
        for (const float v : values) {
            for (const float step : {0.0f, 1.0f, -1.0f}) {
                const float x = step == 0.0f ? v : std::nextafter(v, step * std::numeric_limits<float>::infinity());
                EXPECT_EQ(texel(x * shadow_texel_scale(extent)), texel(x * 0.5f * static_cast<float>(extent)))
                    << "extent " << extent << ", value " << x;
            }
        }
    }
    // Subnormals in a sweep: odd multiples of the smallest one lose their last bit when halved.
    for (int n = 1; n < 4096; n += 3) {
        const float x = static_cast<float>(n) * tiny;
        EXPECT_EQ(texel(x * shadow_texel_scale(8192)), texel(x * 0.5f * 8192.0f)) << n;
    }
}

// Points no frame should ask about, in four SSE lanes and eight AVX2 ones, see what the
// one-pixel lookup sees, bit for bit: NaN, infinities, signed zeros, subnormals, huge values and
// points on texel edges, through a square map (its aspect exactly 1) and a wide one, with and
// without window bounds.
TEST(ShadowMapVisibility, LanesSeeWhatTheOnePixelLookupSeesAtHostilePoints) {
    const bool avx2 = vector_path_supported(vector_path::avx2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    for (const auto& [width, height] : {std::pair{64, 64}, std::pair{64, 40}}) {
        shadow_map bare = patchwork_map(width, height);
        shadow_map bounded = bare;
        bounded.window_bounds.resize(shadow_window_bounds_size(bare.width, bare.height));
        fill_shadow_window_bounds(bounded, 0, shadow_bounds_blocks(bare.height));
        const float aspect = bare.view.projection.aspect, focal = bare.view.projection.focal;
        ASSERT_EQ(aspect == 1.0f, width == height);
        // Coordinates: hostile ones, and ones whose texel edge or block edge they sit on.
        std::vector<float> xs = {nan, inf, -inf, 0.0f, -0.0f, tiny, -tiny, 1e-38f, 1e30f, -1e30f, 3.4e38f, -3.4e38f};
        std::vector<float> zs = {nan, inf, -inf, 0.0f, -0.0f, tiny, 0.05f, 0.0500001f, 1e-30f, 3.0f, 3.005f, 4.2f, 1e30f};
        for (const float u : {0.0f, 1.0f, 3.0f, 4.0f, 31.0f, 32.0f, 39.0f, 40.0f, 63.0f, 64.0f, -1.0f}) {
            xs.push_back((2.0f * u / static_cast<float>(width) - 1.0f) * aspect / focal * 3.0f);
        }
        int partial = 0;
        for (const float z : zs) {
            for (std::size_t i = 0; i < xs.size(); ++i) {
                // Eight lanes: x from the list, y from it turned around, at the map's depths.
                alignas(64) float x[8], y[8], zl[8], out[8];
                for (int n = 0; n < 8; ++n) {
                    x[n] = xs[(i + static_cast<std::size_t>(n)) % xs.size()];
                    y[n] = xs[(xs.size() - 1 - i + static_cast<std::size_t>(3 * n)) % xs.size()];
                    zl[n] = n % 3 == 0 ? z : zs[(i + static_cast<std::size_t>(n)) % zs.size()];
                }
                for (const shadow_map* m : {static_cast<const shadow_map*>(&bare), static_cast<const shadow_map*>(&bounded)}) {
                    ASSERT_TRUE(lanes_see_what_one_pixel_sees(*m, x, y, zl, avx2, out))
                        << width << "x" << height << (m == &bare ? " without bounds" : "");
                    for (int n = 0; n < 8; ++n) partial += out[n] > 0.0f && out[n] < 1.0f;
                }
            }
        }
        // Some of the points land inside the map and count a partly lit window.
        EXPECT_GT(partial, 0) << width << "x" << height;
    }
}

// Eight AVX2 lanes and sixteen AVX-512 ones count whole square windows together, a register of
// them at once: lanes two to a texel at different depths, windows whole or cut by the map's edges
// side by side, maps whose windows are 5, 7 and 9 texels square, with and without window bounds,
// and registers of every lane, of a few (three or more count together, fewer one by one, their
// rows read whole, eight or sixteen wide, unless the last runs past the map) and of every other
// one. Each answer is the texel-by-texel lookup's, bit for bit; unasked lanes stay lit.
TEST(ShadowMapVisibility, LanesCountingWholeWindowsTogetherSeeWhatTheOnePixelLookupSees) {
    const bool avx2 = vector_path_supported(vector_path::avx2);
    const bool avx512 = vector_path_supported(vector_path::avx512);
    if (!avx2) GTEST_SKIP() << "no AVX2 here";
    struct map_size {
        int width, height, reach, column_step;
    };
    const map_size sizes[] = {{64, 40, 2, 1}, {62, 39, 2, 1}, {1200, 30, 3, 5}, {1163, 27, 3, 7}, {1560, 23, 4, 9}};
    // Sixteen lanes' masks; eight lanes take the low half of each.
    const unsigned masks[] = {0xffffu, 0x7fffu, 0xff00u, 0x1c1cu, 0x0103u, 0x5555u, 0x8001u};
    const float depths[] = {2.99f, 3.0f, 3.005f, 3.5f, 4.2f, 4.6f, 5.5f, 9.0f, 20.0f};
    for (const map_size& size : sizes) {
        shadow_map bare = patchwork_map(size.width, size.height);
        ASSERT_EQ(shadow_map_window_reach(bare.width), size.reach);
        shadow_map bounded = bare;
        bounded.window_bounds.resize(shadow_window_bounds_size(bare.width, bare.height));
        fill_shadow_window_bounds(bounded, 0, shadow_bounds_blocks(bare.height));
        const float w = static_cast<float>(bare.width), h = static_cast<float>(bare.height);
        const float aspect = bare.view.projection.aspect, focal = bare.view.projection.focal;
        int partial = 0;
        for (int row = -2; row < bare.height + 2; ++row) {
            for (int col = -10; col < bare.width + 2; col += size.column_step) {
                for (int shift = 0; shift < 9; shift += 4) {
                    // Lanes 2m and 2m + 1 fall in texel (col + m, row), each at its own depth.
                    alignas(64) float x[16], y[16], z[16], wide[16];
                    for (int n = 0; n < 16; ++n) {
                        const float u = static_cast<float>(col + n / 2) + 0.3f + 0.4f * static_cast<float>(n % 2);
                        const float v = static_cast<float>(row) + 0.5f;
                        z[n] = depths[(n + shift) % 9];
                        x[n] = (2.0f * u / w - 1.0f) * aspect / focal * z[n];
                        y[n] = (1.0f - 2.0f * v / h) / focal * z[n];
                    }
                    for (const shadow_map* m : {static_cast<const shadow_map*>(&bare), static_cast<const shadow_map*>(&bounded)}) {
                        for (const unsigned mask : masks) {
                            for (const int width : {8, 16}) {
                                if (width == 16 && !avx512) continue;
                                const unsigned lanes = width == 8 ? mask & 0xffu : mask;
                                if (width == 8 && lanes == 0) continue;
                                if (width == 8) {
                                    testing::visibility_avx2(*m, x, y, z, lanes, wide);
                                } else {
                                    testing::visibility_avx512(*m, x, y, z, lanes, wide);
                                }
                                for (int n = 0; n < width; ++n) {
                                    const float want = (lanes >> n & 1u) != 0
                                                           ? shadow_map_visibility(*m, m->view, {x[n], y[n], z[n]})
                                                           : 1.0f;
                                    ASSERT_EQ(std::memcmp(&wide[n], &want, sizeof want), 0)
                                        << width << " lanes, " << size.width << "x" << size.height << ", lanes " << lanes
                                        << ", texel " << col + n / 2 << ", " << row << ", depth " << z[n]
                                        << (m == &bare ? " without bounds" : "");
                                    partial += want > 0.0f && want < 1.0f;
                                }
                            }
                        }
                    }
                }
            }
        }
        // Partly lit windows, the ones counted, are common.
        EXPECT_GT(partial, 1000) << size.width << "x" << size.height;
    }
}

// The lanes take the offset, bias and direction to the light kept with the map's view; a map
// changed after its view was made (light type, direction or coverage) still gets the one-pixel
// lookup's answers, which work them out from the map itself.
TEST(ShadowMapVisibility, LanesFollowAMapChangedAfterItsView) {
    struct change {
        const char* name;
        int type;
        core::vec3 direction;
        float coverage;
    };
    const change changes[] = {
        {"as made", 1, {0.0f, 0.0f, 1.0f}, 1.0f},
        {"coverage", 1, {0.0f, 0.0f, 1.0f}, 40.0f},
        {"direction", 1, {1.0f, 0.0f, 0.2f}, 40.0f},
        {"no direction", 1, {0.0f, 0.0f, 0.0f}, 40.0f},
        {"spot", 2, {0.0f, 0.0f, 1.0f}, 40.0f},
    };
    const bool avx2 = vector_path_supported(vector_path::avx2);
    const shadow_map made = [] {
        shadow_map map = patchwork_map();
        map.window_bounds.resize(shadow_window_bounds_size(map.width, map.height));
        fill_shadow_window_bounds(map, 0, shadow_bounds_blocks(map.height));
        map.light_position = {-2.0f, 1.0f, -1.0f};
        map.view = make_shadow_map_view(map);
        return map;
    }();
    const float depths[] = {2.99f, 3.0105f, 3.0115f, 3.0125f, 4.2f, 4.31f, 4.6f};
    for (const change& c : changes) {
        shadow_map map = made;
        map.type = c.type;
        map.light_direction = c.direction;
        map.coverage = c.coverage;
        int moved = 0;
        for (const float z : depths) {
            for (int j = -22; j < 22; j += 3) {
                for (int i = -60; i < 60; i += 8) {
                    alignas(32) float x[8], y[8], zs[8], out[8], wide[8];
                    for (int n = 0; n < 8; ++n) {
                        x[n] = (static_cast<float>(i + n) + 0.45f) / 32.0f * z;
                        y[n] = (static_cast<float>(j) + 0.55f) / 20.0f * z;
                        zs[n] = z;
                    }
                    shadow_map_lanes::visibility<simd4::ops>(map, x, y, zs, 0xfu, out);
                    shadow_map_lanes::visibility<simd4::ops>(map, x + 4, y + 4, zs + 4, 0xfu, out + 4);
                    if (avx2) testing::visibility_avx2(map, x, y, zs, 0xffu, wide);
                    for (int n = 0; n < 8; ++n) {
                        const core::vec3 p{x[n], y[n], zs[n]};
                        const float want = shadow_map_visibility(map, map.view, p);
                        moved += want != shadow_map_visibility(made, made.view, p);
                        ASSERT_EQ(std::memcmp(&out[n], &want, sizeof want), 0)
                            << c.name << ", point " << x[n] << ", " << y[n] << ", " << z;
                        if (avx2) {
                            ASSERT_EQ(std::memcmp(&wide[n], &want, sizeof want), 0)
                                << c.name << ", eight lanes, point " << x[n] << ", " << y[n] << ", " << z;
                        }
                    }
                }
            }
        }
        // Each change moves some answers (the first row is the map as its view was made).
        if (c.name != changes[0].name) {
            EXPECT_GT(moved, 0) << c.name;
        }
    }
}

TEST(ShadowMapBuild, DirectionalCameraFramesTheWholeScene) {
    struct row {
        const char* name;
        bool two_boxes;
        core::vec3 direction;
        float coverage;
        core::vec3 position;
    };
    const float radius = std::sqrt(102.0f);  // centre (0, 0, 0) to the corner (10, 1, 1)
    const row rows[] = {
        {"two boxes far apart", true, {0.0f, -2.0f, 0.0f}, radius, {0.0f, 3.0f * radius, 0.0f}},
        {"no instances", false, {0.0f, 0.0f, 3.0f}, 5.0f, {0.0f, 0.0f, -15.0f}},
        {"zero direction points down", false, {0.0f, 0.0f, 0.0f}, 5.0f, {0.0f, 15.0f, 0.0f}},
    };
    for (const row& r : rows) {
        scene s = shadow_scene();
        if (r.two_boxes) {
            for (float x : {-9.0f, 9.0f}) {
                mesh_instance& inst = add_object(s, floor_quad(1.0f, 0.0f, grey));
                inst.world_bounds.min = {x - 1.0f, -1.0f, -1.0f};
                inst.world_bounds.max = {x + 1.0f, 1.0f, 1.0f};
            }
        }
        s.lights.push_back(directional_light(r.direction, true));
        render_frame_state frame;
        build_frame_shadows(frame, s, nullptr);
        ASSERT_EQ(frame.shadow_maps.size(), 1u) << r.name;
        const shadow_map& map = frame.shadow_maps[0];
        EXPECT_FLOAT_EQ(map.coverage, r.coverage) << r.name;
        EXPECT_EQ(map.camera.target, (core::vec3{0.0f, 0.0f, 0.0f})) << r.name;
        EXPECT_NEAR(map.camera.position.x, r.position.x, 1e-4f) << r.name;
        EXPECT_NEAR(map.camera.position.y, r.position.y, 1e-4f) << r.name;
        EXPECT_NEAR(map.camera.position.z, r.position.z, 1e-4f) << r.name;
    }
}

TEST(ShadowMapBuild, UnknownLightTypeGetsADepthMapFromTheDefaultCamera) {
    scene s = blocker_scene(directional_light({0.0f, -1.0f, 0.0f}, true));
    s.lights[0].type = 7;
    s.lights[0].position = {1.0f, 2.0f, 3.0f};
    render_frame_state frame;
    build_frame_shadows(frame, s, nullptr);
    ASSERT_EQ(frame.shadow_maps.size(), 1u);
    const shadow_map& map = frame.shadow_maps[0];
    EXPECT_EQ(map.type, 7);
    EXPECT_EQ(map.light_position, (core::vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(map.camera.position, (core::vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(map.camera.target, (core::vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(map.camera.fov, 60.0f);
    EXPECT_EQ(map.camera.near, 0.05f);
    EXPECT_EQ(map.width, 128);
    EXPECT_EQ(map.depth.size(), 128u * 128u);
    EXPECT_TRUE(map.ready);
    EXPECT_EQ(frame.shadow_jobs.size(), 1u);
}

TEST(ShadowMapBuild, EveryInstanceCastsButWhatLiesBehindTheLight) {
    // A spot light at y = 5 looking down over a floor and a blocker that is transparent and
    // unlit; a quad above the light, a stray instance and a bad triangle add nothing.
    scene s = shadow_scene();
    add_object(s, floor_quad(4.0f, 0.0f, grey));
    mesh blocker = floor_quad(1.0f, 2.0f, grey);
    blocker.triangles.push_back(testing::indexed_triangle(0, 1, 77));
    mesh_instance& glass = add_object(s, blocker);
    glass.alpha = 0;
    glass.unlit = true;
    add_object(s, floor_quad(1.0f, 6.0f, grey));
    mesh_instance stray;
    stray.mesh_index = 42;
    s.instances.push_back(stray);
    s.lights.push_back(spot_light({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.6f, true));

    render_perf_breakdown perf;
    perf.reset();
    render_frame_state frame;
    build_frame_shadows(frame, s, &perf);
    EXPECT_EQ(perf.shadow_commands, 4);
    ASSERT_EQ(frame.shadow_jobs.size(), 1u);
    EXPECT_EQ(frame.shadow_jobs[0].first, 0);
    EXPECT_EQ(frame.shadow_jobs[0].count, 4);
    EXPECT_EQ(frame.shadow_triangles.size(), 4u);
    for (const shadow_triangle& t : frame.shadow_triangles) EXPECT_EQ(t.map, 0);
    EXPECT_EQ(shadow_visibility(s, frame, 0, {0.0f, 0.0f, 0.0f}, nullptr), 0.0f);
    EXPECT_EQ(shadow_visibility(s, frame, 0, {3.0f, 0.0f, 0.0f}, nullptr), 1.0f);

    // Traced: the same triangles, the one above the light included, as world-space rays.
    s.lights[0] = point_light({0.0f, 5.0f, 0.0f}, true);
    render_frame_state traced;
    build_frame_shadows(traced, s, nullptr);
    EXPECT_EQ(traced.ray_triangles.size(), 6u);
    EXPECT_EQ(shadow_visibility(s, traced, 0, {0.0f, 0.0f, 0.0f}, nullptr), 0.0f);
}

// The mesh as the only object, lit by a shadow-casting point light.
scene traced_scene(mesh m, core::vec3 light) {
    scene s = shadow_scene();
    m.update_bounds();
    add_object(s, std::move(m));
    s.lights.push_back(point_light(light, true));
    return s;
}

// Triangle i of 17 has its centroid at `along` * p(i) + `across` * (16 - p(i)) / 2, p a
// permutation of 0..16, so the list order says nothing about the split.
scene spread_triangles(core::vec3 along, core::vec3 across) {
    mesh m;
    for (int i = 0; i < 17; ++i) {
        const float p = static_cast<float>((i * 7) % 17);
        const core::vec3 c = along * p + across * ((16.0f - p) * 0.5f);
        testing::add_triangle(m, c + core::vec3{-0.1f, -0.1f, 0.0f}, c + core::vec3{0.1f, -0.1f, 0.0f},
                              c + core::vec3{0.0f, 0.2f, 0.0f}, grey, {0, 1, 0});
    }
    return traced_scene(std::move(m), {0.0f, 50.0f, 0.0f});
}

TEST(TracedShadows, HierarchySplitsAtTheMedianOfTheWidestCentroidAxis) {
    struct row {
        const char* name;
        core::vec3 along;   // extent 16
        core::vec3 across;  // extent 8, or 16 for a tie
        int axis;
    };
    const row rows[] = {
        {"x", {1, 0, 0}, {0, 1, 0}, 0},
        {"y", {0, 1, 0}, {0, 0, 1}, 1},
        {"z", {0, 0, 1}, {1, 0, 0}, 2},
        {"x and y tie: x", {1, 0, 0}, {0, 2, 0}, 0},
        {"y and z tie: y", {0, 1, 0}, {0, 0, 2}, 1},
    };
    for (const row& r : rows) {
        const scene s = spread_triangles(r.along, r.across);
        render_frame_state frame;
        build_frame_shadows(frame, s, nullptr);
        ASSERT_EQ(frame.ray_triangles.size(), 17u);
        const bvh_node& root = frame.bvh_nodes.at(0);
        EXPECT_EQ(root.count, 0) << r.name;
        ASSERT_EQ(root.left, 1) << r.name;
        const bvh_node& left = frame.bvh_nodes.at(1);
        EXPECT_EQ(left.first, 0) << r.name;
        EXPECT_EQ(left.count, 8) << r.name;  // 17 / 2, a leaf
        EXPECT_EQ(frame.bvh_nodes.at(static_cast<std::size_t>(root.right)).first, 8) << r.name;
        // The left half holds the 8 smallest centroids along the chosen axis, whose largest
        // is 7, below every centroid of the right half.
        float left_max = -1e9f;
        float right_min = 1e9f;
        for (int i = 0; i < 17; ++i) {
            const ray_triangle& t = frame.ray_triangles[static_cast<std::size_t>(frame.bvh_indices[i])];
            const core::vec3 c = (t.a + t.b + t.c) / 3.0f;
            const float key = r.axis == 0 ? c.x : (r.axis == 1 ? c.y : c.z);
            if (i < 8) {
                left_max = std::max(left_max, key);
            } else {
                right_min = std::min(right_min, key);
            }
        }
        EXPECT_LT(left_max, right_min) << r.name;
    }

    // Centroids that all coincide cannot be split: one leaf of 20.
    mesh m;
    for (int i = 0; i < 20; ++i) testing::add_triangle(m, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, grey, {0, 1, 0});
    const scene same = traced_scene(std::move(m), {0.0f, 5.0f, 0.0f});
    render_frame_state frame;
    build_frame_shadows(frame, same, nullptr);
    ASSERT_EQ(frame.bvh_nodes.size(), 1u);
    EXPECT_EQ(frame.bvh_nodes[0].count, 20);
    EXPECT_EQ(frame.bvh_nodes[0].left, -1);
}

TEST(TracedShadows, RaysIgnoreHitsNearTheirEnds) {
    // One triangle across the +z axis at distance d from the origin.
    auto wall_at = [](float d) {
        render_frame_state frame;
        ray_triangle t;
        t.a = {-1.0f, -1.0f, d};
        t.b = {1.0f, -1.0f, d};
        t.c = {0.0f, 1.0f, d};
        t.edge_ab = t.b - t.a;
        t.edge_ac = t.c - t.a;
        frame.ray_triangles.push_back(t);
        frame.bvh_indices.push_back(0);
        frame.bvh_nodes.push_back(bvh_node{{-1.0f, -1.0f, d}, {1.0f, 1.0f, d}, -1, -1, 0, 1});
        return frame;
    };
    struct row {
        float wall;
        float max_t;
        bool hit;
    };
    // Hits count only for 0.01 < t < max_t.
    for (const row r : {row{0.005f, 5.0f, false}, row{0.02f, 5.0f, true}, row{4.99f, 5.0f, true},
                        row{5.0f, 5.0f, false}, row{1.0f, 0.0f, false}}) {
        EXPECT_EQ(bvh_any_hit(wall_at(r.wall), {0, 0, 0}, {0, 0, 1}, r.max_t), r.hit) << r.wall << " " << r.max_t;
    }
    // A shadow ray stops max(dist * 0.0025, 0.01) short of its light sample.
    struct ray_row {
        float light;
        float wall;
        bool blocked;
    };
    for (const ray_row r : {ray_row{10.0f, 9.97f, true}, ray_row{10.0f, 9.98f, false}, ray_row{2.0f, 1.985f, true},
                            ray_row{2.0f, 1.995f, false}}) {
        render_perf_breakdown perf;
        perf.reset();
        EXPECT_EQ(trace_shadow_ray(wall_at(r.wall), {0, 0, 0}, {0, 0, r.light}, &perf), r.blocked)
            << r.light << " " << r.wall;
        EXPECT_EQ(perf.shadow_rays, 1);
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer
