/*
 * Tests how one mesh instance becomes prepared triangle commands: vertices are transformed, lit
 * where the shading model asks for it, culled, clipped, sorted and submitted. A probe calls the
 * renderer's private instance pass, a capturing back end keeps the commands instead of drawing
 * them, and a fixture ties both to a scene and camera. Tests fill the scene, run the fixture, then
 * read the commands, the frame statistics, the performance counters or the per-thread scratch
 * memory. The helpers the pass relies on, such as range splitting, light culling and the phong
 * look-up, are also tested directly.
 */
#include "renderer/instance_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "renderer/render_backend.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/scene_renderer.h"
#include "renderer/scene_renderer_fixtures.h"
#include "renderer/transform.h"

namespace velmar::gamedev::renderer {

// Drives one instance through the renderer's private instance pass.
struct instance_render_probe {
    static void run(const SceneRenderer& renderer, const core::render_target& target, const camera& cam,
                    const scene& sc, const mesh_instance& inst, render_frame_state& frame,
                    render_perf_breakdown* perf, render_backend* backend) {
        // Lights are prepared again from the scene on each run, so a test may change them between
        // two runs.
        const std::vector<PreparedLight> lights = renderer.lighting.prepare_lights(sc);
        const frame_context context{&renderer, &frame};
        renderer.render_instance(target, cam, sc, inst, lights, frame, perf, backend, context);
    }
};

namespace {

using testing::add_object;
using testing::frame_buffers;
using testing::hardware_threads_guard;
using testing::look_at;
using testing::wall_quad;

const color_u8 grey{200, 200, 200, 255};

// Keeps every submitted command, in submission order.
class capture_backend final : public render_backend {
public:
    std::vector<prepared_triangle_work> commands;

    void begin_frame(const render_backend_context&) override {}
    void reserve(std::size_t, std::size_t) override {}
    // The command is copied, but the pointers in it still lead to the scene and the renderer, so
    // it must be read while the fixture is alive.
    void submit(const prepared_triangle_work& command) override { commands.push_back(command); }
    // Empty statistics come back from here, so the triangle counts checked below are those the
    // instance pass writes into the frame.
    scene_stats end_frame() override { return {}; }
};

// One instance of a scene seen by a camera at the origin looking along +z.
struct instance_fixture {
    scene sc;
    camera cam = look_at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    frame_buffers fb{32, 32};
    SceneRenderer renderer;
    render_frame_state frame;
    render_perf_breakdown perf;
    capture_backend backend;

    instance_fixture() { perf.reset(); }

