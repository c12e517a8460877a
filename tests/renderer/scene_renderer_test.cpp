#include "renderer/scene_renderer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/render_backend_settings.h"
#include "renderer/block_background.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer_fixtures.h"

namespace velmar::gamedev::renderer {
namespace {

using testing::add_object;
using testing::directional_light;
using testing::floor_quad;
using testing::frame_buffers;
using testing::hardware_threads_guard;
using testing::look_at;
using testing::point_light;
using testing::spot_light;
using testing::wall_quad;

const color_u8 grey{200, 200, 200, 255};
const color_u8 red{255, 0, 0, 255};
const color_u8 green{0, 255, 0, 255};

render_backend_settings backend_mode(int mode) {
    render_backend_settings s;
    s.mode = mode;
    s.min_parallel_commands = 0;  // small test scenes still take the parallel path
    s.tile_width = 16;
    s.tile_height = 16;
    return s;
}

// Camera 8 units above the origin looking straight down: screen x follows world x and
// screen y runs against world z; one world unit is about 6.9 pixels at the floor.
camera top_down() { return look_at({0.0f, 8.0f, 0.0f}, {0.0f, 0.0f, 0.0f}); }

scene lit_scene() {
    scene s;
    s.active_lighting = true;
    s.ambient = {0.2f, 0.2f, 0.2f};
    return s;
}

// A floor with a 1.5 x 1.5 blocker hovering 2 units over its centre.
scene blocker_scene(scene_light light, bool shadows) {
    scene s = lit_scene();
    s.shadows = shadows;
    s.shadow_type = 1;
    s.shadow_map_resolution = 256;
    add_object(s, floor_quad(4.0f, 0.0f, grey));
    add_object(s, floor_quad(0.75f, 2.0f, grey));
    light.color = {255, 255, 255, 255};
    s.lights.push_back(light);
    // Lit per pixel with or without shadows, so the two images differ only by the shadow.
    for (mesh_instance& inst : s.instances) inst.per_pixel_shading = true;
    return s;
}

TEST(SceneRendererImage, ShadowedPointIsDarkerThanALitOne) {
    struct row {
        const char* name;
        scene_light light;
        int shadow_x;  // floor pixel behind the blocker as seen from the light
        int lit_x;
    };
    const row rows[] = {
        {"directional", directional_light({1.0f, -1.0f, 0.0f}, true), 46, 18},
        {"spot", spot_light({-2.0f, 6.0f, 0.0f}, {0.33f, -1.0f, 0.0f}, 1.0f, true), 43, 18},
        {"point", point_light({-2.0f, 6.0f, 0.0f}, true), 43, 18},
    };
    for (const row& r : rows) {
        SceneRenderer renderer;
        frame_buffers with(64, 64);
        renderer.render(with.target(), top_down(), blocker_scene(r.light, true));
        frame_buffers without(64, 64);
        renderer.render(without.target(), top_down(), blocker_scene(r.light, false));

        EXPECT_LT(with.brightness(r.shadow_x, 32), with.brightness(r.lit_x, 32)) << r.name;
        EXPECT_GT(with.brightness(r.lit_x, 32), 0) << r.name;
        // Without shadows the same floor point is lit like its neighbours.
        EXPECT_GT(without.brightness(r.shadow_x, 32), with.brightness(r.shadow_x, 32)) << r.name;
        EXPECT_EQ(with.brightness(r.lit_x, 32), without.brightness(r.lit_x, 32)) << r.name;
    }
}

TEST(SceneRendererImage, LitFaceIsBrighterThanAFaceTheLightMisses) {
    // A wall facing the camera and a floor below it; the light shines along the view, so it
    // hits the wall head-on and grazes the floor.
    for (int model : {1, 2, 3, 4}) {
        scene s = lit_scene();
        s.default_shading_model = model;
        add_object(s, wall_quad(1.0f, 5.0f, grey, 0.0f, 0.5f));
        add_object(s, floor_quad(3.0f, -0.5f, grey, 0.0f, 4.0f));
        s.lights.push_back(directional_light({0.0f, 0.0f, 1.0f}, false));
        const camera cam = look_at({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 5.0f});
        frame_buffers fb(64, 64);
        SceneRenderer renderer;
        const scene_stats stats = renderer.render(fb.target(), cam, s);
        EXPECT_EQ(stats.meshes_rendered, 2u) << model;
        const int wall = fb.brightness(32, 28);
        const int floor_px = fb.brightness(32, 60);
        EXPECT_GT(floor_px, 0) << model;  // ambient still shows it
        EXPECT_GT(wall, floor_px + 200) << "shading model " << model;
    }
}

TEST(SceneRendererImage, NearerTriangleWinsWhateverTheOrder) {
    for (int near_first = 0; near_first < 2; ++near_first) {
        for (int mode : {0, 1, 2, 3}) {
            scene s;
            const camera cam = look_at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
            const float near_z = 3.0f;
            const float far_z = 5.0f;
            // Instance origins at the camera, so the renderer's instance order is the list order.
            if (near_first == 1) add_object(s, wall_quad(1.0f, near_z, red));
            add_object(s, wall_quad(1.0f, far_z, green));
            if (near_first == 0) add_object(s, wall_quad(1.0f, near_z, red));
            scoped_render_backend_settings settings(backend_mode(mode));
            frame_buffers fb(64, 64);
            SceneRenderer renderer;
            renderer.render(fb.target(), cam, s);
            const std::uint8_t* centre = fb.pixel(32, 32);
            EXPECT_EQ(centre[0], 255) << "mode " << mode;
            EXPECT_EQ(centre[1], 0) << "mode " << mode;
        }
    }
}

// Everything at once: shadows of all three kinds, per-vertex, per-face and per-pixel
// lighting, a blended instance, and a floor large enough for a parallel vertex pass.
scene busy_scene() {
    scene s = lit_scene();
    s.shadows = true;
    s.shadow_type = 1;
    s.shadow_map_resolution = 128;
    add_object(s, testing::grid_mesh(30, 4.0f, 0.0f, grey));
    mesh blocker = floor_quad(0.75f, 2.0f, {90, 160, 220, 255});
    blocker.shading_model = 1;
    add_object(s, blocker);
    mesh pane = wall_quad(1.0f, 0.0f, {250, 240, 40, 255});
    mesh_instance& glass = add_object(s, pane, transform{{-2.0f, 1.0f, 1.0f}, {1.2f, 0.0f, 0.0f}, {1, 1, 1}});
    glass.alpha = 128;
    s.lights.push_back(directional_light({1.0f, -1.0f, 0.3f}, true));
    scene_light p = point_light({-2.0f, 6.0f, 0.0f}, true);
    p.color = {255, 120, 60, 255};
    p.radius = 6.0f;
    p.decay = 4.0f;
    s.lights.push_back(p);
    scene_light spot = spot_light({2.0f, 5.0f, -1.0f}, {-0.3f, -1.0f, 0.2f}, 0.8f, true);
    spot.color = {60, 120, 255, 255};
    spot.shininess = 16.0f;
    s.lights.push_back(spot);
    return s;
}

TEST(SceneRendererImage, SameImageOnEveryBackEndAndWorkerCount) {
    // With shadows every instance is lit per pixel; without, the floor per vertex and the
    // blocker per face.
    for (bool shadows : {true, false}) {
        scene s = busy_scene();
        s.shadows = shadows;
        std::vector<std::uint8_t> reference;
        for (int mode : {0, 1, 2, 3}) {
            for (int threads : {1, 2, 8}) {
                hardware_threads_guard hw(threads);
                scoped_render_backend_settings settings(backend_mode(mode));
                frame_buffers fb(64, 64);
                SceneRenderer renderer;
                render_perf_breakdown perf;
                const scene_stats stats = renderer.render(fb.target(), top_down(), s, &perf);
                EXPECT_EQ(stats.meshes_total, 3u);
                EXPECT_EQ(stats.meshes_rendered, 3u);
                if (threads > 1) {
                    EXPECT_GT(perf.vertex_jobs, 0) << mode << "/" << threads;
                }
                if (reference.empty()) {
                    reference = fb.bytes;
                } else {
                    EXPECT_TRUE(fb.bytes == reference)
                        << "mode " << mode << ", " << threads << " threads, shadows " << shadows;
                }
            }
        }
    }
}

// Records, per instance, the first time its fragment shader runs.
struct draw_order_scene {
    scene s;
    std::vector<int> order;

