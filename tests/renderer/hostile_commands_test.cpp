// Commands, materials, lights and clip inputs built from hostile floats (NaN,
// infinities, huge and tiny values) go through clipping, setup and every
// drawing path and back end. The sanitizer build turns any out-of-range
// conversion or stray write into a failure; here they must simply draw or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "render_test_target.h"
#include "renderer/near_plane_clip.h"
#include "renderer/render_backend.h"
#include "renderer/triangle_preparation.h"

using namespace render_test;

namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();
// Ordinary numbers such as 2.5 and 1 sit among the extremes, so a hostile draw can also give a
// plausible value. 1e-38 is below the smallest normal float and is therefore subnormal.
const float hostile[] = {k_nan, k_inf, -k_inf, 3e38f, -3e38f, 1e-38f, -1e-30f, 0.0f, 1e9f, -1e9f, 2.5f, 9.5f, 1.0f};

// A small linear congruential generator: the state wraps modulo 2^32, which is well defined for
// unsigned arithmetic, and a given seed gives the same sequence again, so a failing case can be
// repeated.
struct generator {
    std::uint32_t seed;
    std::uint32_t next() {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped and 24 bits remain.
        return seed >> 8;
    }
    // A hostile value now and then, else something inside a 16 x 16 view.
    float value(float lo, float hi) {
        // About one draw in three is hostile. Both branches take one further number, so a value
        // uses two steps of the sequence whichever way it goes.
        if (next() % 3 == 0) return hostile[next() % (sizeof(hostile) / sizeof(hostile[0]))];
        // The range is cut into thousandths: with -4 and 20, a remainder of 500 gives 8. The
        // remainder stops at 999, just short of the upper end.
        return lo + (hi - lo) * static_cast<float>(next() % 1000) / 1000.0f;
    }
    // Braced initialisers are evaluated from left to right, so x, y and z take their numbers from
    // the sequence in that order.
    core::vec3 vec(float lo, float hi) { return {value(lo, hi), value(lo, hi), value(lo, hi)}; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }
};

std::shared_ptr<core::pixel_data> noise_image(generator& g, int w, int h) {
    auto img = core::make_shared_pixels(w, h);
    for (int i = 0; i < w * h * 4; ++i) img->pixels[i] = g.byte();
    return img;
}

r::vertex_pcu hostile_vertex(generator& g) {
    r::vertex_pcu v;
    // Ordinary positions run from -4 to nearly 20, so even triangles without hostile values can
    // hang over the edges of a 16 x 16 target.
    v.position = g.vec(-4.0f, 20.0f);
    v.normal = g.vec(-1.0f, 1.0f);
    v.base_position = g.vec(-5.0f, 5.0f);
    v.base_normal = g.vec(-1.0f, 1.0f);
    v.uv = {g.value(-2.0f, 2.0f), g.value(-2.0f, 2.0f)};
    // About half the vertices are fully opaque and the rest take a random alpha.
    v.color = {g.byte(), g.byte(), g.byte(), static_cast<std::uint8_t>(g.next() % 2 ? 255 : g.byte())};
    return v;
}

// The commands hold raw pointers to the scene, lights, lighting system and materials stored beside
// them. The frame therefore has to stay in place and outlive any back end that still draws from
// it.
struct hostile_frame {
    r::scene s;
    r::LightingSystem lighting;
    std::vector<r::PreparedLight> lights;
    std::shared_ptr<core::pixel_data> image;
    std::shared_ptr<r::bump_height_cache> heights;
    std::vector<r::material_state> materials;  // one per command, which points at it
    std::vector<r::prepared_triangle_work> commands;

