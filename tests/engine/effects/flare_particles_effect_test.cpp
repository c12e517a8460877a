#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "effect_render_util.h"
#include "engine/effects/flare_spot.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::effect_layer;
using test::pixel;
using test::render_effect;

void expect_rgba(const std::uint8_t* p, int r, int g, int b, int a, const std::string& what) {
    EXPECT_EQ(p[0], r) << what;
    EXPECT_EQ(p[1], g) << what;
    EXPECT_EQ(p[2], b) << what;
    EXPECT_EQ(p[3], a) << what;
}

// One particle, no wobble, no travel to speak of, moving along +x; the
// emitter and time are chosen per test.
framebuffer_layer single_flare(float emitter_x, float emitter_y) {
    framebuffer_layer layer = effect_layer("flare_particles");
    set_parameter(layer.params, "effect_rows", 1);
    set_parameter(layer.params, "effect_columns", 1);
    set_parameter(layer.params, "effect_speed", 0.0f);
    set_parameter(layer.params, "effect_direction_x", 1.0f);
    set_parameter(layer.params, "effect_direction_y", 0.0f);
    set_parameter(layer.params, "effect_motion_distortion", 0.0f);
    set_parameter(layer.params, "effect_size_start", 1.0f);
    set_parameter(layer.params, "effect_size_end", 1.0f);
    set_parameter(layer.params, "effect_radius", 4.0f);
    set_parameter(layer.params, "effect_emitter_x", emitter_x);
    set_parameter(layer.params, "effect_emitter_y", emitter_y);
    return layer;
}

std::set<std::pair<int, int>> touched(core::pixel_data& image) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (pixel(image, x, y)[3] != 0) out.insert({x, y});
        }
    }
    return out;
}