    // A small wall at local depth `offset` placed at `origin`: the origin gives the sort key.
    void add(int id, core::vec3 origin, float offset, std::uint8_t alpha) {
        mesh_instance& inst = add_object(s, wall_quad(0.3f, offset, grey), transform{origin, {}, {1, 1, 1}});
        inst.alpha = alpha;
        inst.shader = [this, id](const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                 std::uint8_t&) {
            if (order.empty() || order.back() != id) order.push_back(id);
        };
    }
};

TEST(SceneRendererOrder, OpaqueFrontToBackThenBlendedBackToFront) {
    draw_order_scene d;
    // Spread across the screen so no instance hides another.
    d.add(0, {-3.0f, 0.0f, 5.0f}, 0.0f, 255);
    d.add(1, {-1.5f, 0.0f, 2.0f}, 0.0f, 255);
    d.add(2, {0.0f, 0.0f, 2.0f}, 0.0f, 128);
    d.add(3, {1.5f, 0.0f, 5.0f}, 0.0f, 254);
    d.add(4, {3.0f, 0.0f, -8.0f}, 10.0f, 255);  // origin behind the camera sorts first
    scoped_render_backend_settings settings(backend_mode(0));  // draws each triangle as it comes
    frame_buffers fb(64, 64);
    SceneRenderer renderer;
    render_perf_breakdown perf;
    const camera cam = look_at({0.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 0.0f});
    const scene_stats stats = renderer.render(fb.target(), cam, d.s, &perf);
    EXPECT_EQ(stats.meshes_rendered, 5u);
    EXPECT_EQ(d.order, (std::vector<int>{4, 1, 0, 3, 2}));
    EXPECT_EQ(perf.transparent_instances, 2);
}

TEST(SceneRendererOrder, UnlitStaysInTheOpaqueListButDrawsBlended) {
    scene s;
    mesh_instance& inst = add_object(s, wall_quad(1.0f, 4.0f, {100, 150, 200, 255}));
    inst.unlit = true;
    inst.glow_strength = 2.0f;
    frame_buffers fb(64, 64);
    SceneRenderer renderer;
    render_perf_breakdown perf;
    scoped_render_backend_settings settings(backend_mode(1));
    renderer.render(fb.target(), look_at({0, 0, 0}, {0, 0, 1}), s, &perf);
    EXPECT_EQ(perf.transparent_instances, 0);
    EXPECT_EQ(perf.transparent_commands, 2);
    // Colours doubled and clamped.
    EXPECT_EQ(fb.pixel(32, 32)[0], 200);
    EXPECT_EQ(fb.pixel(32, 32)[1], 255);
    EXPECT_EQ(fb.pixel(32, 32)[2], 255);
}

TEST(SceneRenderer, EmptySceneAndMissingBuffers) {
    SceneRenderer renderer;
    frame_buffers fb(16, 16);
    const scene_stats empty = renderer.render(fb.target(), top_down(), scene{});
    EXPECT_EQ(empty.triangles_total, 0u);
    EXPECT_EQ(empty.triangles_rendered, 0u);
    EXPECT_EQ(empty.meshes_total, 0u);
    EXPECT_EQ(empty.meshes_rendered, 0u);

    scene s = blocker_scene(directional_light({0, -1, 0}, true), true);
    mesh_instance stray;
    stray.mesh_index = 99;  // listed, then skipped
    s.instances.push_back(stray);
    core::render_target no_depth = fb.target();
    no_depth.depth = nullptr;
    const scene_stats skipped = renderer.render(no_depth, top_down(), s);
    EXPECT_EQ(skipped.meshes_total, 3u);
    EXPECT_EQ(skipped.meshes_rendered, 0u);
    EXPECT_EQ(skipped.triangles_total, 0u);
    const scene_stats drawn = renderer.render(fb.target(), top_down(), s);
    EXPECT_EQ(drawn.meshes_total, 3u);
    EXPECT_EQ(drawn.meshes_rendered, 2u);
    EXPECT_EQ(drawn.triangles_total, 4u);
    EXPECT_EQ(drawn.triangles_rendered, 4u);
    EXPECT_EQ(renderer.frame_counter.load(), 4u);  // three frames: 1, 2, 3
}

TEST(SceneRenderer, BackEndIsSizedByTheTrianglesOfListedInstances) {
    // Two opaque and one blended instance of a two-triangle wall make 6 estimated commands; a
    // stray instance and a mesh no instance uses add none. The parallel tile back end gives
    // way to a single-thread one below its minimum, so the estimate shows in which one drew.
    scene s;
    add_object(s, wall_quad(0.5f, 4.0f, grey, -1.0f));
    add_object(s, wall_quad(0.5f, 4.0f, grey, 1.0f));
    add_object(s, wall_quad(0.5f, 3.0f, grey)).alpha = 128;
    s.meshes.push_back(testing::grid_mesh(4, 1.0f, 0.0f, grey));
    mesh_instance stray;
    stray.mesh_index = 99;
    s.instances.push_back(stray);
    for (const auto& [minimum, tiled] : {std::pair{6, true}, std::pair{7, false}}) {
        render_backend_settings settings = backend_mode(3);
        settings.min_parallel_commands = minimum;
        scoped_render_backend_settings scoped(settings);
        frame_buffers fb(32, 32);
        SceneRenderer renderer;
        render_perf_breakdown perf;
        const scene_stats stats = renderer.render(fb.target(), look_at({0, 0, 0}, {0, 0, 1}), s, &perf);
        EXPECT_EQ(stats.triangles_rendered, 6u) << minimum;
        EXPECT_EQ(perf.tile_columns > 0, tiled) << minimum;
    }
}

TEST(SceneRenderer, ShadowDataOnlyForShadowMapsWithLights) {
    struct row {
        bool shadows;
        int type;
        bool lights;
        int jobs;
    };
    for (const row r : {row{true, 1, true, 1}, row{true, 2, true, 0}, row{false, 1, true, 0}, row{true, 1, false, 0}}) {
        scene s = blocker_scene(directional_light({0, -1, 0}, true), r.shadows);
        s.shadow_type = r.type;
        if (!r.lights) s.lights.clear();
        frame_buffers fb(16, 16);
        SceneRenderer renderer;
        render_perf_breakdown perf;
        renderer.render(fb.target(), top_down(), s, &perf);
        EXPECT_EQ(perf.shadow_map_jobs, r.jobs) << r.shadows << r.type << r.lights;
    }
}

TEST(SceneRenderer, BreakdownChangesNoPixelAndIsResetEachFrame) {
    const scene s = busy_scene();
    frame_buffers plain(64, 64);
    frame_buffers measured(64, 64);
    SceneRenderer renderer;
    renderer.render(plain.target(), top_down(), s);
    render_perf_breakdown perf;
    perf.opaque_commands = 12345;
    perf.max_workers = 99;
    renderer.render(measured.target(), top_down(), s, &perf);
    EXPECT_TRUE(plain.bytes == measured.bytes);
    EXPECT_LT(perf.opaque_commands, 12345);
    EXPECT_LE(perf.max_workers, 8);
    EXPECT_GT(perf.shadow_map_jobs, 0);
    EXPECT_GT(perf.shadow_rays, 0);
    EXPECT_GE(perf.scratch_peak_bytes, perf.scratch_bytes);
    EXPECT_GT(perf.scratch_bytes, 0);
}

// Sixteen small grids seen from low down near one edge, so the nearest ones cross the near plane
// and are clipped; some blended, one double-sided and seen from below, one lit per face; a short point light misses
// most of them. Enough triangles for the instances to be prepared on the pool.
scene many_instances_scene() {
    scene s = lit_scene();
    s.lights.push_back(directional_light({0.3f, -1.0f, 0.2f}, false));
    scene_light p = point_light({-4.5f, 1.0f, -4.5f}, false);
    p.radius = 1.5f;
    p.decay = 0.5f;
    s.lights.push_back(p);
    for (int k = 0; k < 16; ++k) {
        const float x = -4.5f + 3.0f * static_cast<float>(k % 4);
        const float z = -4.5f + 3.0f * static_cast<float>(k / 4);
        mesh m = testing::grid_mesh(16, 1.2f, 0.0f, {static_cast<std::uint8_t>(40 + 13 * k), 180, 90, 255});
        if (k == 5) m.shading_model = 1;
        // The double-sided one upside down: only its back faces are seen.
        const float flip = k == 2 ? 3.1415927f : 0.0f;
        mesh_instance& inst = add_object(s, std::move(m), transform{{x, 0.0f, z}, {flip, 0.3f * k, 0.0f}, {1, 1, 1}});
        if (k % 3 == 1) inst.alpha = 150;
        inst.double_sided = k == 2;
    }
    return s;
}

TEST(SceneRendererBreakdown, SameFiguresWhicheverThreadPreparesTheInstances) {
    const scene s = many_instances_scene();
    const camera cam = look_at({-2.0f, 0.4f, -5.2f}, {1.0f, 0.0f, 1.0f});
    std::vector<std::uint8_t> reference;
    scene_stats reference_stats{};
    render_perf_breakdown first;
    for (int threads : {1, 2, 8}) {
        hardware_threads_guard hw(threads);
        scoped_render_backend_settings settings(backend_mode(3));
        for (bool with_perf : {true, false}) {
            frame_buffers fb(96, 64);
            SceneRenderer renderer;
            render_perf_breakdown perf;
            const scene_stats stats = renderer.render(fb.target(), cam, s, with_perf ? &perf : nullptr);
            const std::string where = std::to_string(threads) + (with_perf ? " threads, breakdown" : " threads");
            if (reference.empty()) {
                reference = fb.bytes;
                reference_stats = stats;
                first = perf;
                EXPECT_GT(first.lights_culled_by_bounds, 0);
                EXPECT_GT(first.transparent_commands, 0);
                EXPECT_GT(stats.triangles_rendered, 0u);
                EXPECT_LT(stats.triangles_rendered, stats.triangles_total);
            }
            EXPECT_TRUE(fb.bytes == reference) << where;
            EXPECT_EQ(stats.triangles_rendered, reference_stats.triangles_rendered) << where;
            EXPECT_EQ(stats.meshes_rendered, reference_stats.meshes_rendered) << where;
            if (!with_perf) continue;
            // Counts add up the same whichever thread prepared an instance.
            EXPECT_EQ(perf.lights_culled_by_bounds, first.lights_culled_by_bounds) << where;
            EXPECT_EQ(perf.opaque_commands, first.opaque_commands) << where;
            EXPECT_EQ(perf.transparent_commands, first.transparent_commands) << where;
            EXPECT_EQ(perf.transparent_instances, 5) << where;
            EXPECT_GT(perf.scratch_bytes, 0) << where;
            // Every phase of the instance loop is timed.
            EXPECT_GT(perf.culling_ms, 0.0) << where;
            EXPECT_GT(perf.geometry_ms, 0.0) << where;
            EXPECT_GT(perf.raster_ms, 0.0) << where;
            EXPECT_GE(perf.lighting_ms, 0.0) << where;
        }
    }
}

// With shadow maps the instances are prepared in the job that draws the maps, and the tiles,
// each painting its part of the background first, are that job's last items: the bytes of one
// thread drawing over a background painted beforehand, on any worker count, with or without a
// breakdown, and with nothing in view over the background.
TEST(SceneRendererBackground, TilesDrawnInTheShadowJobGiveTheBytesOfOneThread) {
    scene s = many_instances_scene();
    s.shadows = true;
    s.shadow_type = 1;
    s.shadow_map_resolution = 256;
    s.lights[0].casts_shadows = true;
    const camera in_view = look_at({-2.0f, 0.4f, -5.2f}, {1.0f, 0.0f, 1.0f});
    const camera away = look_at({0.0f, 0.4f, -20.0f}, {0.0f, 0.4f, -30.0f});
    for (const bool visible : {true, false}) {
        std::vector<std::uint8_t> reference;
        core::float_values reference_depth;
        // The command back end leaves the background to the renderer, which paints it first.
        for (const int mode : {1, 3}) {
            for (const int threads : {1, 2, 8}) {
                for (const bool with_perf : {false, true}) {
                    if (mode == 1 && (threads > 1 || with_perf)) continue;
                    hardware_threads_guard hw(threads);
                    scoped_render_backend_settings settings(backend_mode(mode));
                    frame_buffers fb(96, 64);
                    testing::block_background background;
                    background.image = &fb.color;
                    SceneRenderer renderer;
                    render_perf_breakdown perf;
                    const scene_stats stats = renderer.render(fb.target(), visible ? in_view : away, s,
                                                              with_perf ? &perf : nullptr, &background);
                    const std::string where = "mode " + std::to_string(mode) + ", " + std::to_string(threads) +
                                              " threads" + (with_perf ? ", breakdown" : "") +
                                              (visible ? "" : ", nothing in view");
                    EXPECT_EQ(background.painted.load(), 96 * 64) << "every pixel painted once, " << where;
                    EXPECT_EQ(background.misaligned.load(), 0) << where;
                    EXPECT_EQ(stats.triangles_rendered > 0, visible) << where;
                    if (reference.empty()) {
                        reference = fb.bytes;
                        reference_depth = fb.depth.values;
                        continue;
                    }
                    EXPECT_TRUE(fb.bytes == reference) << where;
                    EXPECT_TRUE(fb.depth.values == reference_depth) << where;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer

namespace velmar::gamedev::renderer {
namespace {

TEST(SceneRenderer, HostileValuesDrawWithoutCrashing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, inf, -inf, 3e38f, -3e38f, 1e-38f};
    for (const float v : values) {
        for (int mode : {0, 1, 2, 3}) {
            scene s = busy_scene();
            s.instances[0].transform.position = {v, 0.0f, 0.0f};
            s.instances[1].transform.rotation = {0.0f, v, 0.0f};
            s.instances[1].transform.scale = {v, 1.0f, 1.0f};
            s.instances[2].glow_strength = v;
            s.instances[2].unlit = true;
            s.instances[2].world_bounds.max.x = v;
            s.lights[0].direction = {v, v, 0.0f};
            s.lights[1].position = {0.0f, v, 0.0f};
            s.lights[2].outer_angle = v;
            s.meshes[0].vertices[5].position = {v, v, v};
            s.fog_enabled = true;
            s.fog_end = v;
            camera cam = top_down();
            cam.fov = mode == 3 ? v : 60.0f;
            scoped_render_backend_settings settings(backend_mode(mode));
            frame_buffers fb(32, 32);
            SceneRenderer renderer;
            render_perf_breakdown perf;
            const scene_stats stats = renderer.render(fb.target(), cam, s, &perf);
            EXPECT_EQ(stats.meshes_total, 3u);
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::renderer