    explicit hostile_frame(std::uint32_t seed) {
        generator g{seed};
        s.active_lighting = true;
        s.ambient = {g.value(0, 1), g.value(0, 1), g.value(0, 1)};
        s.fog_enabled = true;
        s.fog_start = g.value(0, 5);
        s.fog_end = g.value(5, 20);
        s.shadows = true;
        for (int i = 0; i < 6; ++i) {
            r::scene_light l;
            l.type = static_cast<int>(g.next() % 4);
            l.position = g.vec(-5, 5);
            l.direction = g.vec(-1, 1);
            l.color = {g.byte(), g.byte(), g.byte(), 255};
            l.intensity = g.value(-1, 3);
            l.radius = g.value(0, 5);
            l.decay = g.value(0, 5);
            l.ambient = g.value(0, 1);
            l.shininess = g.value(0, 64);
            l.wrap = g.value(0, 1);
            l.casts_shadows = g.next() % 2 == 0;
            l.inner_angle = g.value(0, 1);
            l.outer_angle = g.value(0, 1.5f);
            s.lights.push_back(l);
        }
        // Lights are prepared after the whole list is filled, and lit commands later share this
        // one prepared list.
        lights = lighting.prepare_lights(s);
        image = noise_image(g, 5, 3);
        heights = std::make_shared<r::bump_height_cache>();
        heights->width = 3;
        heights->height = 3;
        for (int i = 0; i < 9; ++i) heights->heights.push_back(g.value(0, 1));
        // Room for all 400 materials is taken up front, because a reallocation during the loop
        // would leave the material pointers of earlier commands dangling.
        materials.reserve(400);

        for (int i = 0; i < 400; ++i) {
            r::prepared_triangle_work cmd =
                screen_triangle(hostile_vertex(g), hostile_vertex(g), hostile_vertex(g));
            // A quarter of the commands get x bounds unrelated to their corners. The minimum lies
            // in -32 to 31 and the maximum up to 63 further, so they stay ordered but can reach 94
            // on a target 16 wide.
            if (g.next() % 4 == 0) {
                // Bounds that do not match the corners.
                cmd.min_x = static_cast<int>(g.next() % 64) - 32;
                cmd.max_x = cmd.min_x + static_cast<int>(g.next() % 64);
            }
            cmd.blended = g.next() % 3 == 0;
            if (g.next() % 3 == 0) cmd.texture_owner = image;
            // The raw pointer follows the owner, so a command that was given no image gets a null
            // texture.
            cmd.texture = cmd.texture_owner.get();
            r::material_state& m = materials.emplace_back();
            cmd.material = &m;
            m.shader_kind = static_cast<int>(g.next() % 5);
            m.env_texture = image;
            if (g.next() % 2) m.bump_heights = heights;
            m.mix = g.value(0, 1);
            m.bump_strength = g.value(0, 12);
            m.caustics_enabled = g.next() % 2 == 0;
            m.caustics_texture = image;
            m.caustics_mix = g.value(0, 1);
            m.caustics_intensity = g.value(0, 8);
            m.caustics_scale = g.value(0, 4);
            m.caustics_phase = g.value(0, 10);
            m.caustics_projection = static_cast<int>(g.next() % 3);
            // About half the commands ask for per-pixel lighting and carry what it needs; the
            // others leave these fields at their defaults.
            if (g.next() % 2 == 0) {
                cmd.per_pixel_lighting = true;
                cmd.scene = &s;
                cmd.lights = &lights;
                cmd.lighting = &lighting;
                cmd.specular_mode = static_cast<int>(g.next() % 3);
                cmd.fake_phong = g.next() % 2 == 0;
                cmd.fake_phong_intensity = g.value(0, 2);
                cmd.fake_phong_texture_owner = image;
                cmd.shadow_visibility = [](const void*, int, const core::vec3& p, r::render_perf_breakdown*) {
                    return p.x;  // anything, NaN included
                };
            }
            // The vector may reallocate as it grows: a command's raw pointers lead to other
            // members or to the shared image, not into this list.
            commands.push_back(cmd);
        }
    }
};

}  // namespace

