#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "effect_render_util.h"
#include "engine/assets/resource_manager.h"
#include "renderer/vector_pow.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::effect_layer;
using test::pixel;
using test::render_effect;

void expect_rgba(const std::uint8_t* p, int r, int g, int b, int a, int tolerance, const std::string& what) {
    EXPECT_NEAR(p[0], r, tolerance) << what;
    EXPECT_NEAR(p[1], g, tolerance) << what;
    EXPECT_NEAR(p[2], b, tolerance) << what;
    EXPECT_EQ(p[3], a) << what;
}

framebuffer_layer unlit_sphere(float radius) {
    framebuffer_layer layer = effect_layer("textured_sphere");
    set_parameter(layer.params, "effect_radius", radius);
    set_parameter(layer.params, "effect_diffuse", 0.0f);
    set_parameter(layer.params, "effect_specular", 0.0f);
    return layer;
}

// 1. Radius 0 draws no disc: the background (2, 2, 7) everywhere, and both zero-radius
// flares land on the centre pixel with weights 1 (1.2 capped) and 0.8, saturating it.
TEST(TexturedSphereEffect, RadiusZeroShowsBackgroundAndCentreFlares) {
    core::owned_pixels target(4, 4);
    test::fill(*target, 90, 80, 70, 60);
    render_effect("textured_sphere", unlit_sphere(0.0f), *target, 0.0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (x == 2 && y == 2) continue;
            expect_rgba(pixel(*target, x, y), 2, 2, 7, 255, 0, "background " + std::to_string(x) + "," + std::to_string(y));
        }
    }
    expect_rgba(pixel(*target, 2, 2), 255, 255, 255, 255, 0, "centre flares");
}

// 2. Without spin and lights, the disc centre shows the checkerboard texel at u = v = 0.5
// (240, 240, 255) times the ambient factor 0.53; the flares sit away from it.
TEST(TexturedSphereEffect, UnlitCentreIsTexelTimesAmbient) {
    core::owned_pixels target(32, 32);
    render_effect("textured_sphere", unlit_sphere(0.34f), *target, 0.0);
    expect_rgba(pixel(*target, 16, 16), 127, 127, 135, 255, 1, "centre");
    expect_rgba(pixel(*target, 0, 0), 2, 2, 7, 255, 0, "corner");
}

// 3. On 20 x 10 the default radius gives R = 3.4: the disc spans offsets -3..3 around (10, 5).
TEST(TexturedSphereEffect, DiscSpansTheTruncatedRadius) {
    core::owned_pixels target(20, 10);
    render_effect("textured_sphere", effect_layer("textured_sphere"), *target, 0.0);
    const auto is_background = [&](int x, int y) {
        const std::uint8_t* p = pixel(*target, x, y);
        return p[0] == 2 && p[1] == 2 && p[2] == 7 && p[3] == 255;
    };
    EXPECT_FALSE(is_background(13, 5));
    EXPECT_TRUE(is_background(14, 5));
    EXPECT_TRUE(is_background(6, 5));
    EXPECT_FALSE(is_background(10, 8));
    EXPECT_TRUE(is_background(10, 9));
}

// 4. A stored texture replaces the checkerboard; a black texel leaves only the highlights,
// which are the lights' colours and so never blue-free white.
TEST(TexturedSphereEffect, StoredTextureIsSampled) {
    assets::resource_manager resources;
    core::owned_pixels red(1, 1);
    test::fill(*red, 100, 0, 0, 255);
    resources.store_texture("red", std::move(*red));
    framebuffer_layer layer = unlit_sphere(0.34f);
    set_parameter(layer.params, "effect_texture_id", std::string("red"));
    core::owned_pixels target(32, 32);
    render_effect("textured_sphere", layer, *target, 0.0, 0, &resources);
    expect_rgba(pixel(*target, 16, 16), 53, 0, 0, 255, 1, "red centre");
}

// 5. An infinite radius covers the whole target with the centre's shading (every offset
// divides to 0) and the flares, whose centres are not finite, draw nothing.
TEST(TexturedSphereEffect, InfiniteRadiusFillsTheTarget) {
    core::owned_pixels target(5, 3);
    render_effect("textured_sphere", unlit_sphere(std::numeric_limits<float>::infinity()), *target, 0.0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) expect_rgba(pixel(*target, x, y), 127, 127, 135, 255, 1, "filled");
    }
}

