/*
 * Draws small screen-space triangles into in-memory targets and compares single pixels and depths
 * with values worked out by hand. Most drawing tests build a command with half_block or
 * screen_triangle, set fields on it to steer it down the plain, shaded or per-pixel lit path, then
 * read the target back. Other tests call the material, bump and reflection functions directly.
 * Commands hold raw pointers to callbacks, materials, scenes and light lists, so those objects
 * must outlive the draw. Repeated draws at depth 2 need a fresh target, because the depth test
 * rejects equal depth.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "render_test_target.h"
#include "renderer/environment_reflection.h"
#include "renderer/material_shading.h"
#include "renderer/scene.h"
#include "renderer/triangle_shading.h"

using namespace render_test;

namespace {

// Gives each texel the same colour, so a lookup returns c whatever coordinate is computed. Tests
// use it when they check how a sample is applied and not where it is taken.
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
    // The long edge runs from (16, 0) to (0, 16), so a pixel is covered when its centre satisfies
    // (x + 0.5) + (y + 0.5) <= 16. Pixel (7, 7) sums to 15 and is drawn; (9, 9) sums to 19 and is
    // not. Equal depth at the corners makes interpolation affine, which keeps expected values
    // simple.
    return screen_triangle(corner(0, 0, 2, c), corner(16, 0, 2, c), corner(0, 16, 2, c));
}

// Clips to the full viewport and passes no perf record. Tests that need a smaller clip rectangle
// or timing data call draw_prepared_triangle themselves.
void draw(target& t, const r::prepared_triangle_work& cmd, const r::camera& cam = {}) {
    r::draw_prepared_triangle(t.rt, cam, cmd, t.rt.viewport, nullptr);
}

// Leaves the alpha argument alone, so the alpha that reaches the target comes from the corners. It
// lives at namespace scope because commands store its address.
const r::fragment_shader paint_red = [](const core::fragment_input&, std::uint8_t& r, std::uint8_t& g,
                                        std::uint8_t& b, std::uint8_t&) {
    r = 255;
    g = 0;
    b = 0;
};

}  // namespace

// With neither callback, texture, material nor lighting set, the corner colour must arrive
// unchanged and depth must drop from the cleared 1e9 to 2.
TEST(PlainPath, OpaqueFillWritesColourAndDepth) {
    target t(64, 64);
    draw(t, half_block({200, 100, 50, 255}));
    EXPECT_EQ(t.at(2, 2), (r::color_u8{200, 100, 50, 255}));
    EXPECT_FLOAT_EQ(t.depth_at(2, 2), 2.0f);
    EXPECT_EQ(t.at(14, 14), (r::color_u8{0, 0, 0, 0})) << "outside the triangle";
}

// The target starts at 255 in each byte, so black at alpha 128 must darken it to about half. Depth
// has to stay at the cleared value, otherwise geometry drawn later behind this triangle would be
// rejected.
TEST(PlainPath, TranslucentFillBlendsAndKeepsDepth) {
    target t(64, 64, 255);
    r::prepared_triangle_work cmd = half_block({0, 0, 0, 128});
    cmd.blended = true;
    draw(t, cmd);
    // The expected value repeats the blend in floats instead of using a literal. On paper 255 * (1
    // - 128/255) is 127, but the rounded floats fall just short and the conversion truncates to
    // 126.
    EXPECT_EQ(t.at(2, 2).r, static_cast<int>(0.0f * (128 / 255.0f) + 255.0f * (1.0f - 128 / 255.0f)));
    EXPECT_EQ(t.depth_at(2, 2), 1e9f);
}

TEST(ShadedPath, FragmentCallbackColoursEveryCoveredPixel) {
    target t(64, 64);
    r::prepared_triangle_work cmd = half_block({10, 20, 30, 255});
    cmd.shader = &paint_red;
    draw(t, cmd);
    EXPECT_EQ(t.at(1, 1), (r::color_u8{255, 0, 0, 255}));
    // Close to the long edge but inside it, so this shows that the callback also runs away from
    // the corner.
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
    // The colour must be the same in both rounds, because the alpha set by the callback decides
    // the blend. The blended flag shows up in the depth buffer alone.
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

// Both triangles lie at depth 2 and the test is strictly less-than, so 2 < 2 fails and green is
// discarded. With less-or-equal the second draw would win, and the result would depend on the last
// command instead of the first.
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
    // The three corners lie on one diagonal, so the area is zero and barycentric weights would
    // need a division by zero. The draw has to stop before that.
    r::prepared_triangle_work cmd = screen_triangle(corner(0, 0, 2), corner(8, 8, 2), corner(16, 16, 2));
    cmd.shader = &paint_red;
    draw(t, cmd);
    cmd.per_pixel_lighting = true;
    draw(t, cmd);
    // Comparing the whole byte buffer with an untouched target catches a stray write at any
    // position, not just at a sampled pixel.
    EXPECT_EQ(t.bytes(), target(64, 64).bytes());
}

TEST(ShadedPath, ClipRectangleBoundsEveryWrite) {
    target t(64, 64);
    r::prepared_triangle_work cmd = screen_triangle(corner(0, 0, 2), corner(64, 0, 2), corner(0, 64, 2));
    cmd.shader = &paint_red;
    // The rectangle is x, y, width, height and half open: columns and rows 8 to 15 are drawn, 16
    // is not. Its farthest centre sums to 31, well inside the triangle's limit of 64, so what
    // bounds the result here is the clip and not an edge.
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
    // Sets the plain pointer without an owner, so the local tex has to keep the image alive until
    // the draw is done.
    cmd.texture = tex.get();
    const r::fragment_shader keep = [](const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                       std::uint8_t&) {};
    // The callback changes nothing, so the pixel shows the bare modulation: 200 * 128 / 255 =
    // 100.4, 100 gives 50.2 and 50 gives 25.1, each truncated.
    cmd.shader = &keep;
    draw(t, cmd);
    EXPECT_EQ(t.at(2, 2), (r::color_u8{100, 50, 25, 255}));
}

TEST(ShadedPath, FragmentCarriesWorldPositionNormalAndDirection) {
    target t(64, 64);
    r::prepared_triangle_work cmd = half_block({0, 0, 0, 255});
    // Giving the three corners identical world data makes the interpolated result known at any
    // pixel. The normal has length 5 on purpose, so the check for 1 below proves that it is
    // normalised.
    for (r::vertex_pcu& v : cmd.vertices) {
        v.base_position = {1, 2, 3};
        v.base_normal = {0, 0, 5};
    }
    r::camera cam;
    cam.position = {1, 2, 13};
    core::fragment_input seen;
    // The callback overwrites seen on each call. The 1 x 1 clip rectangle below limits the draw to
    // pixel (3, 4), which makes the captured fragment unambiguous.
    const r::fragment_shader capture = [&](const core::fragment_input& f, std::uint8_t&, std::uint8_t&,
                                           std::uint8_t&, std::uint8_t&) { seen = f; };
    cmd.shader = &capture;
    r::draw_prepared_triangle(t.rt, cam, cmd, {3, 4, 1, 1}, nullptr);
    // Fragment coordinates are pixel centres, hence 3.5 for column 3.
    EXPECT_FLOAT_EQ(seen.x, 3.5f);
    EXPECT_FLOAT_EQ(seen.y, 4.5f);
    EXPECT_FLOAT_EQ(seen.depth, 2.0f);
    EXPECT_NEAR(seen.position.z, 3.0f, 1e-5f);
    EXPECT_NEAR(seen.normal.z, 1.0f, 1e-5f);
    // The direction points from the surface to the eye: (1, 2, 13) - (1, 2, 3) = (0, 0, 10),
    // normalised to (0, 0, 1). The opposite convention would give -1.
    EXPECT_NEAR(seen.direction.z, 1.0f, 1e-5f);
    EXPECT_EQ(seen.factor, 1.0f);
}

// Scene and lighting are set but cmd.lights is left unset. The lit path must then skip the
// triangle and not fall back to the corner colours. An empty list is a different case and does
// draw, as UnlitSceneKeepsVertexColours shows.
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
    // Kept as a member because commands store a pointer to it, so it must live as long as they are
    // drawn.
    std::vector<r::PreparedLight> lights;

    // Prepares the lights at the moment of the call, so a test must finish filling s.lights first.
    // Each call also replaces the shared list, which changes what a command built earlier points
    // to; build and draw one command before asking for the next.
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

// The fixture's scene does not switch active_lighting on, and the list is empty. The lit path then
// passes corner colours through instead of multiplying them by zero light.
TEST_F(PerPixelLitFixture, UnlitSceneKeepsVertexColours) {
    draw(t, lit_command({200, 100, 50, 255}));
    EXPECT_EQ(t.at(2, 2), (r::color_u8{200, 100, 50, 255}));
}

TEST_F(PerPixelLitFixture, AmbientScalesAndPixelFogApplies) {
    s.active_lighting = true;
    // No light is added, so ambient is the whole light level and halves each channel.
    s.ambient = {0.5f, 0.5f, 0.5f};
    draw(t, lit_command({200, 100, 50, 255}));
    EXPECT_EQ(t.at(2, 2), (r::color_u8{100, 50, 25, 255}));

    // A second target is needed because t already holds depth 2 at these pixels, and the strict
    // depth test would reject the fogged triangle.
    target fogged(64, 64);
    s.fog_enabled = true;
    s.fog_color = {255, 255, 255};
    s.fog_start = 0.0f;
    s.fog_end = 4.0f;  // depth 2: halfway
    r::draw_prepared_triangle(fogged.rt, {}, lit_command({200, 100, 50, 255}), fogged.rt.viewport, nullptr);
    // Fog acts on the already lit bytes: 100, 50 and 25 are each halved and gain 127.5, giving
    // 177.5, 152.5 and 140, then truncated. Fog before light would leave them much darker.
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
    // The lambda captures nothing; its state travels through shadow_context and comes back as a
    // const void pointer. Casting the const away to count calls is legal because context itself is
    // not a const object. The perf check shows that the record given to the draw is handed on to
    // the lookup.
    cmd.shadow_visibility = [](const void* c, int, const core::vec3&, r::render_perf_breakdown* perf) {
        ++const_cast<ctx*>(static_cast<const ctx*>(c))->calls;
        EXPECT_NE(perf, nullptr);
        return 0.5f;
    };
    cmd.shadow_context = &context;
    r::render_perf_breakdown perf;
    // One pixel and one shadow-casting light, so the lookup has to run exactly once.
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
    // The tint is image / 255 * intensity * colour: red 1 * 2 * 100 = 200, green 0.502 * 2 * 100 =
    // 100.4, and blue is zero. The image has a single colour, so the lookup direction plays no
    // part here.
    EXPECT_EQ(t.at(2, 2), (r::color_u8{200, static_cast<std::uint8_t>(128 / 255.0f * 2.0f * 100.0f), 0, 255}));
}

TEST_F(PerPixelLitFixture, MaterialSeesTheLightLevelAsFactor) {
    s.active_lighting = true;
    s.ambient = {0.25f, 0.5f, 0.1f};
    // Starts at a value no light level would give, so the test also fails if the callback is not
    // called.
    float factor = -1.0f;
    const r::fragment_shader capture = [&](const core::fragment_input& f, std::uint8_t&, std::uint8_t&,
                                           std::uint8_t&, std::uint8_t&) { factor = f.factor; };
    r::prepared_triangle_work cmd = lit_command({100, 100, 100, 255});
    cmd.shader = &capture;
    r::draw_prepared_triangle(t.rt, {}, cmd, {2, 2, 1, 1}, nullptr);
    // The factor is the largest of the three light channels, 0.5 from green. Their mean would be
    // 0.283.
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
    // Equal heights give zero slope, so the normal stays (0, 0, 1). The level 0.5 matters too: the
    // relief offset contains 36 * (height - 0.5), which is zero just at this height. Another
    // constant would shift the bytes, and blue would not stay 0.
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
    // With the numbers filled in, lz is 0.7065 and the gain 0.7065 * 0.75 + 0.55 = 1.080, well
    // within the clamp. Red should thus reach about 108 and green about 54; the tolerance of 1
    // absorbs the truncation.
    const float gain = std::clamp(lz * 0.75f + 0.55f, 0.05f, 1.55f);
    EXPECT_NEAR(r, 100.0f * gain, 1.0f);
    EXPECT_NEAR(g, 50.0f * gain, 1.0f);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, 9);

    // Half strength through mix.
    m.mix = 0.5f;
    // The first call overwrote r, so the incoming value is restored before the second. Half mix
    // then gives 50 + 50 * 1.080 = 104.
    r = 100;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_NEAR(r, 50.0f + 50.0f * gain, 1.0f);
}

TEST(MaterialShading, BumpWithoutUsableSourceLeavesBytes) {
    r::material_state m;
    m.shader_kind = 3;
    // No height cache is set either, so this image is the remaining height source. When it is
    // rejected the shader must return without touching the bytes.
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
    // Each channel tells a different part: the image value scales the incoming byte and is added
    // to it. 255 doubles 100 to 200, 0 adds nothing, and 51 / 255 = 0.2 gives 120. A single-colour
    // image hides the moving coordinates, which CausticsFlowCoordinatesPerProjectionAndPhase
    // checks.
    m.caustics_texture = solid_image(4, 4, {255, 0, 51, 255});
    m.caustics_intensity = 1.0f;
    core::fragment_input f;
    std::uint8_t r = 100, g = 100, b = 100, a = 200;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 120);
    EXPECT_EQ(a, 200) << "alpha untouched";

    // Mix 0 switches the effect off even though the flag, the image and the intensity are still
    // set.
    m.caustics_mix = 0.0f;
    r = 100;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_EQ(r, 100);
}

TEST(MaterialShading, NoMaterialLeavesBytes) {
    r::material_state m;
    m.caustics_enabled = true;  // but no image
    core::fragment_input f;
    // Four different bytes, so a swapped or overwritten channel would show.
    std::uint8_t r = 1, g = 2, b = 3, a = 4;
    r::execute_shader_descriptor(m, f, r, g, b, a);
    EXPECT_EQ((r::color_u8{r, g, b, a}), (r::color_u8{1, 2, 3, 4}));
}

TEST(SampleBumpHeight, CacheIsBilinearAndWraps) {
    // Row 0 holds 0 and 1, row 1 holds 0.5 twice. The coordinate is scaled by width - 1, so u =
    // 0.5 lands midway between the two columns and reads 0.5; scaling by the width would land on
    // column 1 and read 1.
    r::bump_height_cache cache{2, 2, {0.0f, 1.0f, 0.5f, 0.5f}};
    EXPECT_FLOAT_EQ(r::sample_bump_height(&cache, nullptr, 0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(r::sample_bump_height(&cache, nullptr, 0.5f, 0.0f), 0.5f);
    // -0.5 wraps to 0.5. A NaN coordinate, checked next, reads as 0, which keeps it away from the
    // index computation.
    EXPECT_FLOAT_EQ(r::sample_bump_height(&cache, nullptr, -0.5f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(r::sample_bump_height(&cache, nullptr, std::nanf(""), 0.0f), 0.0f);
    // Without a cache: luminance of the image.
    auto img = solid_image(2, 2, {255, 255, 255, 255});
    EXPECT_NEAR(r::sample_bump_height(nullptr, img.get(), 0.3f, 0.3f), 1.0f, 1e-5f);
}

TEST(EnvironmentReflection, MissingImageIsWhiteAndZeroVectorsAreSafe) {
    namespace assets = velmar::gamedev::engine::assets;
    const auto white = assets::sample_environment_reflection(nullptr, {0, 0, 1}, {0, 0, 1});
    // White is the neutral result for a missing image.
    EXPECT_EQ(white.r, 255);
    auto img = solid_image(8, 4, {10, 20, 30, 255});
    // A zero normal and a zero direction cannot be normalised by dividing by their length. The
    // result must still be a valid lookup, which in this image means the single colour it holds.
    const auto c = assets::sample_environment_reflection(img.get(), {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(c.g, 20);
}

TEST(EnvironmentReflection, ReflectedDirectionPicksTheColumn) {
    namespace assets = velmar::gamedev::engine::assets;
    // 5 columns: u = 0.25 lands exactly on column 1.
    auto img = core::make_shared_pixels(5, 1);
    // Red encodes the column in steps of 50, so the sampled byte names the column that was hit.
    // The coordinate is scaled by 5 - 1 = 4, which makes 0.25 column 1 and 0.5 column 2.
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
    // The centre (1.5, 4.5) is inside the triangle, so the list length is the one thing that stops
    // row 4. The draw must derive its rows from the values actually held, or it would read and
    // write past the end of the list.
    EXPECT_EQ(t.at(1, 4).r, 0);
}

namespace {

const r::fragment_shader keep_colour = [](const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                          std::uint8_t&) {};

// Routes a command down the per-pixel lit path with an empty light list.
struct unlit_lights {
    r::scene s;
    r::LightingSystem lighting;
    // Empty but present: the lit path draws with an empty list and skips the triangle when the
    // pointer is null.
    const std::vector<r::PreparedLight> lights;

    // Stores addresses of this object's own members, so it has to stay alive until the command is
    // drawn. Its scene leaves lighting off, so corner colours pass unchanged and the lit and
    // shaded paths can share expected values.
    void route(r::prepared_triangle_work& cmd) const {
        cmd.per_pixel_lighting = true;
        cmd.scene = &s;
        cmd.lights = &lights;
        cmd.lighting = &lighting;
    }
};

// One character per pixel of an 8 x 8 target: '#' drawn, '.' untouched.
std::string coverage_mask(const target& t) {
    std::string out;
    for (int y = 0; y < 8; ++y) {
        // Coverage is read from alpha, so the target must start with alpha 0 and the command must
        // be opaque.
        for (int x = 0; x < 8; ++x) out += t.at(x, y).a == 255 ? '#' : '.';
        out += '\n';
    }
    return out;
}

}  // namespace

TEST(PixelWalk, CoversPixelCentresOnOrInsideTheEdgesInEitherWinding) {
    // Legs of 6 pixels: a centre (x + 0.5, y + 0.5) is inside when x + y <= 5; those with
    // x + y = 5 lie exactly on the long edge and are drawn too.
    const std::string want =
        "######..\n"
        "#####...\n"
        "####....\n"
        "###.....\n"
        "##......\n"
        "#.......\n"
        "........\n"
        "........\n";
    const r::vertex_pcu a = corner(0, 0, 2), b = corner(6, 0, 2), c = corner(0, 6, 2);
    for (bool reversed : {false, true}) {
        for (bool lit : {false, true}) {
            target t(8, 8);
            const unlit_lights lights{};
            // Swapping b and c flips the sign of the area. A walk that accepts just one sign would
            // leave one of the two masks empty.
            r::prepared_triangle_work cmd = reversed ? screen_triangle(a, c, b) : screen_triangle(a, b, c);
            cmd.shader = &keep_colour;
            if (lit) lights.route(cmd);
            draw(t, cmd);
            EXPECT_EQ(coverage_mask(t), want) << (reversed ? "reversed " : "") << (lit ? "lit" : "shaded");
        }
    }
}

TEST(PixelWalk, AttributesAndDepthArePerspectiveCorrect) {
    // Corner B lies four times as deep as A and C and alone carries red and u.
    // Pixel (3, 0): b = (0.75, 0.21875, 0.03125), q = (1, 0.25, 1), s = 107/128, so
    // depth = 128/107 and red = 0.21875 * 0.25 * 255 * 128/107 = 16.68 (affine: 55.8).
    // Pixel (11, 2): b = (0.125, 0.71875, 0.15625), s = 59/128, red = 99.41 (affine: 183.3).
    r::vertex_pcu a = corner(0, 0, 1, {0, 0, 0, 255});
    r::vertex_pcu b = corner(16, 0, 4, {255, 0, 0, 255});
    r::vertex_pcu c = corner(0, 16, 1, {0, 0, 0, 255});
    b.uv = {1, 0};
    struct Case {
        int x, y;
        std::uint8_t red;
        // The factors in u are the weight of corner B times its 1/z: 0.21875 * 0.25 = 0.0546875
        // and 0.71875 * 0.25 = 0.1796875. Dividing by the interpolated 1/z, called s above, gives
        // the corrected value, and depth is 1/s itself.
        float depth, u;
    } cases[] = {{3, 0, 16, 128.0f / 107.0f, 0.0546875f * 128.0f / 107.0f},
                 {11, 2, 99, 128.0f / 59.0f, 0.1796875f * 128.0f / 59.0f}};
    for (bool lit : {false, true}) {
        target t(16, 16);
        const unlit_lights lights{};
        // The colour and uv each pixel reaches, as the fragment sees it.
        std::map<std::pair<int, int>, core::fragment_input> seen;
        const r::fragment_shader capture = [&](const core::fragment_input& f, std::uint8_t&, std::uint8_t&,
                                               std::uint8_t&, std::uint8_t&) {
            // x and y are pixel centres, so the cast turns 3.5 back into column 3 for use as the
            // key.
            seen[{static_cast<int>(f.x), static_cast<int>(f.y)}] = f;
        };
        r::prepared_triangle_work cmd = screen_triangle(a, b, c);
        cmd.shader = &capture;
        if (lit) lights.route(cmd);
        draw(t, cmd);
        for (const Case& k : cases) {
            const core::fragment_input& f = seen[{k.x, k.y}];
            EXPECT_EQ(f.r, k.red) << k.x << "," << k.y << (lit ? " lit" : " shaded");
            EXPECT_NEAR(f.u, k.u, 1e-6f) << k.x << "," << k.y;
            EXPECT_FLOAT_EQ(f.depth, k.depth) << k.x << "," << k.y;
            EXPECT_FLOAT_EQ(t.depth_at(k.x, k.y), k.depth) << k.x << "," << k.y;
        }
    }
}

TEST(PlainPath, OneAlphaForTheWholeTriangleIsTheIntegerMeanOfItsCorners) {
    // Corner alphas 200, 100 and 0 give 100 everywhere: 200 * (1 - 100/255) = 121.57 over a 200 grey.
    target t(64, 64, 200);
    // Interpolated alpha would differ from corner to corner: at (1, 1) it would be about 186 and
    // leave 54 instead of 121. The three pixels checked sit near different corners to tell the two
    // apart.
    r::prepared_triangle_work cmd = screen_triangle(corner(0, 0, 2, {0, 0, 0, 200}), corner(32, 0, 2, {0, 0, 0, 100}),
                                                    corner(0, 32, 2, {0, 0, 0, 0}));
    cmd.blended = true;
    draw(t, cmd);
    EXPECT_EQ(t.at(1, 1).r, 121) << "near the opaque corner";
    EXPECT_EQ(t.at(28, 1).r, 121) << "near the half-transparent corner";
    EXPECT_EQ(t.at(1, 28).r, 121) << "near the clear corner";
    EXPECT_EQ(t.depth_at(1, 1), 1e9f);
}

TEST(ShadedPath, TextureKeepsTheCornerAlpha) {
    // A texture with alpha 0 changes colour only: the command stays opaque and writes depth.
    target t(64, 64, 255);
    r::prepared_triangle_work cmd = half_block({200, 100, 50, 255});
    auto tex = solid_image(2, 2, {128, 255, 0, 0});
    // Here the image is given through texture_owner alone, whereas TextureModulatesInIntegers sets
    // the plain pointer. The draw has to accept both.
    cmd.texture_owner = tex;
    cmd.shader = &keep_colour;
    draw(t, cmd);
    EXPECT_EQ(t.at(2, 2), (r::color_u8{100, 100, 0, 255}));
    EXPECT_FLOAT_EQ(t.depth_at(2, 2), 2.0f);
}

TEST(PerPixelPaths, MaterialTakesPrecedenceOverTheCallback) {
    for (bool lit : {false, true}) {
        target t(64, 64);
        const unlit_lights lights{};
        r::prepared_triangle_work cmd = half_block({200, 100, 50, 255});
        // Callback and material are both set and would give clearly different colours, red against
        // (10, 20, 30), so the pixel shows which one ran.
        cmd.shader = &paint_red;
        r::material_state material;
        material.shader_kind = 2;
        material.env_texture = solid_image(4, 4, {10, 20, 30, 255});
        cmd.material = &material;
        if (lit) lights.route(cmd);
        draw(t, cmd);
        EXPECT_EQ(t.at(2, 2), (r::color_u8{10, 20, 30, 255})) << (lit ? "lit" : "shaded");
    }
}

TEST_F(PerPixelLitFixture, FakePhongLooksUpTheNormalDirection) {
    // Red grows by 50 per column and green by 50 per row of a 5 x 5 image; columns follow
    // atan2(n.z, n.x) / 2pi + 0.5, rows 0.5 - asin(n.y) / pi.
    auto env = core::make_shared_pixels(5, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            env->pixels[(y * 5 + x) * 4 + 0] = static_cast<std::uint8_t>(x * 50);
            env->pixels[(y * 5 + x) * 4 + 1] = static_cast<std::uint8_t>(y * 50);
        }
    }
    // 1 / sqrt(2): the normal (0, h, h) is tilted 45 degrees upwards, asin gives pi / 4, and v =
    // 0.5 - 0.25 = 0.25, which is row 1 of 5.
    const float h = 0.70710677f;
    struct Case {
        core::vec3 normal;
        int column, row;
    } cases[] = {
        {{1, 0, 0}, 2, 2},    // u 0.5, v 0.5
        {{0, 0, 1}, 3, 2},    // u 0.75
        {{0, 0, -1}, 1, 2},   // u 0.25
        {{-1, 0, 0}, 0, 2},   // u 1, reduced to 0
        {{0, h, h}, 3, 1},    // v 0.25
        {{0, -h, h}, 3, 3},   // v 0.75
        {{0, 0, 0}, 3, 2},    // no normal: (0, 0, 1)
    };
    for (const Case& c : cases) {
        // A new frame for each normal, since a second triangle at the same depth would be
        // rejected.
        target frame(64, 64);
        r::prepared_triangle_work cmd = lit_command({250, 250, 250, 255});
        // The same normal at the three corners interpolates to itself, so the pixel read below
        // looks up exactly the direction in the table.
        for (r::vertex_pcu& v : cmd.vertices) v.base_normal = c.normal;
        cmd.fake_phong = true;
        cmd.fake_phong_intensity = 1.0f;
        cmd.fake_phong_texture_owner = env;
        r::draw_prepared_triangle(frame.rt, {}, cmd, frame.rt.viewport, nullptr);
        // env / 255 * 250: 49 per step, give or take the bilinear weights' rounding.
        EXPECT_NEAR(frame.at(2, 2).r, c.column * 49, 1) << c.normal.x << "," << c.normal.y << "," << c.normal.z;
        EXPECT_NEAR(frame.at(2, 2).g, c.row * 49, 1) << c.normal.x << "," << c.normal.y << "," << c.normal.z;
    }
}

TEST_F(PerPixelLitFixture, FakePhongWithoutUsableImage) {
    // An image record without pixels tints by (1, 1, 1): only the intensity remains.
    r::prepared_triangle_work cmd = lit_command({100, 100, 100, 255});
    cmd.fake_phong = true;
    cmd.fake_phong_intensity = 1.5f;
    cmd.fake_phong_texture_owner = core::make_shared_pixels(0, 0);
    draw(t, cmd);
    EXPECT_EQ(t.at(2, 2), (r::color_u8{150, 150, 150, 255}));

    // No image at all: no fake phong, the lit bytes pass unchanged.
    target plain(64, 64);
    // The fake_phong flag and the 1.5 intensity stay set, yet the colour must remain 100. Without
    // an image the whole step is skipped, the intensity included.
    cmd.fake_phong_texture_owner.reset();
    r::draw_prepared_triangle(plain.rt, {}, cmd, plain.rt.viewport, nullptr);
    EXPECT_EQ(plain.at(2, 2), (r::color_u8{100, 100, 100, 255}));
}

// The numbers are chosen so that changing the order changes the result. With the texture before
// fake phong the clamp at 255 is not reached: 100, 200, 100, then 177 after fog. With fog before
// the material, 128 becomes 191 and the reflection halves it to 95.
TEST_F(PerPixelLitFixture, FakePhongThenTextureThenMaterialThenFog) {
    // 200 -> fake phong x2 clamps to 255 -> texture 128/255 gives 128 -> a black reflection
    // at mix 0.5 gives 64 -> halfway white fog gives (0.5 + 64/255 * 0.5) * 255 = 159.5.
    s.fog_enabled = true;
    s.fog_color = {255, 255, 255};
    s.fog_start = 0.0f;
    s.fog_end = 4.0f;
    r::prepared_triangle_work cmd = lit_command({200, 200, 200, 255});
    cmd.fake_phong = true;
    cmd.fake_phong_intensity = 2.0f;
    cmd.fake_phong_texture_owner = solid_image(2, 2, {255, 255, 255, 255});
    cmd.texture_owner = solid_image(2, 2, {128, 128, 128, 255});
    r::material_state material;
    material.shader_kind = 2;
    material.mix = 0.5f;
    material.env_texture = solid_image(2, 2, {0, 0, 0, 255});
    cmd.material = &material;
    draw(t, cmd);
    EXPECT_EQ(t.at(2, 2), (r::color_u8{159, 159, 159, 255}));
}

TEST(MaterialShading, BumpReliefFromAHeightGradient) {
    // Heights rise 0.1 per cache column: sampled at u = 0.5 -/+ 1/4 they are 0.075, 0.15,
    // 0.225, so gx = 4 * 0.15 * strength and gy = 0. At strength 1: N = norm(-0.6, 0, 1),
    // nl = 0.84101, gain = 1.18076, offset = 115 * -0.33 - 28 * 0.6 + 36 * (0.15 - 0.5) = -67.35
    // (the highlight, 0.7358^72, is nil).
    auto ramp = std::make_shared<r::bump_height_cache>();
    ramp->width = 4;
    ramp->height = 4;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) ramp->heights.push_back(0.1f * static_cast<float>(x));
    }
    // Heights 0.5 + 0.008 x - 0.008 y at strength 6: gx = 0.288, gy = -0.288, the normal leans
    // towards the fixed light's mirror direction and the highlight is 0.9787 of full.
    auto tilted = std::make_shared<r::bump_height_cache>();
    tilted->width = 4;
    tilted->height = 4;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) tilted->heights.push_back(0.5f + 0.008f * static_cast<float>(x - y));
    }
    struct Case {
        const char* what;
        std::shared_ptr<r::bump_height_cache> cache;
        // Mix and factor reach 75 by different routes. Half mix averages 100 with 50.73. Half
        // factor halves the gain's distance from 1 and the offset: 109.04 - 33.68 = 75.36.
        float strength, mix, factor;
        std::uint8_t in, want;
    } cases[] = {
        {"ramp", ramp, 1, 1, 1, 100, 50},             // 100 * 1.18076 - 67.35 = 50.73
        {"ramp bright", ramp, 1, 1, 1, 200, 168},     // 236.15 - 67.35 = 168.80
        {"ramp half mix", ramp, 1, 0.5f, 1, 100, 75}, // 50 + 25.36
        {"ramp half light", ramp, 1, 1, 0.5f, 100, 75},  // gain 1.09038, offset -33.675
        {"ramp steep", ramp, 2, 1, 1, 200, 101},      // slope clamps to 1: 230.52 - 129.1
        {"highlight", tilted, 6, 1, 1, 100, 160},     // 124.03 + 36.55 = 160.58
        {"highlight bright", tilted, 6, 1, 1, 150, 222},  // 222.59
    };
    for (const Case& c : cases) {
        r::material_state m;
        m.shader_kind = 3;
        m.bump_heights = c.cache;
        m.bump_strength = c.strength;
        m.mix = c.mix;
        core::fragment_input f;
        f.u = 0.5f;
        f.v = 0.5f;
        f.factor = c.factor;
        f.r = f.g = f.b = c.in;
        f.a = 33;
        // Output alpha starts at 0 while the fragment carries 33, so the check below proves that
        // alpha is copied from the fragment.
        std::uint8_t r = c.in, g = c.in, b = c.in, a = 0;
        r::execute_shader_descriptor(m, f, r, g, b, a);
        EXPECT_EQ(r, c.want) << c.what;
        EXPECT_EQ(b, c.want) << c.what;
        EXPECT_EQ(a, 33) << c.what;
    }
}

TEST(MaterialShading, CausticsFlowCoordinatesPerProjectionAndPhase) {
    // Red of the 2 x 2 image grows with u (0 then 255), green with v, so each sample reads
    // 255 * fract(coordinate). Position (0.5, 7, 0.25), uv (0.3, 0.9), scale 1, incoming 100:
    // phase 0 gives swing -1, qswing 0, weight 0.12; phase 0.25 (and 1.25) swing 0, qswing 1, weight 0.5.
    auto image = core::make_shared_pixels(2, 2);
    // Red is set in both rows of column 1 and green in both columns of row 1, which makes each
    // channel depend on one coordinate. Blue stays black as the control for the last colour check.
    image->pixels[1 * 4 + 0] = 255;  // (1, 0)
    image->pixels[2 * 4 + 1] = 255;  // (0, 1)
    image->pixels[3 * 4 + 0] = 255;  // (1, 1)
    image->pixels[3 * 4 + 1] = 255;
    struct Case {
        int projection;
        float phase, mix;
        std::uint8_t red, green;
    } cases[] = {
        {0, 0.0f, 1, 168, 173},  // uv: P (0.265, 0.9), S (0.747, -0.281)
        {0, 0.25f, 1, 150, 183},
        {1, 0.0f, 1, 123, 151},  // world x, z: P (0.465, 0.25), S (0.2075, -0.447)
        {1, 0.25f, 1, 133, 142},
        {1, 1.25f, 1, 133, 142},
        {2, 0.0f, 1, 176, 148},  // world x, y: P (0.465, 7), S (5.81, -0.447)
        {2, 0.25f, 1, 163, 130},
        {1, 0.0f, 0.5f, 111, 125},  // half mix: 50 + t / 2
    };
    // Several sample coordinates lie outside 0 to 1 and have to wrap: v = -0.281 reads as 0.719.
    // Phases 0.25 and 1.25 expect equal bytes, so a phase that runs on past 1 repeats the cycle.
    for (const Case& c : cases) {
        r::material_state m;
        m.caustics_enabled = true;
        m.caustics_texture = image;
        m.caustics_projection = c.projection;
        m.caustics_phase = c.phase;
        m.caustics_mix = c.mix;
        core::fragment_input f;
        f.position = {0.5f, 7.0f, 0.25f};
        f.u = 0.3f;
        f.v = 0.9f;
        std::uint8_t r = 100, g = 100, b = 100, a = 40;
        r::execute_shader_descriptor(m, f, r, g, b, a);
        EXPECT_EQ(r, c.red) << "projection " << c.projection << " phase " << c.phase << " mix " << c.mix;
        EXPECT_EQ(g, c.green) << "projection " << c.projection << " phase " << c.phase << " mix " << c.mix;
        EXPECT_EQ(b, 100) << "a black channel adds nothing";
        EXPECT_EQ(a, 40);
    }
}

TEST(EnvironmentReflection, RowFollowsTheReflectedHeightAndInputsAreNormalised) {
    namespace assets = velmar::gamedev::engine::assets;
    // One column, five rows: v = 0.25 lands on row 1.
    auto img = core::make_shared_pixels(1, 5);
    // Green encodes the row in steps of 50. One column leaves the horizontal angle without
    // influence, so the result depends on height alone.
    for (int y = 0; y < 5; ++y) img->pixels[y * 4 + 1] = static_cast<std::uint8_t>(y * 50);
    // I = (1, 1, 0)/sqrt2 off N = (1, 0, 0) reflects to (-1, 1, 0)/sqrt2: asin = pi/4, v = 0.25.
    // (Bilinear weights may round a hair below the row: allow one level.)
    EXPECT_NEAR(assets::sample_environment_reflection(img.get(), {1, 0, 0}, {1, 1, 0}).g, 50, 1);
    // The same directions as above with lengths 4 and about 4.24. Reflecting without normalising
    // first would bend the direction and pick another row.
    EXPECT_NEAR(assets::sample_environment_reflection(img.get(), {4, 0, 0}, {3, 3, 0}).g, 50, 1)
        << "lengths do not matter";
    // Mirrored downwards: v = 0.75, row 3.
    EXPECT_NEAR(assets::sample_environment_reflection(img.get(), {1, 0, 0}, {1, -1, 0}).g, 150, 1);
}

TEST_F(PerPixelLitFixture, PointLightIsEvaluatedAtEachPixelsWorldPosition) {
    // World positions are a quarter of the screen ones on the z = 0 plane; a white point light
    // hangs at (0, 0, 1), the eye at (0, 0, 10). Diffuse = 1 / sqrt(1 + x^2 + y^2) at the
    // pixel's own world point, so 200 becomes 196.9, 104.6 and 70.6 at these pixels; with
    // shininess 4 towards white: c + (255 - c) * (N . H)^4.
    s.active_lighting = true;
    r::scene_light l;
    l.position = {0, 0, 1};
    l.color = {255, 255, 255, 255};
    s.lights.push_back(l);
    struct Case {
        int x, y;
        // Pixel (7, 7) has its centre at world (1.875, 1.875, 0). Diffuse is 1 / sqrt(8.03) =
        // 0.353, so matte is 70.6. N . H is 0.742, its fourth power 0.303, and glossy becomes 70.6
        // + 184.4 * 0.303 = 126.5.
        std::uint8_t matte, glossy;
    } cases[] = {{0, 0, 196, 253}, {3, 5, 104, 175}, {7, 7, 70, 126}};
    for (bool glossy : {false, true}) {
        // Must be set before lit_command, which prepares the lights. Shininess 0 leaves the
        // highlight out, so the matte column shows diffuse alone.
        s.lights[0].shininess = glossy ? 4.0f : 0.0f;
        target frame(64, 64);
        r::prepared_triangle_work cmd = lit_command({200, 200, 200, 255});
        cmd.specular_mode = 1;
        for (r::vertex_pcu& v : cmd.vertices) v.base_position = v.position * 0.25f;
        // Scaling the screen position also turned depth 2 into z = 0.5. Resetting z puts the
        // surface back on the plane for which the distances were worked out.
        for (r::vertex_pcu& v : cmd.vertices) v.base_position.z = 0.0f;
        r::camera cam;
        cam.position = {0, 0, 10};
        r::draw_prepared_triangle(frame.rt, cam, cmd, frame.rt.viewport, nullptr);
        for (const Case& c : cases) {
            EXPECT_EQ(frame.at(c.x, c.y).r, glossy ? c.glossy : c.matte) << c.x << "," << c.y;
        }
    }
}

TEST(PixelWalk, EveryPathWritesOnlyInsideTheClipRectangle) {
    // Tile jobs run side by side on one target: colour and depth writes must stay in the tile.
    enum path { plain, blended_plain, blended_glow, shaded, lit };
    for (path p : {plain, blended_plain, blended_glow, shaded, lit}) {
        target t(32, 32);
        const unlit_lights lights{};
        const r::color_u8 c{200, 100, 50, static_cast<std::uint8_t>(p == blended_plain ? 128 : 255)};
        // The triangle reaches past the target on the left and top, and its long edge satisfies x
        // + y = 36. The farthest centre in the clip rectangle sums to 25, so the rectangle is
        // fully covered and a missing pixel in it is a real gap.
        r::prepared_triangle_work cmd = screen_triangle(corner(-4, -4, 2, c), corner(40, -4, 2, c), corner(-4, 40, 2, c));
        cmd.blended = p == blended_plain || p == blended_glow;
        if (p == shaded) cmd.shader = &keep_colour;
        if (p == lit) lights.route(cmd);
        r::draw_prepared_triangle(t.rt, {}, cmd, {8, 4, 8, 6}, nullptr);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= 8 && x < 16 && y >= 4 && y < 10;
                // The written alpha is 255 even for the path with corner alpha 128, so alpha marks
                // drawn pixels on each path. ASSERT ends the test at the first wrong pixel instead
                // of reporting up to 1024 of them per path.
                ASSERT_EQ(t.at(x, y).a, inside ? 255 : 0) << "path " << p << " at " << x << "," << y;
                // Both blended paths must leave depth alone, including the one whose corner alpha
                // is 255: the flag decides, not the alpha.
                const bool depth_written = inside && !cmd.blended;
                ASSERT_FLOAT_EQ(t.depth_at(x, y), depth_written ? 2.0f : 1e9f)
                    << "path " << p << " at " << x << "," << y;
            }
        }
    }
}