TEST(HostileCommands, EveryBackEndDrawsThemWithoutFaults) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        // One frame serves the four modes, so the back ends receive identical commands; the target
        // is new for each mode.
        const hostile_frame f(seed);
        for (int mode : {0, 1, 2, 3}) {
            target t(16, 16);
            r::camera cam;
            cam.position = {f.s.ambient.r, k_nan, k_inf};
            r::render_perf_breakdown perf;
            r::render_backend_context ctx{&t.rt, &cam, &perf};
            r::render_backend_settings settings;
            settings.mode = mode;
            settings.min_parallel_commands = 0;
            // Neither tile size divides 16: 16 = 3 x 5 + 1 and 2 x 7 + 2, which leaves narrow
            // tiles at the far edges.
            settings.tile_width = 5;
            settings.tile_height = 7;
            settings.worker_count = 2;
            auto backend = r::make_render_backend(settings, f.commands.size());
            backend->begin_frame(ctx);
            for (const auto& cmd : f.commands) backend->submit(cmd);
            // The count covers submitted commands, including those that leave no pixel, so it must
            // equal the 400 of the frame.
            EXPECT_EQ(backend->end_frame().triangles_rendered, f.commands.size()) << "mode " << mode;
            // A freshly made target is the untouched reference; a back end that skipped the whole
            // list would still match it.
            EXPECT_NE(t.bytes(), target(16, 16).bytes()) << "the sound commands among them draw";
        }
    }
}

TEST(HostileCommands, ClippingAndSetupRejectOrBoundThem) {
    generator g{99};
    target t(16, 16);
    for (int i = 0; i < 3000; ++i) {
        r::camera cam;
        cam.position = g.vec(-5, 5);
        cam.target = g.vec(-5, 5);
        cam.yaw = g.value(-3, 3);
        cam.pitch = g.value(-3, 3);
        cam.roll = g.value(-3, 3);
        cam.fov = g.value(0.1f, 120);
        cam.near = g.value(0.01f, 2);
        r::scene s;
        s.fog_enabled = g.next() % 2 == 0;
        s.fog_start = g.value(0, 5);
        s.fog_end = g.value(0, 20);
        // The origin runs from -4 to 4 and the size from 0 to 39, so the viewport can be empty or
        // reach past the 16 x 16 target.
        t.rt.viewport = {static_cast<int>(g.next() % 9) - 4, static_cast<int>(g.next() % 9) - 4,
                         static_cast<int>(g.next() % 40), static_cast<int>(g.next() % 40)};
        // Cutting a triangle with one plane leaves at most four corners, which is two triangles,
        // so two rows are enough.
        r::vertex_pcu out[2][3];
        const int n = r::clip_triangle_near_plane(hostile_vertex(g), hostile_vertex(g), hostile_vertex(g), cam.near,
                                                  out);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 2);
        for (int k = 0; k < n; ++k) {
            r::prepared_triangle_work cmd;
            // A false result means the triangle was rejected, and its command is not looked at. An
            // accepted one must have ordered bounds, since a drawing loop runs from minimum to
            // maximum.
            if (r::prepare_triangle_work(t.rt, cam, s, out[k][0], out[k][1], out[k][2], nullptr, nullptr, nullptr, {},
                                         false, cmd)) {
                ASSERT_LE(cmd.min_x, cmd.max_x);
                ASSERT_LE(cmd.min_y, cmd.max_y);
            }
        }
        // The two corners are drawn independently, so many of these boxes are inverted on some
        // axis.
        r::aabb box;
        box.min = g.vec(-5, 5);
        box.max = g.vec(-5, 5);
        // This result and the one below are dropped: the calls only have to finish without a fault
        // on such input.
        r::aabb_in_view(box, cam, static_cast<int>(g.next() % 40), static_cast<int>(g.next() % 40));
        r::lerp_vertex(hostile_vertex(g), hostile_vertex(g), g.value(0, 1));
    }
}
