#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "effect_render_util.h"
#include "engine/project/project.h"
#include "renderer/geometry/mesh_primitives.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::effect_layer;
using test::pixel;

renderer::vertex_pcu corner(float x, float y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    renderer::vertex_pcu v;
    v.position = {x, y, 0};
    v.color = {r, g, b, 255};
    return v;
}

// A flat triangle, wide at y -1 and pointed at y +1, one layer deep.
renderer::mesh arrow_mesh() {
    renderer::mesh m;
    m.vertices = {corner(-1, -1, 250, 200, 100), corner(1, -1, 250, 200, 100), corner(0, 1, 250, 200, 100)};
    m.triangles.resize(1);
    m.triangles[0].indices[1] = 1;
    m.triangles[0].indices[2] = 2;
    return m;
}

object_asset asset(std::string id, renderer::mesh mesh) {
    object_asset a;
    a.id = std::move(id);
    a.evaluated_mesh = std::move(mesh);
    return a;
}

project project_with(std::vector<object_asset> assets) {
    project p;
    p.resources.object_assets = std::move(assets);
    return p;
}

framebuffer_layer particles(const char* mesh_id = "m") {
    framebuffer_layer layer = effect_layer("model_particles");
    set_parameter(layer.params, "effect_mesh_id", std::string(mesh_id));
    return layer;
}

void render(const framebuffer_layer& layer, const project* p, core::pixel_data& target, double time) {
    test::render_effect("model_particles", layer, target, time, 0, nullptr, p);
}

std::vector<std::uint8_t> render_bytes(const framebuffer_layer& layer, const project* p, int w, int h, double time) {
    core::owned_pixels image(w, h);
    render(layer, p, *image.get(), time);
    return test::bytes_of(*image.get());
}

// 1. Nothing to draw gives the flat (3, 4, 10) fill: no project, a mesh id that is empty,
// not a text or names no asset, an asset with an empty mesh, or such an asset ahead of a
// good one of the same id (the first match counts).
TEST(ModelParticlesEffect, FallbackFill) {
    renderer::mesh no_triangles = arrow_mesh();
    no_triangles.triangles.clear();
    const project good = project_with({asset("m", arrow_mesh())});
    const project empty_first = project_with({asset("m", no_triangles), asset("m", arrow_mesh())});
    const project empty_ids = project_with({asset("", arrow_mesh())});
    framebuffer_layer numeric = particles();
    set_parameter(numeric.params, "effect_mesh_id", 4.0f);
    struct fallback_case {
        const char* what;
        framebuffer_layer layer;
        const project* p;
    };
    const fallback_case cases[] = {{"no project", particles(), nullptr},
                                   {"no id", effect_layer("model_particles"), &good},
                                   {"empty id", particles(""), &empty_ids},
                                   {"numeric id", numeric, &good},
                                   {"unknown id", particles("M"), &good},
                                   {"empty mesh first", particles(), &empty_first}};
    for (const fallback_case& c : cases) {
        core::owned_pixels image(4, 3);
        test::fill_pattern(*image.get(), 2);
        render(c.layer, c.p, *image.get(), 0.7);
        for (int i = 0; i < 12; ++i) {
            const std::uint8_t* p = image.get()->pixels + i * 4;
            ASSERT_TRUE(p[0] == 3 && p[1] == 4 && p[2] == 10 && p[3] == 255) << c.what;
        }
    }
    EXPECT_NE(render_bytes(particles(), &good, 4, 3, 0.7)[0], 3);
}

// 2. With alpha 0 every particle leaves its pixels' colour alone (they only turn opaque),
// so the frame is the background gradient: (5, 6, 14) at the top to (15, 14, 42) at the
// bottom; a single row is the top colour.
TEST(ModelParticlesEffect, InvisibleParticlesShowTheGradient) {
    const project p = project_with({asset("m", arrow_mesh())});
    framebuffer_layer layer = particles();
    set_parameter(layer.params, "effect_alpha", 0.0f);
    core::owned_pixels image(8, 11);
    render(layer, &p, *image.get(), 0.9);
    for (int y = 0; y < 11; ++y) {
        const float s = static_cast<float>(y) / 10.0f;
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t* q = pixel(*image.get(), x, y);
            EXPECT_EQ(q[0], static_cast<int>(5.0f + 10.0f * s)) << y;
            EXPECT_EQ(q[1], static_cast<int>(6.0f + 8.0f * s)) << y;
            EXPECT_EQ(q[2], static_cast<int>(14.0f + 28.0f * s)) << y;
            EXPECT_EQ(q[3], 255);
        }
    }
    EXPECT_EQ(pixel(*image.get(), 0, 10)[2], 42);
    core::owned_pixels row(5, 1);
    render(layer, &p, *row.get(), 0.9);
    for (int x = 0; x < 5; ++x) {
        const std::uint8_t* q = pixel(*row.get(), x, 0);
        EXPECT_TRUE(q[0] == 5 && q[1] == 6 && q[2] == 14) << x;
    }
}

