/*
 * Renders the twirl and tunnel effects into small targets and compares chosen pixels with values
 * worked out by hand from the formulas. Most tests build a layer, change a few parameters and pass
 * it to render_effect with a time in seconds or an extreme one; the wrap test fills in the render
 * context itself, because its layer samples a stored texture. The distance table calls the shape
 * function directly, without any rendering. The last two tests check behaviour instead of single
 * values: extreme parameters must not stop a render, and the thread count must not change a byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effect_render_util.h"
#include "engine/assets/resource_manager.h"
#include "engine/effects/procedural_effect_registry.h"
#include "engine/effects/tunnel_shape.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::pixel;

using test::effect_layer;
using test::render_effect;

TEST(TwirlEffect, OnePixelTargetSitsAtMinusHalf) {
    // cx = cy = 0.5, r = 0.7071, theta = -3/4 pi: s = 0.99349.
    core::owned_pixels target(1, 1);
    render_effect("twirl", effect_layer("twirl"), *target, 0.0);
    EXPECT_NEAR(pixel(*target, 0, 0)[0], 159, 1);
    // Green agrees with a straight fade from 100 at r = 0 to 0 at r = 1.25: 100 * (1 - 0.7071 /
    // 1.25) = 43.4, stored as 43.
    EXPECT_EQ(pixel(*target, 0, 0)[1], 43);
    EXPECT_NEAR(pixel(*target, 0, 0)[2], 239, 1);
    EXPECT_EQ(pixel(*target, 0, 0)[3], 255);
}

TEST(TwirlEffect, GreenFadesOutsideAndIntensityZeroIsBlack) {
    core::owned_pixels target(16, 16);
    render_effect("twirl", effect_layer("twirl"), *target, 0.4);
    EXPECT_EQ(pixel(*target, 0, 0)[1], 0);      // corner: r = sqrt 2 > 1.25
    EXPECT_EQ(pixel(*target, 8, 8)[1], 100);    // centre: r = 0
    framebuffer_layer dark = effect_layer("twirl");
    set_parameter(dark.params, "effect_intensity", 0);
    core::owned_pixels black(4, 3);
    render_effect("twirl", dark, *black, 1.0);
    // Pixels are four bytes with alpha last, so i * 4 is the red of pixel i and i * 4 + 3 its
    // alpha. Zero intensity has to take the colour away and still leave the pixel opaque.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(black->pixels[i * 4], 0);
        EXPECT_EQ(black->pixels[i * 4 + 3], 255);
    }
}

TEST(TunnelEffect, CentrePixelTakesTheFullFogWeight) {
    // 5 x 5 defaults: at the centre r = 0, depth = 10000, fog = 0.75, lit = 0.25 * 1.2;
    // the checkerboard at (8500, 0.5) is the light cell (240, 240, 255).
    core::owned_pixels target(5, 5);
    render_effect("effect.tunnel", effect_layer(""), *target, 0.0);
    const std::uint8_t* c = pixel(*target, 2, 2);
    // Cell colour times lit times what the fog leaves: 240 * 0.3 * 0.25 = 18 and 255 * 0.3 * 0.25
    // = 19.1. The default fog adds no colour of its own here.
    EXPECT_EQ(c[0], 18);
    EXPECT_EQ(c[1], 18);
    EXPECT_EQ(c[2], 19);
    EXPECT_EQ(c[3], 255);
}

TEST(TunnelEffect, FogColourIsClampedAndFillsTheCentre) {
    framebuffer_layer layer = effect_layer("effect.tunnel");
    // Full strength at a depth far past the fog's end gives fog weight 1, so nothing of the
    // checkerboard is left and the pixel is the fog colour alone. That lets the clamp be read
    // directly from red.
    set_parameter(layer.params, "effect_fog_strength", 1.0f);
    set_parameter(layer.params, "effect_fog_r", 400.0f);  // clamped to 255
    set_parameter(layer.params, "effect_fog_g", 100.0f);
    set_parameter(layer.params, "effect_fog_b", 0);
    core::owned_pixels target(5, 5);
    render_effect("effect.tunnel", layer, *target, 0.0);
    EXPECT_EQ(pixel(*target, 2, 2)[0], 255);
    EXPECT_EQ(pixel(*target, 2, 2)[1], 100);
    EXPECT_EQ(pixel(*target, 2, 2)[2], 0);
}

// Pixel (4, 2) of a 5 x 5 target at t = 0: r = 0.8, theta = 0, both default shapes give
// 0.8, depth 1.2498, lit 0.7475, fog 0.0461 (near 0.85, span 2.65).
TEST(TunnelEffect, FlashAmountShrinksTheFogDistances) {
    core::owned_pixels plain(5, 5);
    render_effect("effect.tunnel", effect_layer("effect.tunnel"), *plain, 0.0);
    EXPECT_NEAR(pixel(*plain, 4, 2)[0], 171, 1);  // checker light cell 240 x lit x (1 - fog)
    framebuffer_layer flash = effect_layer("effect.tunnel");
    set_parameter(flash.params, "effect_fog_flash_amount", 1.0f);  // Hz 0: flash stays 1, distances x 0.28
    core::owned_pixels shrunk(5, 5);
    render_effect("effect.tunnel", flash, *shrunk, 0.0);
    // The fog's near 0.85 and end 3.5 become 0.238 and 0.98, and the depth 1.2498 lies beyond
    // both. 240 * 0.7475 * 0.25 = 44.85 is stored as 44, so the fraction is dropped, not rounded.
    EXPECT_EQ(pixel(*shrunk, 4, 2)[0], 44);  // past the shrunken fog end: full fog weight 0.75
}

TEST(TunnelEffect, MirroredWrapDoublesTheAngularCoordinate) {
    assets::resource_manager resources;
    // One column wide, so u cannot change the texel, and red alone tells which row v picked: 0,
    // 60, 120 or 180.
    core::owned_pixels rows(1, 4);
    for (int y = 0; y < 4; ++y) {
        std::uint8_t* p = pixel(*rows, 0, y);
        p[0] = static_cast<std::uint8_t>(y * 60);
        p[3] = 255;
    }
    resources.store_texture("rows", std::move(*rows));
    const procedural_effect_definition* d = find_procedural_effect(procedural_effect_registry(), "effect.tunnel");
    for (int wrap : {1, 2}) {
        framebuffer_layer layer = effect_layer("effect.tunnel");
        layer.source_asset_id = "rows";
        set_parameter(layer.params, "effect_texture_wrap_mode", wrap);
        core::owned_pixels target(5, 5);
        procedural_effect_context context;
        context.target = target.get();
        context.layer = &layer;
        context.resources = &resources;
        // The picked row is lit and fogged like the plain pixel of the flash test: 120 * 0.7475 *
        // 0.9539 = 85.6 and 180 * 0.7475 * 0.9539 = 128.4.
        d->renderer->render(context);
        // v = 0.5: row 2 (120) with repeat; doubled to 1.0, the last row (180) mirrored.
        EXPECT_NEAR(pixel(*target, 4, 2)[0], wrap == 1 ? 85 : 128, 1) << wrap;
    }
}

// The expected values spell out each formula for strength 2. Selectors 0, 9 and -1 give r back
// unchanged, while shape 4 gives 1.5 + 0.25 = 1.75.
TEST(TunnelShapes, DistanceTable) {
    const float r = 0.5f;
    const float theta = 0.3f;
    const float t = 1.25f;
    struct shape_case {
        int shape;
        float expected;
    };
    const shape_case cases[] = {
        {0, 0.5f},
        {9, 0.5f},
        {-1, 0.5f},
        {4, 3.0f * 0.5f + 0.1f * 1.25f * 2.0f},
        {2, 0.5f * (1.0f + std::cos(7.0f * 0.3f + 1.25f) * 0.25f * 2.0f)},
        {6, 0.5f * (1.0f + std::sin(15.0f * 0.5f - 3.0f * 1.25f) * 0.1f * 2.0f)},
    };
    for (const shape_case& c : cases) EXPECT_FLOAT_EQ(tunnel_shape_distance(r, theta, t, c.shape, 2.0f), c.expected) << c.shape;
    // Shapes 1 and 7 never divide by less than 0.15.
    EXPECT_FLOAT_EQ(tunnel_shape_distance(0.3f, 0.31415927f, 0.0f, 1, -40.0f), 2.0f);
    // In both calls the strength of -40 takes the divisor below that floor, so the result is 0.3 /
    // 0.15 = 2.
    EXPECT_FLOAT_EQ(tunnel_shape_distance(0.3f, 0.0f, 0.0f, 7, -40.0f), 2.0f);
}

// 2.5 has to select shape 3, where rounding half to even would select 2, and -0.4 has to select 0.
// Comparing whole images also shows that a float and an int parameter act alike.
TEST(TunnelEffect, ShapeSelectorRoundsHalfAwayFromZero) {
    framebuffer_layer as_float = effect_layer("effect.tunnel");
    set_parameter(as_float.params, "effect_shape_a", 2.5f);
    set_parameter(as_float.params, "effect_shape_b", -0.4f);
    framebuffer_layer as_int = effect_layer("effect.tunnel");
    set_parameter(as_int.params, "effect_shape_a", 3);
    set_parameter(as_int.params, "effect_shape_b", 0);
    core::owned_pixels a(12, 9);
    core::owned_pixels b(12, 9);
    render_effect("effect.tunnel", as_float, *a, 0.7);
    render_effect("effect.tunnel", as_int, *b, 0.7);
    EXPECT_EQ(test::bytes_of(*a), test::bytes_of(*b));
}

TEST(TunnelEffect, HostileParametersStayDefined) {
    // 3e38 is close to the largest float, so a small multiplication already overflows it. -0.0001
    // is the value that cancels the 0.0001 added to the distance before the tunnel divides by it.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3e38f, -3e38f, -0.0001f};
    const char* keys[] = {"effect_morph_speed", "effect_move_speed", "effect_rotate_speed", "effect_zoom",
                          "effect_camera_x", "effect_camera_y", "effect_camera_depth", "effect_fade",
                          "effect_strength", "effect_fog_start", "effect_fog_end", "effect_fog_strength",
                          "effect_fog_flash_hz", "effect_fog_flash_amount", "effect_fog_alpha", "effect_fog_r",
                          "effect_center_x", "effect_shape_a"};
    core::owned_pixels target(7, 5);
    // One tunnel key changes at a time, 18 keys by 6 values, so a failure points at one parameter.
    // The times matter too: 1e300 is finite as a double but beyond the range of a float.
    for (const char* key : keys) {
        for (float v : values) {
            framebuffer_layer layer = effect_layer("effect.tunnel");
            set_parameter(layer.params, key, v);
            render_effect("effect.tunnel", layer, *target, 1.0);
            render_effect("effect.tunnel", layer, *target, std::numeric_limits<double>::infinity());
            framebuffer_layer twirl = effect_layer("twirl");
            set_parameter(twirl.params, "effect_frequency", v);
            set_parameter(twirl.params, "effect_intensity", v);
            render_effect("twirl", twirl, *target, 1e300);
        }
    }
    // Camera depth -0.0001 divides by zero at the centre of an odd target.
    framebuffer_layer layer = effect_layer("effect.tunnel");
    set_parameter(layer.params, "effect_camera_depth", -0.0001f);
    render_effect("effect.tunnel", layer, *target, 0.0);
    // No pixel is compared in this test; getting this far without a crash is the pass condition.
    SUCCEED();
}

TEST(TunnelEffects, SameBytesWithOneTwoAndEightThreads) {
    for (const char* id : {"twirl", "effect.tunnel"}) {
        const framebuffer_layer layer = effect_layer(id);
        // The layer and the time are fixed, so the thread count is the only thing that differs
        // between the runs. The first run is the reference for the other two.
        const auto runs = test::bytes_for_thread_counts(
            256, 256, [&](core::pixel_data& target) { render_effect(id, layer, target, 2.5); });
        EXPECT_EQ(runs[0], runs[1]) << id;
        EXPECT_EQ(runs[0], runs[2]) << id;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
