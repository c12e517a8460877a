#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "render_test_target.h"
#include "renderer/environment_reflection.h"
#include "renderer/material_shading.h"
#include "renderer/scene.h"
#include "renderer/triangle_shading.h"

using namespace render_test;

namespace {

std::shared_ptr<core::pixel_data> solid_image(int w, int h, r::color_u8 c) {
    auto img = core::make_shared_pixels(w, h);
    for (int i = 0; i < w * h; ++i) {
        img->pixels[i * 4 + 0] = c.r;
        img->pixels[i * 4 + 1] = c.g;
        img->pixels[i * 4 + 2] = c.b;
        img->pixels[i * 4 + 3] = c.a;
    }
    return img;
}

// A right triangle covering the upper-left half of a 16 x 16 block at depth 2.
r::prepared_triangle_work half_block(r::color_u8 c) {
    return screen_triangle(corner(0, 0, 2, c), corner(16, 0, 2, c), corner(0, 16, 2, c));
}

void draw(target& t, const r::prepared_triangle_work& cmd, const r::camera& cam = {}) {
    r::draw_prepared_triangle(t.rt, cam, cmd, t.rt.viewport, nullptr);
}

const r::fragment_shader paint_red = [](const core::fragment_input&, std::uint8_t& r, std::uint8_t& g,
                                        std::uint8_t& b, std::uint8_t&) {
    r = 255;
    g = 0;
    b = 0;
};

}  // namespace

TEST(PlainPath, OpaqueFillWritesColourAndDepth) {
    target t(64, 64);
    draw(t, half_block({200, 100, 50, 255}));
    EXPECT_EQ(t.at(2, 2), (r::color_u8{200, 100, 50, 255}));
    EXPECT_FLOAT_EQ(t.depth_at(2, 2), 2.0f);
    EXPECT_EQ(t.at(14, 14), (r::color_u8{0, 0, 0, 0})) << "outside the triangle";
}

TEST(PlainPath, TranslucentFillBlendsAndKeepsDepth) {
    target t(64, 64, 255);
    r::prepared_triangle_work cmd = half_block({0, 0, 0, 128});
    cmd.blended = true;
    draw(t, cmd);
    EXPECT_EQ(t.at(2, 2).r, static_cast<int>(0.0f * (128 / 255.0f) + 255.0f * (1.0f - 128 / 255.0f)));
    EXPECT_EQ(t.depth_at(2, 2), 1e9f);
}

TEST(ShadedPath, FragmentCallbackColoursEveryCoveredPixel) {
    target t(64, 64);
    r::prepared_triangle_work cmd = half_block({10, 20, 30, 255});
    cmd.shader = &paint_red;
    draw(t, cmd);
    EXPECT_EQ(t.at(1, 1), (r::color_u8{255, 0, 0, 255}));
    EXPECT_EQ(t.at(7, 7), (r::color_u8{255, 0, 0, 255}));
    EXPECT_FLOAT_EQ(t.depth_at(7, 7), 2.0f);
    EXPECT_EQ(t.at(9, 9), (r::color_u8{0, 0, 0, 0}));
}

TEST(ShadedPath, CallbackAlphaBlendsOverTheTarget) {
    const r::fragment_shader half_black = [](const core::fragment_input&, std::uint8_t& r, std::uint8_t& g,
                                             std::uint8_t& b, std::uint8_t& a) {
        r = g = b = 0;
        a = 128;
    };
    for (bool blended : {false, true}) {
        target t(64, 64, 255);
        r::prepared_triangle_work cmd = half_block({0, 0, 0, 255});
        cmd.shader = &half_black;
        cmd.blended = blended;
        draw(t, cmd);
        // 255 * (1 - 128/255) + 0 * 128/255 in floats is 126.99..., truncated; alpha written as 255.
        EXPECT_EQ(t.at(2, 2), (r::color_u8{126, 126, 126, 255}));
        EXPECT_EQ(t.depth_at(2, 2), blended ? 1e9f : 2.0f) << "blended commands never write depth";
    }
}

TEST(ShadedPath, StrictDepthTestKeepsTheFirstAtEqualDepth) {
    target t(64, 64);
    r::prepared_triangle_work first = half_block({0, 0, 255, 255});
    first.shader = &paint_red;
    draw(t, first);
    r::prepared_triangle_work second = half_block({0, 255, 0, 255});
    const r::fragment_shader paint_green = [](const core::fragment_input&, std::uint8_t& r, std::uint8_t& g,
                                              std::uint8_t& b, std::uint8_t&) {
        r = 0;
        g = 255;
        b = 0;
    };
    second.shader = &paint_green;
    draw(t, second);
    EXPECT_EQ(t.at(2, 2), (r::color_u8{255, 0, 0, 255}));
}