    // A missing instance makes at() throw instead of reading past the list. Captured commands add
    // up over repeated runs, so a test that runs twice clears them in between.
    void run(std::size_t instance = 0, bool with_backend = true) {
        instance_render_probe::run(renderer, fb.target(), cam, sc, sc.instances.at(instance), frame, &perf,
                                   with_backend ? &backend : nullptr);
    }
};

TEST(SplitIntoRanges, EvenShareWithTheRemainderUpFront) {
    struct row {
        int items, parts;
        std::vector<std::pair<int, int>> ranges;
    };
    // Ten items over three parts give a share of 3 with 1 left over, so the first range takes 4.
    // Zero parts count as one, and zero or negative items give no ranges.
    const row rows[] = {
        {10, 3, {{0, 4}, {4, 7}, {7, 10}}},
        {2, 3, {{0, 1}, {1, 2}}},
        {768, 2, {{0, 384}, {384, 768}}},
        {0, 4, {}},
        {5, 0, {{0, 5}}},
        {-3, 2, {}},
    };
    for (const row& r : rows) {
        const std::vector<index_range>& got = split_into_ranges(r.items, r.parts);
        std::vector<std::pair<int, int>> pairs;
        for (const index_range& g : got) pairs.emplace_back(g.begin, g.end);
        EXPECT_EQ(pairs, r.ranges) << r.items << " over " << r.parts;
        // The result is the calling thread's own scratch list, which the next split on this thread
        // overwrites, so it is copied into pairs before that.
        EXPECT_EQ(&got, &thread_instance_scratch().ranges);
    }
}

TEST(LightAffectsBounds, RangeAgainstTheBoxSphere) {
    aabb box;
    box.min = {-1.0f, -1.0f, -1.0f};
    box.max = {1.0f, 1.0f, 1.0f};
    // Extent and centre are derived from the corners, so they have to be refreshed once the
    // corners are set.
    box.update_extent_and_center();  // half diagonal sqrt(3)
    PreparedLight point;
    point.range = 2.0f;
    // The box sphere has radius 1.732, and with the range of 2 the limit is 3.732: 3.7 is within
    // reach and 3.8 is not.
    point.position = {3.7f, 0.0f, 0.0f};
    EXPECT_TRUE(light_affects_bounds(point, box));
    point.position = {3.8f, 0.0f, 0.0f};
    EXPECT_FALSE(light_affects_bounds(point, box));
    // The copy keeps the position at 3.8 that was just rejected, so being directional is what lets
    // it through.
    PreparedLight directional = point;
    directional.is_directional = true;
    EXPECT_TRUE(light_affects_bounds(directional, box));
    PreparedLight unbounded = point;
    // A range this small counts as no limit, not as a very short reach.
    unbounded.range = 0.0001f;
    EXPECT_TRUE(light_affects_bounds(unbounded, box));
    // With min.y at 5 above max.y at 1 the box is invalid, and the light is kept, since a bad box
    // gives no ground for dropping it.
    aabb inverted = box;
    inverted.min.y = 5.0f;
    EXPECT_TRUE(light_affects_bounds(point, inverted));
}

TEST(PhongLookUp, NeutralWithoutAnImageAndExactOnOnePixel) {
    // White is the neutral factor: multiplying a colour by it changes nothing.
    EXPECT_EQ(sample_phong_lut(nullptr, {0.0f, 1.0f, 0.0f}), (core::vec3{1.0f, 1.0f, 1.0f}));
    std::uint8_t bytes[4] = {51, 102, 255, 7};
    const core::pixel_data one{bytes, 1, 1};
    // With one pixel the direction cannot matter, not even the zero vector, which has no
    // direction. The bytes 51, 102 and 255 over 255 give 0.2, 0.4 and 1.
    for (const core::vec3 d : {core::vec3{0, 1, 0}, core::vec3{0.3f, -0.2f, 0.9f}, core::vec3{0, 0, 0}}) {
        const core::vec3 f = sample_phong_lut(&one, d);
        EXPECT_FLOAT_EQ(f.x, 0.2f);
        EXPECT_FLOAT_EQ(f.y, 0.4f);
        EXPECT_FLOAT_EQ(f.z, 1.0f);
    }
    vertex_pcu v = testing::make_vertex({}, {0, 1, 0}, {200, 200, 200, 9});
    apply_fake_phong(v, &one, 2.0f);
    // The channels are 200 x 0.2 x 2 = 80, 200 x 0.4 x 2 = 160, and 200 x 1 x 2 = 400, held at
    // 255. Alpha keeps its 9.
    EXPECT_EQ(v.color, (color_u8{80, 160, 255, 9}));
}

TEST(PhongLookUp, NineBilinearTapsThreeQuartersApartWeightedOneTwoOne) {
    // 5 x 5 image: red steps from 0 to 255 between columns 2 and 3, green between rows 2 and 3.
    std::vector<std::uint8_t> bytes(5 * 5 * 4, 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Four bytes per pixel in row order; blue stays 0 throughout, which the last check in
            // this test relies on.
            bytes[(y * 5 + x) * 4 + 0] = x >= 3 ? 255 : 0;
            bytes[(y * 5 + x) * 4 + 1] = y >= 3 ? 255 : 0;
        }
    }
    const core::pixel_data image{bytes.data(), 5, 5};
    struct row {
        core::vec3 direction;
        float red, green;
    };
    // Along +x the look-up centre is texel (2, 2): the taps at 1.25, 2 and 2.75 read 0, 0 and
    // 191.25, weighted 4, 8 and 4 of 16. Along +z it is column 3 (taps 63.75, 255, 255);
    // straight up row 0 and straight down row 4.
    const row rows[] = {
        {{1, 0, 0}, 47.8125f / 255.0f, 47.8125f / 255.0f},
        {{2, 0, 0}, 47.8125f / 255.0f, 47.8125f / 255.0f},
        {{0, 0, 1}, 207.1875f / 255.0f, 47.8125f / 255.0f},
        {{0, 1, 0}, 47.8125f / 255.0f, 0.0f},
        {{0, -1, 0}, 47.8125f / 255.0f, 1.0f},
    };
    for (const row& r : rows) {
        const core::vec3 f = sample_phong_lut(&image, r.direction);
        EXPECT_NEAR(f.x, r.red, 1e-5f) << r.direction.x << " " << r.direction.y << " " << r.direction.z;
        EXPECT_NEAR(f.y, r.green, 1e-5f) << r.direction.x << " " << r.direction.y << " " << r.direction.z;
        EXPECT_EQ(f.z, 0.0f);
    }
}

TEST(InstanceVertexPass, SplitsOnlyWhenEachWorkerGetsEnoughVertices) {
    // Per-vertex lighting runs a second pass with the same split and the same statistics.
    struct row {
        int hardware, vertices;
        bool lit;
        int jobs;
    };
    // The step lies between 767 and 768 vertices, where two workers get 384 each. One hardware
    // thread keeps the work on the caller, and 4000 vertices use all eight.
    for (const row r : {row{8, 767, false, 0}, row{8, 768, false, 2}, row{1, 768, false, 0}, row{8, 4000, false, 8},
                        row{8, 768, true, 2}, row{8, 767, true, 0}}) {
        // The guard sets the reported thread count while it is in scope, so it has to stand before
        // the run.
        hardware_threads_guard hw(r.hardware);
        instance_fixture f;
        f.sc.active_lighting = r.lit;
        f.sc.default_shading_model = 3;
        // The wall is padded with copies of its first vertex. No triangle refers to them, so the
        // vertex work grows while the pass still submits two commands.
        mesh m = wall_quad(1.0f, 4.0f, grey);
        while (static_cast<int>(m.vertices.size()) < r.vertices) m.vertices.push_back(m.vertices[0]);
        add_object(f.sc, m);
        f.run();
        const int passes = r.lit ? 2 : 1;
        EXPECT_EQ(f.perf.vertex_jobs, r.jobs * passes) << r.vertices << " vertices";
        EXPECT_EQ(f.perf.parallel_jobs, r.jobs * passes) << r.vertices << " vertices";
        EXPECT_EQ(f.perf.threaded_vertices, r.jobs > 0 ? r.vertices * passes : 0);
        EXPECT_EQ(f.perf.pool_jobs, r.jobs * passes);
        // Without jobs the calling thread does the work itself and counts as one worker.
        EXPECT_EQ(f.perf.max_workers, r.jobs > 0 ? r.jobs : 1);
        EXPECT_EQ(f.backend.commands.size(), 2u);
    }
}

TEST(InstanceScratch, SizeCountsEachSlotAtItsRecordSize) {
    // On a fresh thread the scratch holds exactly what one instance asked for: 1 light (96
    // bytes), the wall's 6 world and 6 camera vertices (60 each) and, blended, 2 order keys
    // (16 each).
    for (const bool blended : {false, true}) {
        render_perf_breakdown perf;
        // Scratch memory belongs to a thread and does not shrink, so what earlier tests left on
        // the main thread would spoil an exact count. The join comes before the counters are read.
        std::thread([&perf, blended] {
            instance_fixture f;
            f.sc.active_lighting = true;
            f.sc.lights.push_back(testing::directional_light({0, 0, 1}, false));
            add_object(f.sc, wall_quad(1.0f, 4.0f, grey)).alpha = blended ? 100 : 255;
            f.run();
            perf = f.perf;
        }).join();
        // An opaque wall needs 96 + 12 x 60 = 816 bytes, and the two order keys of a blended one
        // bring it to 848.
        const int bytes = 96 + 12 * 60 + (blended ? 32 : 0);
        EXPECT_EQ(perf.scratch_bytes, bytes) << blended;
        EXPECT_EQ(perf.scratch_peak_bytes, bytes) << blended;
    }
}

TEST(InstanceTriangles, BackFacesNearPlaneAndClipping) {
    struct row {
        const char* name;
        std::vector<core::vec3> corners;
        bool double_sided;
        unsigned rendered;
    };
    // Both lists hold the same three corners; swapping the last two reverses the winding, which
    // decides which side faces the camera.
    const std::vector<core::vec3> facing{{-1, -1, 4}, {1, -1, 4}, {0, 1, 4}};
    const std::vector<core::vec3> away{{-1, -1, 4}, {0, 1, 4}, {1, -1, 4}};
    const row rows[] = {
        {"facing", facing, false, 1},
        {"facing away", away, false, 0},
        {"facing away, double sided", away, true, 1},
        {"exactly at near", {{-1, -1, 0.1f}, {1, -1, 0.1f}, {0, 1, 0.1f}}, false, 0},
        {"one corner behind near", {{-1, -1, 4}, {1, -1, 4}, {0, 1, -1}}, false, 2},
        {"two corners behind near", {{-1, -1, -2}, {1, -1, -2}, {0, 1, 4}}, false, 1},
        {"degenerate", {{-1, -1, 4}, {1, 1, 4}, {0, 0, 4}}, true, 0},
    };
    for (const row& r : rows) {
        instance_fixture f;
        mesh m;
        testing::add_triangle(m, r.corners[0], r.corners[1], r.corners[2], grey, {0, 0, -1});
        m.update_bounds();
        add_object(f.sc, m).double_sided = r.double_sided;
        f.run();
        EXPECT_EQ(f.frame.stats.triangles_rendered, r.rendered) << r.name;
        EXPECT_EQ(f.backend.commands.size(), r.rendered) << r.name;
        // The total counts source triangles, so it stays at 1 even where clipping draws two or
        // culling draws none.
        EXPECT_EQ(f.frame.stats.triangles_total, 1u);
        EXPECT_EQ(f.frame.stats.meshes_rendered, 1u);
    }
}

TEST(InstanceTriangles, DoubleSidedTurnsNormalsTowardsTheEye) {
    instance_fixture f;
    mesh m = wall_quad(1.0f, 4.0f, grey);
    for (vertex_pcu& v : m.vertices) v.normal = {0.0f, 0.0f, 1.0f};  // pointing away from the camera
    add_object(f.sc, m).double_sided = true;
    f.run();
    ASSERT_EQ(f.backend.commands.size(), 2u);
    for (const vertex_pcu& v : f.backend.commands[0].vertices) {
        // The stored base normal has to turn along with the shading normal; otherwise later
        // lighting that starts from the base normal would see the wrong side.
        EXPECT_EQ(v.base_normal, (core::vec3{0.0f, 0.0f, -1.0f}));
        EXPECT_EQ(v.normal, (core::vec3{0.0f, 0.0f, -1.0f}));
    }
}

TEST(InstanceTriangles, WithoutBackEndEveryVisibleTriangleStillCounts) {
    instance_fixture f;
    add_object(f.sc, wall_quad(1.0f, 4.0f, grey));
    f.run(0, false);
    EXPECT_EQ(f.frame.stats.triangles_rendered, 2u);
    // The missing back end is recorded as one fallback for the instance, not one for each
    // triangle.
    EXPECT_EQ(f.perf.fallbacks, 1);
    EXPECT_EQ(f.perf.fallback_no_backend, 1);

    // An instance outside the view counts its triangles in the total only.
    instance_fixture off;
    add_object(off.sc, wall_quad(1.0f, 4.0f, grey, 50.0f, 0.0f));
    off.run();
    EXPECT_EQ(off.frame.stats.triangles_total, 2u);
    EXPECT_EQ(off.frame.stats.meshes_rendered, 0u);
    EXPECT_EQ(off.frame.stats.triangles_rendered, 0u);
}

TEST(InstanceTriangles, InvalidBoxIsVisibleAndBadIndicesAreSkipped) {
    instance_fixture f;
    mesh m = wall_quad(1.0f, 4.0f, grey);
    // Index 999 is past the wall's vertices, so this triangle must be dropped before its corners
    // are read. The two good triangles are still submitted.
    m.triangles.push_back(testing::indexed_triangle(0, 1, 999));
    mesh_instance& inst = add_object(f.sc, m);
    // Minimum above maximum on each axis makes the box invalid, and the instance is then drawn,
    // not culled.
    inst.world_bounds.min = {1.0f, 1.0f, 1.0f};
    inst.world_bounds.max = {-1.0f, -1.0f, -1.0f};
    inst.transform.position = {0.0f, 0.0f, 0.0f};
    f.run();
    EXPECT_EQ(f.frame.stats.meshes_rendered, 1u);
    EXPECT_EQ(f.backend.commands.size(), 2u);
}

TEST(InstanceAlpha, VertexTriangleAndInstanceAlphaMultiply) {
    instance_fixture f;
    mesh m = wall_quad(1.0f, 4.0f, grey);
    for (triangle& t : m.triangles) t.alpha = 128;
    add_object(f.sc, m).alpha = 128;
    f.run();
    ASSERT_EQ(f.backend.commands.size(), 2u);
    for (const prepared_triangle_work& c : f.backend.commands) {
        EXPECT_TRUE(c.blended);
        // Vertex alpha 255 times 128 / 255 is 128, and 128 x 128 / 255 is 64.25, stored as 64.
        for (const vertex_pcu& v : c.vertices) EXPECT_EQ(v.color.a, 64);
    }
}

TEST(InstanceLighting, UnlitGlowDoublesColoursAndDrawsBlended) {
    instance_fixture f;
    f.sc.active_lighting = true;
    f.sc.lights.push_back(testing::directional_light({0, 0, 1}, false));
    mesh_instance& inst = add_object(f.sc, wall_quad(1.0f, 4.0f, {100, 150, 7, 255}));
    inst.unlit = true;
    inst.glow_strength = 2.0f;
    f.run();
    ASSERT_EQ(f.backend.commands.size(), 2u);
    for (const prepared_triangle_work& c : f.backend.commands) {
        EXPECT_TRUE(c.blended);
        EXPECT_FALSE(c.per_pixel_lighting);
        // Doubling gives 200, 300 held at 255, and 14. The scene's light plays no part, and the
        // draw is blended although alpha stays 255.
        for (const vertex_pcu& v : c.vertices) EXPECT_EQ(v.color, (color_u8{200, 255, 14, 255}));
    }
}

TEST(InstanceLighting, ShadingModelPicksTheLightingPath) {
    // A wall lit head-on with half intensity: a lit channel is 200 * 0.5 per vertex, and
    // 200 * trunc(255 * 0.5) / 255 with the per-face factor.
    struct row {
        int model;
        bool per_pixel;
        int specular_mode;
        std::uint8_t lit;
    };
    // Per face, trunc(127.5) is 127 and 200 x 127 / 255 is 99.6, stored as 99; per vertex it is
    // exactly 100. The specular mode is compared just for the per-pixel row, whose lit value goes
    // unused.
    for (const row r : {row{1, false, 0, 99}, row{2, false, 1, 100}, row{3, false, 2, 100}, row{4, true, 2, 0}}) {
        instance_fixture f;
        f.sc.active_lighting = true;
        f.sc.default_shading_model = r.model;
        scene_light light = testing::directional_light({0, 0, 1}, false);
        light.intensity = 0.5f;
        f.sc.lights.push_back(light);
        add_object(f.sc, wall_quad(1.0f, 4.0f, grey));
        f.run();
        ASSERT_EQ(f.backend.commands.size(), 2u) << r.model;
        const prepared_triangle_work& c = f.backend.commands[0];
        EXPECT_EQ(c.per_pixel_lighting, r.per_pixel) << r.model;
        if (r.per_pixel) {
            EXPECT_EQ(c.specular_mode, r.specular_mode);
            // Scene and lighting system are passed by address, so both have to outlive the drawing
            // of the command.
            EXPECT_EQ(c.lighting, &f.renderer.lighting);
            ASSERT_NE(c.lights, nullptr);
            // The list lives through the frame's drawing: commands carry no owner.
            EXPECT_EQ(c.lights_owner, nullptr);
            EXPECT_EQ(c.lights->size(), 1u);
            EXPECT_EQ(c.scene, &f.sc);
            EXPECT_EQ(c.shadow_visibility, &shadow_visibility_callback);
            EXPECT_NE(c.shadow_context, nullptr);
            EXPECT_EQ(c.vertices[0].color, grey);  // lit later, per pixel
        } else {
            for (const vertex_pcu& v : c.vertices) EXPECT_EQ(v.color, (color_u8{r.lit, r.lit, r.lit, 255})) << r.model;
            EXPECT_EQ(c.lights, nullptr);
        }
    }
}

TEST(InstanceLighting, FakePhongTravelsWithLitCommandsOrTintsShaderOnlyVertices) {
    auto phong = std::make_shared<core::pixel_data>();
    // The pixel record is built on this array's address, so the array is static to remain valid
    // for as long as any command or scene uses it.
    static std::uint8_t half_grey[4] = {128, 128, 128, 255};
    *phong = core::pixel_data{half_grey, 1, 1};
    for (bool shader_only : {false, true}) {
        instance_fixture f;
        f.sc.active_lighting = true;
        f.sc.default_shading_model = 4;
        f.sc.fake_phong_texture_owner = phong;
        f.sc.fake_phong_intensity = 0.5f;
        f.sc.lights.push_back(testing::directional_light({0, 0, 1}, false));
        mesh m = wall_quad(1.0f, 4.0f, grey);
        m.fake_phong_intensity = 2.0f;
        m.fake_phong_per_pixel = false;
        mesh_instance& inst = add_object(f.sc, m);
        if (shader_only) {
            // The shader has an empty body: having one at all is what takes the instance off the
            // per-pixel path.
            inst.shader = [](const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                             std::uint8_t&) {};
        }
        f.run();
        ASSERT_EQ(f.backend.commands.size(), 2u);
        const prepared_triangle_work& c = f.backend.commands[0];
        if (shader_only) {
            // Not lit per pixel: the look-up tints the corners, 200 * 1.0 * 128 / 255.
            EXPECT_FALSE(c.per_pixel_lighting);
            EXPECT_FALSE(c.fake_phong);
            EXPECT_EQ(c.vertices[0].color, (color_u8{100, 100, 100, 255}));
        } else {
            EXPECT_TRUE(c.per_pixel_lighting);
            EXPECT_TRUE(c.fake_phong);
            // Scene and mesh intensity multiply: 0.5 x 2 = 1. The effect travels with the lit
            // command although the mesh flag for per-pixel use is off.
            EXPECT_EQ(c.fake_phong_intensity, 1.0f);
            EXPECT_EQ(c.fake_phong_texture, phong.get());
            EXPECT_EQ(c.fake_phong_texture_owner, nullptr);  // the scene keeps it through the frame
            EXPECT_EQ(c.vertices[0].color, grey);
        }
    }
}

TEST(InstanceLighting, LightsOutOfReachAreDropped) {
    instance_fixture f;
    f.sc.active_lighting = true;
    // The wall at z = 4 is 2 units from the first light, within its radius of 3, and 36 units from
    // the second.
    scene_light near_light = testing::point_light({0.0f, 0.0f, 2.0f}, false);
    near_light.radius = 3.0f;
    scene_light far_light = testing::point_light({0.0f, 0.0f, 40.0f}, false);
    far_light.radius = 3.0f;
    f.sc.lights = {near_light, far_light};
    f.sc.default_shading_model = 4;
    add_object(f.sc, wall_quad(1.0f, 4.0f, grey));
    f.run();
    EXPECT_EQ(f.perf.lights_culled_by_bounds, 1);
    ASSERT_FALSE(f.backend.commands.empty());
    ASSERT_EQ(f.backend.commands[0].lights->size(), 1u);
    // The surviving light keeps its index from the scene's list, so shadow data looked up by index
    // would still match.
    EXPECT_EQ(f.backend.commands[0].lights->at(0).index, 0u);
}

TEST(InstanceTriangles, BlendedTrianglesGoBackToFront) {
    instance_fixture f;
    mesh m;
    // The depths are deliberately out of order, so neither mesh order nor its reverse could pass
    // for a sorted result.
    for (float z : {3.0f, 6.0f, 4.0f, 5.0f}) {
        testing::add_triangle(m, {-1, -1, z}, {1, -1, z}, {0, 1, z}, grey, {0, 0, -1});
    }
    m.update_bounds();
    add_object(f.sc, m).alpha = 200;
    f.run();
    std::vector<float> depths;
    for (const prepared_triangle_work& c : f.backend.commands) depths.push_back(c.vertices[0].position.z);
    EXPECT_EQ(depths, (std::vector<float>{6.0f, 5.0f, 4.0f, 3.0f}));

    instance_fixture opaque;
    // The same mesh at full alpha needs no sorting, since the depth test settles which opaque
    // surface is visible.
    add_object(opaque.sc, m);
    opaque.run();
    depths.clear();
    for (const prepared_triangle_work& c : opaque.backend.commands) depths.push_back(c.vertices[0].position.z);
    EXPECT_EQ(depths, (std::vector<float>{3.0f, 6.0f, 4.0f, 5.0f}));  // mesh order
}

TEST(InstanceTriangles, TexturesMaterialsAndShaders) {
    std::uint8_t px[4] = {1, 2, 3, 4};
    // Both textures share the same pixel, so the address is what tells them apart in the checks
    // below.
    core::pixel_data default_texture{px, 1, 1};
    core::pixel_data slot_texture{px, 1, 1};
    instance_fixture f;
    mesh m = wall_quad(1.0f, 4.0f, grey);
    m.texture = &default_texture;
    m.material_textures = {&slot_texture};
    m.material_texture_owners = {nullptr};
    m.material_texture_ids = {"slot"};
    m.triangles[1].material_slot = 3;  // past the slot lists: the default texture
    mesh_instance& shaded = add_object(f.sc, m);
    shaded.shader = [](const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&, std::uint8_t&) {};
    f.run();
    ASSERT_EQ(f.backend.commands.size(), 2u);
    EXPECT_EQ(f.backend.commands[0].texture, &slot_texture);
    EXPECT_EQ(f.backend.commands[1].texture, &default_texture);
    // The shader is handed over by address, so the scene's instance list must not reallocate while
    // the command is in use.
    EXPECT_EQ(f.backend.commands[0].shader, &f.sc.instances[0].shader);

    // With a material of its own the shader is not used, and the material travels along.
    f.sc.instances[0].material.shader_kind = 2;
    f.sc.instances[0].material.mix = 0.25f;
    // The capturing back end appends, so the commands of the first run have to go before the
    // second is checked.
    f.backend.commands.clear();
    f.run();
    ASSERT_EQ(f.backend.commands.size(), 2u);
    EXPECT_EQ(f.backend.commands[0].shader, nullptr);
    EXPECT_EQ(f.backend.commands[0].material, &f.sc.instances[0].material) << "shared, not copied";
    EXPECT_EQ(f.backend.commands[0].material->mix, 0.25f);
}

TEST(InstanceVertexPass, NormalsTakeTheInverseScaleThenTurnAboutXYZ) {
    struct row {
        const char* name;
        core::vec3 normal;
        transform placement;
        core::vec3 expected;
    };
    const float quarter = 1.5707964f;
    const row rows[] = {
        // (1, 1, 0) / (2, 0.5, -) = (0.5, 2, 0); about X: (0.5, 0, 2); about Y: (-2, 0, 0.5).
        // A zero scale component leaves its normal component as it is.
        {"scaled and turned", {1, 1, 0}, {{0, 0, 4}, {quarter, quarter, 0}, {2, 0.5f, 0}},
         core::vec3{-2.0f, 0.0f, 0.5f} / std::sqrt(4.25f)},
        {"about Z", {1, 0, 0}, {{0, 0, 4}, {0, 0, quarter}, {1, 1, 1}}, {0, 1, 0}},
    };
    for (const row& r : rows) {
        instance_fixture f;
        mesh m;
        testing::add_triangle(m, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, grey, r.normal);
        m.update_bounds();
        mesh_instance& inst = add_object(f.sc, m, r.placement);
        inst.world_bounds.min = {1, 1, 1};  // an invalid box is always in view
        inst.world_bounds.max = {-1, -1, -1};
        f.run();
        // The vertices are read from the thread's scratch memory, which the next instance on this
        // thread reuses. They can be checked even where the triangle itself is not drawn.
        const std::vector<vertex_pcu>& world = thread_instance_scratch().world_vertices;
        ASSERT_EQ(world.size(), 3u) << r.name;
        for (const vertex_pcu& v : world) {
            EXPECT_NEAR(v.normal.x, r.expected.x, 1e-6f) << r.name;
            EXPECT_NEAR(v.normal.y, r.expected.y, 1e-6f) << r.name;
            EXPECT_NEAR(v.normal.z, r.expected.z, 1e-6f) << r.name;
            EXPECT_EQ(v.base_normal, v.normal) << r.name;
            EXPECT_EQ(v.base_position, v.position) << r.name;
        }
        // Positions must equal those of the single-point transform exactly, not just closely.
        EXPECT_EQ(world[1].position, transform_point({1, -1, 0}, r.placement)) << r.name;
    }
}

TEST(InstanceLighting, PerFaceLightingUsesTheWorldNormalAndCentroid) {
    // Camera looking along +x at a triangle in the plane x = 4 whose centroid is (4, 0, 0). A
    // point light 3 units from the centroid with radius 1 and decay 4 reaches it at half
    // strength along the face normal: 200 * trunc(255 * 0.5) / 255 = 99.
    instance_fixture f;
    // Looking along +x makes camera space differ from world space, so lighting with a camera-space
    // normal or centroid would give another value.
    f.cam = look_at({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    f.sc.active_lighting = true;
    f.sc.default_shading_model = 1;
    scene_light light = testing::point_light({1.0f, 0.0f, 0.0f}, false);
    light.radius = 1.0f;
    light.decay = 4.0f;
    f.sc.lights.push_back(light);
    mesh m;
    // The corners average to (4, 0, 0), 2 units beyond the light's radius, which is half the
    // decay. They lie at unequal distances from the light, so equal colours show that one factor
    // serves the whole face.
    testing::add_triangle(m, {4, -1, -1}, {4, 2, -1}, {4, -1, 2}, grey, {-1, 0, 0});
    m.update_bounds();
    add_object(f.sc, m);
    f.run();
    ASSERT_EQ(f.backend.commands.size(), 1u);
    for (const vertex_pcu& v : f.backend.commands[0].vertices) EXPECT_EQ(v.color, (color_u8{99, 99, 99, 255}));
}

TEST(InstanceLighting, ShadowsMoveLightingPerPixelOnlyWhereACasterReaches) {
    // Gouraud shading lights per vertex unless the instance receives shadows.
    struct row {
        const char* name;
        core::vec3 caster;
        bool shadows;
        int shadow_type;
        bool active;
        bool per_pixel;
    };
    const core::vec3 near_caster{0.0f, 0.0f, 2.0f};
    const core::vec3 far_caster{0.0f, 0.0f, 60.0f};
    const row rows[] = {
        {"caster reaches the box", near_caster, true, 1, true, true},
        {"caster out of reach", far_caster, true, 1, true, false},
        {"shadows off", near_caster, false, 1, true, false},
        {"traced type", near_caster, true, 2, true, false},
        {"lighting off", near_caster, true, 1, false, false},
    };
    for (const row& r : rows) {
        instance_fixture f;
        f.sc.active_lighting = true;
        f.sc.shadows = true;
        f.sc.shadow_type = 1;
        f.sc.shadow_map_resolution = 64;
        f.sc.default_shading_model = 3;
        f.sc.lights.push_back(testing::directional_light({0, 0, 1}, false));
        scene_light caster = testing::point_light(r.caster, true);
        caster.radius = 3.0f;
        f.sc.lights.push_back(caster);
        add_object(f.sc, wall_quad(1.0f, 4.0f, grey));
        // The shadow maps are built while every switch is on, and the check below makes sure they
        // exist. A row without per-pixel lighting then owes it to its own change or to the
        // caster's distance.
        build_frame_shadows(f.frame, f.sc, nullptr);
        ASSERT_FALSE(f.frame.shadow_maps.empty());
        // The frame keeps its shadow data; only the scene's own switches change.
        f.sc.shadows = r.shadows;
        f.sc.shadow_type = r.shadow_type;
        f.sc.active_lighting = r.active;
        f.run();
        ASSERT_EQ(f.backend.commands.size(), 2u) << r.name;
        EXPECT_EQ(f.backend.commands[0].per_pixel_lighting, r.per_pixel) << r.name;
    }
}

// Draws a large instance and then a small one on the same thread: the buffers must keep their
// capacity, so later instances need no new allocation.
TEST(InstanceScratch, OnlyGrows) {
    instance_fixture big;
    add_object(big.sc, testing::grid_mesh(20, 1.0f, 0.0f, grey), transform{{0, 0, 4}, {1.5f, 0, 0}, {1, 1, 1}});
    big.run();
    const instance_scratch& scratch = thread_instance_scratch();
    const std::size_t capacity = scratch.world_vertices.capacity();
    const std::uint64_t peak = scratch.peak_bytes;
    // A grid of 20 cells a side has 21 x 21 = 441 vertices. The capacity may be larger, because
    // earlier tests on this thread share the scratch.
    EXPECT_GE(capacity, 441u);
    EXPECT_GT(big.perf.scratch_bytes, 0);
    EXPECT_EQ(static_cast<std::uint64_t>(big.perf.scratch_peak_bytes), peak);

    instance_fixture small;
    add_object(small.sc, wall_quad(1.0f, 4.0f, grey));
    small.run();
    EXPECT_EQ(scratch.world_vertices.capacity(), capacity);
    EXPECT_EQ(scratch.peak_bytes, peak);
    // The small instance reports the thread's peak, not its own need, so this counter cannot be
    // read as a per-instance size.
    EXPECT_EQ(static_cast<std::uint64_t>(small.perf.scratch_peak_bytes), peak);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