// One particle at time 0: t = 0, wobble -0.6 across +x (so up), no spin. With the emitter
// at (0, 0.6, 2) and no distortion it sits unrotated on the image centre.
framebuffer_layer centred_particle() {
    framebuffer_layer layer = particles();
    set_parameter(layer.params, "effect_count", 1);
    set_parameter(layer.params, "effect_motion_distortion", 0.0f);
    set_parameter(layer.params, "effect_emitter_x", 0.0f);
    set_parameter(layer.params, "effect_emitter_y", 0.6f);
    set_parameter(layer.params, "effect_emitter_z", 2.0f);
    set_parameter(layer.params, "effect_light_ambient", 1.0f);  // bright enough to tell from the gradient
    return layer;
}

// 3. The single particle at birth sits at the emitter, offset only by its wobble, its mesh's
// +y axis down the image (the arrow's point at the bottom); a zero direction is +x.
TEST(ModelParticlesEffect, ParticleAtBirthSitsAtTheEmitterUnrotated) {
    const project p = project_with({asset("m", arrow_mesh())});
    core::owned_pixels image(32, 32);
    render(centred_particle(), &p, *image.get(), 0.0);
    int x0 = 32, x1 = -1, y0 = 32, y1 = -1;
    std::vector<int> per_row(32, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (pixel(*image.get(), x, y)[0] < 100) continue;  // the gradient is darker than the arrow
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            ++per_row[y];
        }
    }
    ASSERT_GE(x1, x0);
    // Half size: scale (0.28 + 0.28) * 0.85 over the unit box, focal 0.9 * 32 at depth 2.
    const float half = 0.5f * 0.56f * 0.85f * 0.9f * 32.0f / 2.0f;
    EXPECT_NEAR((x0 + x1 + 1) / 2.0f, 16.0f, 0.5f);
    EXPECT_NEAR((y0 + y1 + 1) / 2.0f, 16.0f, 0.5f);
    EXPECT_NEAR(static_cast<float>(x1 + 1 - x0), 2.0f * half, 1.5f);
    EXPECT_GT(per_row[y0], per_row[y1] + 2);  // wide top, pointed bottom

    framebuffer_layer still = centred_particle();
    set_parameter(still.params, "effect_direction_x", 0.0f);
    set_parameter(still.params, "effect_direction_z", 0.0f);
    framebuffer_layer along_x = centred_particle();
    set_parameter(along_x.params, "effect_direction_z", 0.0f);
    EXPECT_EQ(render_bytes(still, &p, 24, 16, 0.8), render_bytes(along_x, &p, 24, 16, 0.8));
}

// 4. Alpha 0.5 (output alpha 127) mixes a particle's colour about half over the gradient.
TEST(ModelParticlesEffect, HalfAlphaMixesOverTheBackground) {
    const project p = project_with({asset("m", arrow_mesh())});
    core::owned_pixels full(32, 32), half(32, 32), none(32, 32);
    framebuffer_layer layer = centred_particle();
    render(layer, &p, *full.get(), 0.0);
    set_parameter(layer.params, "effect_alpha", 0.5f);
    render(layer, &p, *half.get(), 0.0);
    set_parameter(layer.params, "effect_alpha", 0.0f);
    render(layer, &p, *none.get(), 0.0);
    const float a = 127.0f / 255.0f;
    for (int k = 0; k < 3; ++k) {
        const float bg = pixel(*none.get(), 16, 14)[k];
        const float fg = pixel(*full.get(), 16, 14)[k];
        EXPECT_EQ(pixel(*half.get(), 16, 14)[k], static_cast<int>(bg * (1.0f - a) + fg * a)) << k;
    }
    EXPECT_NE(pixel(*full.get(), 16, 14)[0], pixel(*none.get(), 16, 14)[0]);
}