// 1. The inline spot gives the context's shaded primitive byte for byte: inside,
// across edges, below one pixel, saturating, above full opacity, far off and not finite.
TEST(FlareParticlesEffect, InlineSpotMatchesTheSharedPrimitive) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float spots[][7] = {
        {4.0f, 3.0f, 3.0f, 200.0f, 90.0f, 30.0f, 0.8f},   {0.2f, 6.7f, 2.5f, 400.0f, 20.0f, 255.0f, 1.0f},
        {8.9f, -1.2f, 3.3f, 10.0f, 300.0f, 60.0f, 2.0f},  {3.4f, 2.6f, 0.6f, 255.0f, 255.0f, 255.0f, 1.0f},
        {4.0f, 3.0f, 0.0f, 90.0f, 90.0f, 90.0f, 1.0f},     {5.0f, 4.0f, 1e30f, 12.0f, 34.0f, 56.0f, 0.3f},
        {-1e30f, 3.0f, 2.0f, 50.0f, 50.0f, 50.0f, 1.0f},   {nan, 3.0f, 2.0f, 50.0f, 50.0f, 50.0f, 1.0f},
        {4.0f, inf, 2.0f, 50.0f, 50.0f, 50.0f, 1.0f},      {4.0f, 3.0f, nan, 50.0f, 50.0f, 50.0f, 1.0f},
        {4.0f, 3.0f, 2.0f, nan, 50.0f, 50.0f, 1.0f},       {4.0f, 3.0f, 2.0f, 50.0f, 50.0f, 50.0f, nan},
        {4.0f, 3.0f, 2.0f, 50.0f, 50.0f, 50.0f, -1.0f},    {2.5f, 2.5f, 9.0f, -40.0f, 500.0f, 80.0f, 0.5f},
    };
    for (std::uint32_t seed : {1u, 5u}) {
        core::owned_pixels shared(9, 7);
        core::owned_pixels own(9, 7);
        test::fill_pattern(*shared, seed);
        test::fill_pattern(*own, seed);
        procedural_effect_context context;
        context.target = shared.get();
        for (const auto& s : spots) {
            context.draw_shaded_primitive(s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
            draw_flare_spot(own.get(), s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
            ASSERT_EQ(test::bytes_of(*own), test::bytes_of(*shared))
                << "spot at " << s[0] << "," << s[1] << " radius " << s[2] << " seed " << seed;
        }
    }
}

// 2. A mid-life particle (lifetime falls back to 1; t = 0.5 gives age 0.5, fade 1)
// at (4, 4): b = 2, bright = sin(2) * 0.35 + 0.65 = 0.96825, gain = 1.37619, size
// 3.873. Colour 100 becomes 137.6; the centre blends at weight 1, the next pixel at
// (1 - 0.2582) * (1 - 0.0667) = 0.6923: alone on clear black it keeps the colour
// and takes alpha 0.6923 * 255.
TEST(FlareParticlesEffect, MidLifeSpotOnClearTarget) {
    core::owned_pixels target(8, 8);
    framebuffer_layer layer = single_flare(0.4375f, 0.5f);  // 0.5 travelled + 3.5 = x 4
    for (const char* key : {"effect_color_r", "effect_color_g", "effect_color_b"}) set_parameter(layer.params, key, 100.0f);
    render_effect("flare_particles", layer, *target, 0.5);
    expect_rgba(pixel(*target, 4, 4), 137, 137, 137, 255, "centre");
    expect_rgba(pixel(*target, 5, 4), 137, 137, 137, 176, "one right");
    expect_rgba(pixel(*target, 4, 3), 137, 137, 137, 176, "one up");
    expect_rgba(pixel(*target, 0, 0), 0, 0, 0, 0, "outside the spot");
}

// 3. On an opaque target the glow adds: (20, 40, 60) + weight * (351, 137.6, 0),
// red saturating at 255 (colour 255 times the gain 1.376 is not clamped before).
TEST(FlareParticlesEffect, GlowAddsOntoOpaqueTargetAndSaturates) {
    core::owned_pixels target(8, 8);
    test::fill(*target, 20, 40, 60, 255);
    framebuffer_layer layer = single_flare(0.4375f, 0.5f);
    set_parameter(layer.params, "effect_color_r", 255.0f);
    set_parameter(layer.params, "effect_color_g", 100.0f);
    set_parameter(layer.params, "effect_color_b", 0.0f);
    render_effect("flare_particles", layer, *target, 0.5);
    expect_rgba(pixel(*target, 4, 4), 255, 177, 60, 255, "centre");
    expect_rgba(pixel(*target, 5, 4), 255, 135, 60, 255, "one right");
    expect_rgba(pixel(*target, 0, 0), 20, 40, 60, 255, "outside the spot");
}

// 4. Lifetime: without the key it is 1 (not the inspector's 2), so at t = 1 the only
// particle restarts at age 0 and draws nothing; written as 2 it is in mid-life. A
// lifetime of 0 or less is 0.1: at t = 0.05 mid-life again.
TEST(FlareParticlesEffect, LifetimeFallbackAndFloor) {
    const struct {
        const char* what;
        float lifetime;  // NaN: key absent
        double time;
        bool visible;
    } cases[] = {
        {"absent, t 1", std::numeric_limits<float>::quiet_NaN(), 1.0, false},
        {"absent, t 0.5", std::numeric_limits<float>::quiet_NaN(), 0.5, true},
        {"2, t 1", 2.0f, 1.0, true},
        {"2, t 2", 2.0f, 2.0, false},
        {"0, t 0.05", 0.0f, 0.05, true},
        {"-3, t 0.05", -3.0f, 0.05, true},
        {"-3, t 0.5 (five restarts)", -3.0f, 0.5, false},
    };
    for (const auto& c : cases) {
        core::owned_pixels target(8, 8);
        framebuffer_layer layer = single_flare(0.4375f, 0.5f);
        if (c.lifetime == c.lifetime) set_parameter(layer.params, "effect_lifetime", c.lifetime);
        render_effect("flare_particles", layer, *target, c.time);
        EXPECT_EQ(pixel(*target, 4, 4)[3] > 50, c.visible) << c.what;
    }
}

// 5. Three lanes of four particles, radius 1 (one pixel each): columns 4 still space the
// lanes by extent / 8 = 4 pixels, so lane offsets are -3, 0, 3 around y 16; ages 0,
// 0.25, 0.5, 0.75 put the particles at x 8 (invisible), 12, 16, 20. Time -1 gives the
// same ages (frac stays in 0..1 for negative times).
TEST(FlareParticlesEffect, LanesAndColumnsSpacing) {
    const std::set<std::pair<int, int>> expected = {{12, 13}, {16, 13}, {20, 13}, {12, 16}, {16, 16},
                                                    {20, 16}, {12, 19}, {16, 19}, {20, 19}};
    for (double time : {0.0, -1.0, 3.0}) {
        core::owned_pixels target(32, 32);
        framebuffer_layer layer = single_flare(0.25f, 0.5f);
        set_parameter(layer.params, "effect_rows", 3);
        set_parameter(layer.params, "effect_columns", 4);
        set_parameter(layer.params, "effect_speed", 0.5f);  // travel 0.5 * 32 = 16
        set_parameter(layer.params, "effect_radius", 1.0f);
        render_effect("flare_particles", layer, *target, time);
        EXPECT_EQ(touched(*target), expected) << "time " << time;
    }
}

// 6. Direction (0, 0) streams left like (-1, 0); only the direction of the vector counts.
TEST(FlareParticlesEffect, ZeroDirectionStreamsLeft) {
    core::owned_pixels reference(8, 8);
    framebuffer_layer layer = single_flare(0.625f, 0.5f);  // 5 - 1 travelled = x 4
    set_parameter(layer.params, "effect_speed", 0.25f);    // travel 2, dist 1 at age 0.5
    set_parameter(layer.params, "effect_direction_x", -1.0f);
    render_effect("flare_particles", layer, *reference, 0.5);
    EXPECT_EQ(pixel(*reference, 4, 4)[3], 255);
    for (const auto& d : {std::pair{0.0f, 0.0f}, std::pair{-5.0f, 0.0f}, std::pair{0.00001f, 0.00005f}}) {
        core::owned_pixels target(8, 8);
        set_parameter(layer.params, "effect_direction_x", d.first);
        set_parameter(layer.params, "effect_direction_y", d.second);
        render_effect("flare_particles", layer, *target, 0.5);
        EXPECT_EQ(test::bytes_of(*target), test::bytes_of(*reference)) << d.first << "," << d.second;
    }
}

// 7. Golden: the default field (emitter beyond the top-right corner, streaming down-left)
// on 16 x 12 at t = 1.3 with three rows of twelve and radius 3.
TEST(FlareParticlesEffect, GoldenDefaultField) {
    core::owned_pixels target(16, 12);
    test::fill(*target, 10, 10, 30, 255);
    framebuffer_layer layer = effect_layer("flare_particles");
    set_parameter(layer.params, "effect_rows", 3);
    set_parameter(layer.params, "effect_columns", 12);
    set_parameter(layer.params, "effect_radius", 3.0f);
    set_parameter(layer.params, "effect_motion_distortion", 1.5f);
    render_effect("flare_particles", layer, *target, 1.3);
    test::expect_golden(*target,
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0e162fff3881c7ff65f9ffffbdffffff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0b0e23ff224c7dff74ffffff79ffffffc0ffffff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff132342ff1e416cff56d1ffff79ffffffa0ffffffb3ffffff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff101b36ff2a639eff61f2ffff70ffffff8cffffffa5ffffff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0b20ff0f1a34ff2b65a1ff62f7ffff98ffffffb4ffffffbfffffff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0c21ff0d152fff245386ff51c5ffff67ffffff7bffffff7affffff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0b20ff0c122aff152b4cff2b639eff3c8fdcff44a3f9ff3378baff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0b0d22ff0e1732ff182f54ff1f4470ff224978ff1b3861ff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0b20ff0d142dff11203dff142443ff121e3bff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0b0c21ff0b0e24ff0b0c22ff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff"
        "0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff0a0a1eff",
                        "flare field");
}

// 8. Zero-sized and missing targets draw nothing and do not fail.
TEST(FlareParticlesEffect, EmptyTargetsAreIgnored) {
    core::pixel_data empty;
    render_effect("flare_particles", effect_layer("flare_particles"), empty, 0.5);
    core::owned_pixels target(4, 4);
    core::pixel_data zero_width = *target;
    zero_width.width = 0;
    render_effect("flare_particles", effect_layer("flare_particles"), zero_width, 0.5);
    EXPECT_EQ(touched(*target).size(), 0u);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