// 6. A small golden image guards the lit, spinning picture.
TEST(TexturedSphereEffect, GoldenImage) {
    core::owned_pixels target(8, 8);
    render_effect("textured_sphere", effect_layer("textured_sphere"), *target, 1.3);
    test::expect_golden(*target,
                        "020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff1c3752ffa9ffffffdef3f8ff141031ff030307ff020207ff020207ff020207ffa9ffffff1729abffffffffffffffffffeda086ff231812ff020207ff020207ff88bcd8ffadf8fffffffff6ff251c4eff1f1741ff020207ff020207ff020207ff5b5b60ff090926ffad9a94fffcccadff0f0c29ff020207ff020207ff020207ff020207ff07071eff64646aff5b5b60ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff020207ff",
                        "textured_sphere");
}

TEST(TexturedSphereEffect, SameBytesWithOneTwoAndEightThreads) {
    const framebuffer_layer layer = effect_layer("textured_sphere");
    const auto runs = test::bytes_for_thread_counts(
        256, 256, [&](core::pixel_data& target) { render_effect("textured_sphere", layer, target, 1.25); });
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

// The highlight powers are raised a run of pixels at a time: every pow kernel gives the bytes of
// the one-pixel code (std::pow per pixel, the library kernel's way), whose hash was taken before
// the runs. The sizes put discs of one to several runs, runs not a whole eight, and a disc cut by
// the target's sides; the times turn lights round so highlights peak, fade and vanish.
TEST(TexturedSphereEffect, EveryPowKernelGivesTheOnePixelBytes) {
    struct frame_case {
        int width, height;
        float radius;
        double time;
    };
    const frame_case cases[] = {
        {7, 5, 0.34f, 0.4}, {61, 37, 0.45f, 1.3}, {200, 121, 0.34f, 2.75}, {90, 60, 0.8f, 5.5}, {33, 140, 0.7f, 9.1},
    };
    const auto picture_hash = [&] {
        std::uint64_t h = 14695981039346656037ull;
        for (const frame_case& c : cases) {
            framebuffer_layer layer = effect_layer("textured_sphere");
            set_parameter(layer.params, "effect_radius", c.radius);
            set_parameter(layer.params, "effect_specular", 2.5f);
            core::owned_pixels target(c.width, c.height);
            render_effect("textured_sphere", layer, *target, c.time);
            const std::size_t n = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4u;
            for (std::size_t i = 0; i < n; ++i) {
                h ^= target->pixels[i];
                h *= 1099511628211ull;
            }
        }
        return h;
    };
    const renderer::pow_kernel before = renderer::active_pow_kernel();
    for (const renderer::pow_kernel kernel :
         {renderer::pow_kernel::library, renderer::pow_kernel::avx2, renderer::pow_kernel::avx512}) {
        if (!renderer::set_pow_kernel(kernel)) continue;
        EXPECT_EQ(picture_hash(), 0xc82c11999630b453ull) << "pow kernel " << static_cast<int>(kernel);
    }
    renderer::set_pow_kernel(before);
}

// 7. The soft spot: weight 1 of (100, 100, 100) over opaque (50, 50, 50) adds to (150, 150, 150);
// a negative radius and a centre far outside the target draw nothing.
TEST(ShadedPrimitive, SpotAddsAndStaysInsideTheTarget) {
    core::owned_pixels target(4, 4);
    test::fill(*target, 50, 50, 50, 255);
    procedural_effect_context context;
    context.target = target.get();
    context.draw_shaded_primitive(1.0f, 1.0f, 2.0f, 100.0f, 100.0f, 100.0f, 1.0f);
    expect_rgba(pixel(*target, 1, 1), 150, 150, 150, 255, 0, "centre");
    expect_rgba(pixel(*target, 3, 1), 50, 50, 50, 255, 0, "rim");
    const std::vector<std::uint8_t> before = test::bytes_of(*target);
    context.draw_shaded_primitive(1.0f, 1.0f, -0.3f, 100.0f, 100.0f, 100.0f, 1.0f);
    context.draw_shaded_primitive(-3.0e9f, 2.0f, 1.0e9f, 100.0f, 100.0f, 100.0f, 1.0f);
    context.draw_shaded_primitive(std::numeric_limits<float>::quiet_NaN(), 2.0f, 3.0f, 100.0f, 100.0f, 100.0f, 1.0f);
    EXPECT_EQ(test::bytes_of(*target), before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