TEST(ShadedPath, DegenerateTriangleDrawsNothing) {
    target t(64, 64);
    r::prepared_triangle_work cmd = screen_triangle(corner(0, 0, 2), corner(8, 8, 2), corner(16, 16, 2));
    cmd.shader = &paint_red;
    draw(t, cmd);
    cmd.per_pixel_lighting = true;
    draw(t, cmd);
    EXPECT_EQ(t.bytes(), target(64, 64).bytes());
}

TEST(ShadedPath, ClipRectangleBoundsEveryWrite) {
    target t(64, 64);
    r::prepared_triangle_work cmd = screen_triangle(corner(0, 0, 2), corner(64, 0, 2), corner(0, 64, 2));
    cmd.shader = &paint_red;
    r::draw_prepared_triangle(t.rt, {}, cmd, {8, 8, 8, 8}, nullptr);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 8 && x < 16 && y >= 8 && y < 16;
            EXPECT_EQ(t.at(x, y).r, inside ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(ShadedPath, TextureModulatesInIntegers) {
    target t(64, 64);
    r::prepared_triangle_work cmd = half_block({200, 100, 50, 255});
    auto tex = solid_image(2, 2, {128, 128, 128, 255});
    cmd.texture = tex.get();
    const r::fragment_shader keep = [](const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                       std::uint8_t&) {};
    cmd.shader = &keep;
    draw(t, cmd);
    EXPECT_EQ(t.at(2, 2), (r::color_u8{100, 50, 25, 255}));
}

TEST(ShadedPath, FragmentCarriesWorldPositionNormalAndDirection) {
    target t(64, 64);
    r::prepared_triangle_work cmd = half_block({0, 0, 0, 255});
    for (r::vertex_pcu& v : cmd.vertices) {
        v.base_position = {1, 2, 3};
        v.base_normal = {0, 0, 5};
    }
    r::camera cam;
    cam.position = {1, 2, 13};
    core::fragment_input seen;
    const r::fragment_shader capture = [&](const core::fragment_input& f, std::uint8_t&, std::uint8_t&,
                                           std::uint8_t&, std::uint8_t&) { seen = f; };
    cmd.shader = &capture;
    r::draw_prepared_triangle(t.rt, cam, cmd, {3, 4, 1, 1}, nullptr);
    EXPECT_FLOAT_EQ(seen.x, 3.5f);
    EXPECT_FLOAT_EQ(seen.y, 4.5f);
    EXPECT_FLOAT_EQ(seen.depth, 2.0f);
    EXPECT_NEAR(seen.position.z, 3.0f, 1e-5f);
    EXPECT_NEAR(seen.normal.z, 1.0f, 1e-5f);
    EXPECT_NEAR(seen.direction.z, 1.0f, 1e-5f);
    EXPECT_EQ(seen.factor, 1.0f);
}

TEST(PerPixelLit, MissingLightListDrawsNothing) {
    target t(64, 64);
    r::scene s;
    r::LightingSystem lighting;
    r::prepared_triangle_work cmd = half_block({200, 100, 50, 255});
    cmd.per_pixel_lighting = true;
    cmd.scene = &s;
    cmd.lighting = &lighting;
    draw(t, cmd);
    EXPECT_EQ(t.at(2, 2), (r::color_u8{0, 0, 0, 0}));
}

struct PerPixelLitFixture : ::testing::Test {
    target t{64, 64};
    r::scene s;
    r::LightingSystem lighting;
    std::vector<r::PreparedLight> lights;

    r::prepared_triangle_work lit_command(r::color_u8 c) {
        lights = lighting.prepare_lights(s);
        r::prepared_triangle_work cmd = half_block(c);
        cmd.per_pixel_lighting = true;
        cmd.scene = &s;
        cmd.lights = &lights;
        cmd.lighting = &lighting;
        return cmd;
    }
};

TEST_F(PerPixelLitFixture, UnlitSceneKeepsVertexColours) {
    draw(t, lit_command({200, 100, 50, 255}));
    EXPECT_EQ(t.at(2, 2), (r::color_u8{200, 100, 50, 255}));
}

TEST_F(PerPixelLitFixture, AmbientScalesAndPixelFogApplies) {
    s.active_lighting = true;
    s.ambient = {0.5f, 0.5f, 0.5f};
    draw(t, lit_command({200, 100, 50, 255}));
    EXPECT_EQ(t.at(2, 2), (r::color_u8{100, 50, 25, 255}));

    target fogged(64, 64);
    s.fog_enabled = true;
    s.fog_color = {255, 255, 255};
    s.fog_start = 0.0f;
    s.fog_end = 4.0f;  // depth 2: halfway
    r::draw_prepared_triangle(fogged.rt, {}, lit_command({200, 100, 50, 255}), fogged.rt.viewport, nullptr);
    EXPECT_EQ(fogged.at(2, 2), (r::color_u8{177, 152, 140, 255}));
}

TEST_F(PerPixelLitFixture, ShadowLookupDimsShadowedLights) {
    s.active_lighting = true;
    r::scene_light l;
    l.type = 1;
    l.direction = {0, 0, -1};  // shines straight onto the +z normal
    l.casts_shadows = true;
    s.lights.push_back(l);
    r::prepared_triangle_work cmd = lit_command({200, 200, 200, 255});
    struct ctx {
        int calls = 0;
    } context;
    cmd.shadow_visibility = [](const void* c, int, const core::vec3&, r::render_perf_breakdown* perf) {
        ++const_cast<ctx*>(static_cast<const ctx*>(c))->calls;
        EXPECT_NE(perf, nullptr);
        return 0.5f;
    };
    cmd.shadow_context = &context;
    r::render_perf_breakdown perf;
    r::draw_prepared_triangle(t.rt, {}, cmd, {2, 2, 1, 1}, &perf);
    EXPECT_EQ(context.calls, 1);
    // Diffuse 0.5, no ambient: (1 - 0.5) * 0 + 200 * 0.5.
    EXPECT_EQ(t.at(2, 2).r, 100);
}

TEST_F(PerPixelLitFixture, FakePhongTintsByTheEnvironmentImage) {
    auto env = solid_image(4, 4, {255, 128, 0, 255});
    r::prepared_triangle_work cmd = lit_command({100, 100, 100, 255});
    cmd.fake_phong = true;
    cmd.fake_phong_intensity = 2.0f;
    cmd.fake_phong_texture_owner = env;
    draw(t, cmd);
    EXPECT_EQ(t.at(2, 2), (r::color_u8{200, static_cast<std::uint8_t>(128 / 255.0f * 2.0f * 100.0f), 0, 255}));
}

TEST_F(PerPixelLitFixture, MaterialSeesTheLightLevelAsFactor) {
    s.active_lighting = true;
    s.ambient = {0.25f, 0.5f, 0.1f};
    float factor = -1.0f;
    const r::fragment_shader capture = [&](const core::fragment_input& f, std::uint8_t&, std::uint8_t&,
                                           std::uint8_t&, std::uint8_t&) { factor = f.factor; };
    r::prepared_triangle_work cmd = lit_command({100, 100, 100, 255});
    cmd.shader = &capture;
    r::draw_prepared_triangle(t.rt, {}, cmd, {2, 2, 1, 1}, nullptr);
    EXPECT_FLOAT_EQ(factor, 0.5f);
}

TEST(MaterialShading, EnvironmentReflectionMixesByMix) {
    r::material_state m;
    m.shader_kind = 2;
    m.env_texture = solid_image(4, 2, {10, 20, 30, 255});
    core::fragment_input f;
    f.normal = {0, 0, 1};
    f.direction = {0, 0, 1};
    f.r = 200;
    f.g = 100;
    f.b = 50;
    f.a = 77;
    struct Case {
        float mix;
        r::color_u8 want;
    } cases[] = {{0.0f, {200, 100, 50, 1}}, {1.0f, {10, 20, 30, 77}}, {0.5f, {105, 60, 40, 77}}, {3.0f, {10, 20, 30, 77}}};
    for (const Case& c : cases) {
        m.mix = c.mix;
        std::uint8_t r = 200, g = 100, b = 50, a = 1;
        r::execute_shader_descriptor(m, f, r, g, b, a);
        EXPECT_EQ((r::color_u8{r, g, b, a}), c.want) << "mix " << c.mix;
    }
}

TEST(MaterialShading, FlatBumpOnlyChangesTheGain) {
    r::material_state m;
    m.shader_kind = 3;
    auto cache = std::make_shared<r::bump_height_cache>();
    cache->width = 4;
    cache->height = 4;
    cache->heights.assign(16, 0.5f);
    m.bump_heights = cache;
    core::fragment_input f;
    f.r = 100;
    f.g = 50;
    f.b = 0;
    f.a = 9;
    f.factor = 1.0f;
    std::uint8_t r = 100, g = 50, b = 0, a = 9;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    const float lz = 0.85f / std::sqrt(0.55f * 0.55f + 0.65f * 0.65f + 0.85f * 0.85f);
    const float gain = std::clamp(lz * 0.75f + 0.55f, 0.05f, 1.55f);
    EXPECT_NEAR(r, 100.0f * gain, 1.0f);
    EXPECT_NEAR(g, 50.0f * gain, 1.0f);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, 9);

    // Half strength through mix.
    m.mix = 0.5f;
    r = 100;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_NEAR(r, 50.0f + 50.0f * gain, 1.0f);
}

TEST(MaterialShading, BumpWithoutUsableSourceLeavesBytes) {
    r::material_state m;
    m.shader_kind = 3;
    m.env_texture = solid_image(1, 5, {0, 0, 0, 255});  // 1 wide: unusable
    core::fragment_input f;
    f.r = 100;
    std::uint8_t r = 100, g = 0, b = 0, a = 255;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_EQ(r, 100);
}

TEST(MaterialShading, CausticsAtPhaseZeroBrightenByTheImage) {
    r::material_state m;
    m.caustics_enabled = true;
    m.caustics_texture = solid_image(4, 4, {255, 0, 51, 255});
    m.caustics_intensity = 1.0f;
    core::fragment_input f;
    std::uint8_t r = 100, g = 100, b = 100, a = 200;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 120);
    EXPECT_EQ(a, 200) << "alpha untouched";

    m.caustics_mix = 0.0f;
    r = 100;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_EQ(r, 100);
}