// 5. Settings that fall back or are raised render like their stand-ins: a count of 0 or
// below is one particle and a text count the default 18; a lifetime below 0.1 (or not a
// number) is 0.1; alpha above 1 is 1.
TEST(ModelParticlesEffect, RaisedAndFallbackSettings) {
    const project p = project_with({asset("m", renderer::create_cube_mesh(nullptr, 1.0f, {1, 1, 1}, 1, 1, 1))});
    struct same_case {
        const char* key;
        std::variant<std::int32_t, float, std::string> value;
        std::variant<std::int32_t, float, std::string> stand_in;
    };
    const same_case cases[] = {{"effect_count", 0, 1},
                               {"effect_count", -7, 1},
                               {"effect_count", std::string("many"), 18},
                               {"effect_lifetime", 0.0f, 0.1f},
                               {"effect_lifetime", std::numeric_limits<float>::quiet_NaN(), 0.1f},
                               {"effect_alpha", 3.0f, 1.0f}};
    for (const same_case& c : cases) {
        framebuffer_layer a = particles(), b = particles();
        set_parameter(a.params, c.key, c.value);
        set_parameter(b.params, c.key, c.stand_in);
        EXPECT_EQ(render_bytes(a, &p, 48, 32, 0.9), render_bytes(b, &p, 48, 32, 0.9)) << c.key;
    }
    framebuffer_layer two = particles();
    set_parameter(two.params, "effect_count", 2);
    framebuffer_layer one = particles();
    set_parameter(one.params, "effect_count", 1);
    EXPECT_NE(render_bytes(two, &p, 48, 32, 0.9), render_bytes(one, &p, 48, 32, 0.9));
}

// 6. Golden image 01_model_particle_stream: 16x12, a cube of the modeler at time 1.1
// with the defaults; 1, 2 and 8 reported threads give the same bytes.
TEST(ModelParticlesEffect, GoldenImageAndThreadCounts) {
    const project p = project_with({asset("m", renderer::create_cube_mesh(nullptr, 1.0f, {1, 1, 1}, 1, 1, 1))});
    core::owned_pixels image(16, 12);
    render(particles(), &p, *image.get(), 1.1);
    test::expect_golden(*image.get(),
                         "05060eff05060eff05060eff05060eff05060eff05060eff05060eff05060eff05060eff05060eff05060eff05060eff"
                         "05060eff05060eff05060eff05060eff050610ff050610ff050610ff050610ff050610ff050610ff050610ff050610ff"
                         "050610ff050610ff050610ff050610ff050610ff050610ff050610ff050610ff060713ff060713ff060713ff060713ff"
                         "060713ff060713ff060713ff060713ff060713ff060713ff060713ff060713ff060713ff060713ff060713ff060713ff"
                         "070815ff070815ff070815ff070815ff070815ff070815ff070815ffe0e0e0ffe0e0e0ffffffffffffffffff575757ff"
                         "070815ff070815ff070815ff070815ff080818ff080818ff080818ff080818ff080818ff080818fffdfdfdffffffffff"
                         "e8e8e8ffffffffffffffffffffffffffffffffff080818ff080818ff080818ff09091aff09091aff09091aff09091aff"
                         "09091afffefefeffffffffffffffffffffffffffffffffffffffffff09091aff09091aff09091aff09091aff09091aff"
                         "0a0a1dff0a0a1dff0a0a1dff0a0a1dff0a0a1dff0a0a1dffffffffffffffffffffffffff474747ff0a0a1dffffffffff"
                         "0a0a1dff0a0a1dff0a0a1dff0a0a1dff0b0b1fff0b0b1fff0b0b1fff0b0b1fff0b0b1fffc5c5c5ffc5c5c5ffdadadaff"
                         "ffffffffe9e9e9fffffffffff5f5f5ff0b0b1fff0b0b1fff0b0b1fff0b0b1fff0c0b22ff0c0b22ff0c0b22ff0c0b22ff"
                         "0c0b22ff0c0b22ff0c0b22ffd3d3d3ff0c0b22ffe7e7e7ff0c0b22ffedededff0c0b22ff0c0b22ff0c0b22ff0c0b22ff"
                         "0d0c24ff0d0c24ff0d0c24ff0d0c24ff0d0c24ff0d0c24ff0d0c24ff0d0c24ff0d0c24ff0d0c24ff0d0c24ff0d0c24ff"
                         "0d0c24ff0d0c24ff0d0c24ff0d0c24ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff"
                         "0e0d27ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff0e0d27ff0f0e2aff0f0e2aff0f0e2aff0f0e2aff"
                         "0f0e2aff0f0e2aff0f0e2aff0f0e2aff0f0e2aff0f0e2aff0f0e2aff0f0e2aff0f0e2aff0f0e2aff0f0e2aff0f0e2aff",
                         "01_model_particle_stream");
    const auto runs = test::bytes_for_thread_counts(
        32, 24, [&](core::pixel_data& target) { render(particles(), &p, target, 2.4); });
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