TEST(MaterialShading, NoMaterialLeavesBytes) {
    r::material_state m;
    m.caustics_enabled = true;  // but no image
    core::fragment_input f;
    std::uint8_t r = 1, g = 2, b = 3, a = 4;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_EQ((r::color_u8{r, g, b, a}), (r::color_u8{1, 2, 3, 4}));
}

TEST(SampleBumpHeight, CacheIsBilinearAndWraps) {
    r::bump_height_cache cache{2, 2, {0.0f, 1.0f, 0.5f, 0.5f}};
    EXPECT_FLOAT_EQ(r::sample_bump_height(&cache, nullptr, 0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(r::sample_bump_height(&cache, nullptr, 0.5f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(r::sample_bump_height(&cache, nullptr, -0.5f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(r::sample_bump_height(&cache, nullptr, std::nanf(""), 0.0f), 0.0f);
    // Without a cache: luminance of the image.
    auto img = solid_image(2, 2, {255, 255, 255, 255});
    EXPECT_NEAR(r::sample_bump_height(nullptr, img.get(), 0.3f, 0.3f), 1.0f, 1e-5f);
}

TEST(EnvironmentReflection, MissingImageIsWhiteAndZeroVectorsAreSafe) {
    namespace assets = velmar::gamedev::engine::assets;
    const auto white = assets::sample_environment_reflection(nullptr, {0, 0, 1}, {0, 0, 1});
    EXPECT_EQ(white.r, 255);
    auto img = solid_image(8, 4, {10, 20, 30, 255});
    const auto c = assets::sample_environment_reflection(img.get(), {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(c.g, 20);
}

TEST(EnvironmentReflection, ReflectedDirectionPicksTheColumn) {
    namespace assets = velmar::gamedev::engine::assets;
    // 5 columns: u = 0.25 lands exactly on column 1.
    auto img = core::make_shared_pixels(5, 1);
    for (int x = 0; x < 5; ++x) img->pixels[x * 4] = static_cast<std::uint8_t>(x * 50);
    // Incident along +z off a +z normal reflects to -z: u = atan2(-1, 0) / 2pi + 0.5 = 0.25.
    EXPECT_EQ(assets::sample_environment_reflection(img.get(), {0, 0, 1}, {0, 0, 1}).r, 50);
    // Incident along +x off a +z normal stays +x: u = 0.5, column 2.
    EXPECT_EQ(assets::sample_environment_reflection(img.get(), {0, 0, 1}, {1, 0, 0}).r, 100);
}

TEST(ShadedPath, ShortDepthListLimitsTheRowsDrawn) {
    target t(16, 16);
    t.depth.values.resize(16 * 4);  // claims 16 rows, holds 4
    r::prepared_triangle_work cmd = screen_triangle(corner(0, 0, 2), corner(16, 0, 2), corner(0, 16, 2));
    cmd.shader = &paint_red;
    draw(t, cmd);
    EXPECT_EQ(t.at(1, 3).r, 255);
    EXPECT_EQ(t.at(1, 4).r, 0);
}
