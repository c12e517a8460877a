/*
 * Checks blend_framebuffer_pixel, which blends one source pixel onto a destination by mode number,
 * opacity and pixel position. Hand-worked cases pin the edges, and a second implementation,
 * reference_blend with reference_value, is compared with it on seeded random pixels for modes 0 to
 * 27 except 1. Mode 1 picks whole pixels by position, so it is tested by counting instead. The
 * reference borrows the HSL conversions, soft_light_curve and vivid_light from the code under
 * test, so those get direct checks with known numbers near the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/effects/framebuffer_blend.h"
#include "engine/project/blend_methods.h"

namespace velmar::gamedev::engine {
namespace {

using renderer::color_u8;

// The mode is a plain int so that rows can also pass numbers outside 0 to 27.
struct blend_case {
    const char* what;
    int mode;
    color_u8 src;
    color_u8 dst;
    float opacity;
    color_u8 expected;
};

// Expected bytes are truncated, not rounded: dividing 10 by 128 gives 0.078125, times 255 is
// 19.92, stored as 19. Multiply at half opacity mixes 0.784 with 0.784 * 0.502 = 0.394, giving
// 0.589, stored as 150.
TEST(FramebufferBlend, CasesWorkedFromTheFormulas) {
    const blend_case cases[] = {
        {"source alpha 0 keeps the destination, alpha too", 0, {9, 9, 9, 0}, {1, 2, 3, 4}, 1.0f, {1, 2, 3, 4}},
        {"opacity 0 keeps the destination", 9, {9, 9, 9, 255}, {1, 2, 3, 4}, 0.0f, {1, 2, 3, 4}},
        {"negative opacity counts as 0", 4, {9, 9, 9, 255}, {1, 2, 3, 4}, -3.0f, {1, 2, 3, 4}},
        {"NaN opacity counts as 0", 4, {9, 9, 9, 255}, {1, 2, 3, 4}, NAN, {1, 2, 3, 4}},
        {"normal over transparent gives the source, opaque", 0, {10, 200, 30, 255}, {0, 0, 0, 0}, 1.0f, {10, 200, 30, 255}},
        {"coverage above 1 counts as 1", 0, {10, 200, 30, 255}, {50, 50, 50, 255}, 7.0f, {10, 200, 30, 255}},
        {"additive clips at packing", 3, {200, 200, 200, 255}, {100, 100, 100, 255}, 1.0f, {255, 255, 255, 255}},
        {"white plus anything stays white", 11, {1, 2, 3, 255}, {255, 255, 255, 255}, 1.0f, {255, 255, 255, 255}},
        // k = 0.5, d = 0.2, s = 0.502: 0.1 - 0.151 < 0 packs to 0 (clip after the mix).
        {"subtract clips after the mix", 22, {128, 128, 128, 255}, {51, 51, 51, 255}, 0.5f, {0, 0, 0, 255}},
        {"linear burn below zero", 6, {10, 10, 10, 255}, {20, 20, 20, 255}, 1.0f, {0, 0, 0, 255}},
        {"linear light below zero", 17, {0, 0, 0, 255}, {100, 100, 100, 255}, 1.0f, {0, 0, 0, 255}},
        {"color burn of a zero source channel", 5, {0, 255, 128, 255}, {200, 200, 200, 255}, 1.0f, {0, 200, 145, 255}},
        {"color dodge of a full source channel", 10, {255, 0, 128, 255}, {10, 10, 100, 255}, 1.0f, {255, 10, 200, 255}},
        {"divide by a zero source channel", 23, {0, 255, 128, 255}, {10, 10, 10, 255}, 1.0f, {255, 10, 19, 255}},
        {"multiply at half opacity", 4, {128, 255, 0, 255}, {200, 200, 200, 255}, 0.5f, {150, 200, 100, 255}},
        {"screen", 9, {128, 0, 255, 255}, {128, 128, 128, 255}, 1.0f, {191, 128, 255, 255}},
        {"overlay below and above half", 13, {100, 100, 100, 255}, {64, 200, 128, 255}, 1.0f, {50, 188, 100, 255}},
        {"darker color takes the darker whole colour", 7, {10, 20, 30, 255}, {200, 0, 0, 255}, 1.0f, {10, 20, 30, 255}},
        {"lighter color keeps the lighter destination", 12, {10, 20, 30, 255}, {200, 90, 0, 255}, 1.0f, {200, 90, 0, 255}},
        {"difference", 20, {200, 10, 0, 255}, {50, 60, 0, 255}, 1.0f, {150, 50, 0, 255}},
        {"mode 28 blends as normal", 28, {10, 20, 30, 255}, {0, 0, 0, 255}, 1.0f, {10, 20, 30, 255}},
        {"mode -1 blends as normal", -1, {10, 20, 30, 255}, {0, 0, 0, 255}, 1.0f, {10, 20, 30, 255}},
    };
    for (const blend_case& c : cases) {
        // The position 3, 4 is arbitrary, since no row uses mode 1.
        EXPECT_EQ(blend_framebuffer_pixel(c.mode, c.src, c.dst, c.opacity, 3, 4), c.expected) << c.what;
    }
}

// A grey source has saturation 0 and hue 0, so each mode shows which of the three HSL parts it
// takes from the source.
TEST(FramebufferBlend, GreySourceInTheHslModes) {
    const color_u8 grey{128, 128, 128, 255};
    const color_u8 dst{200, 50, 50, 255};
    // Lightness of the destination: (200 + 50) / 2 / 255 = 0.4902, 125 after packing.
    const color_u8 sat = blend_framebuffer_pixel(25, grey, dst, 1.0f, 0, 0);
    const color_u8 col = blend_framebuffer_pixel(26, grey, dst, 1.0f, 0, 0);
    EXPECT_EQ(sat, (color_u8{125, 125, 125, 255}));
    // Mode 26 also takes the source's hue, but at saturation 0 the hue has no effect, so the
    // result equals mode 25.
    EXPECT_EQ(col, sat);
    // Hue 0 (red) with the destination's saturation and lightness: the destination
    // again, but for green, which the float round trip leaves one below.
    EXPECT_EQ(blend_framebuffer_pixel(24, grey, dst, 1.0f, 0, 0), (color_u8{200, 49, 50, 255}));
    // Luminosity of the grey source over the destination's red hue.
    const color_u8 lum = blend_framebuffer_pixel(27, grey, dst, 1.0f, 0, 0);
    // The destination's red hue leaves red on top and puts green and blue on the same lower level;
    // exact values are not pinned.
    EXPECT_GT(lum.r, lum.g);
    EXPECT_EQ(lum.g, lum.b);
}

TEST(FramebufferBlend, DissolveIsAFixedPatternOfCoverage) {
    int replaced = 0;
    const color_u8 src{255, 0, 0, 255};
    // Alpha 77 shows that a pixel that is not replaced keeps its destination alpha rather than
    // becoming opaque.
    const color_u8 dst{0, 0, 255, 77};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const color_u8 half = blend_framebuffer_pixel(1, src, dst, 0.5f, x, y);
            ASSERT_TRUE(half == src || half == dst);
            EXPECT_EQ(blend_framebuffer_pixel(1, src, dst, 0.5f, x, y), half) << "same pixel, same answer";
            if (half == src) ++replaced;
            // At full coverage the pattern has no say: each position must take the source.
            EXPECT_EQ(blend_framebuffer_pixel(1, src, dst, 1.0f, x, y), src);
        }
    }
    // Half of 64 * 64 = 4096 is 2048. The pattern depends only on position, so the count is the
    // same on each run and the tolerance allows for uneven spread, not for chance.
    EXPECT_NEAR(replaced, 2048, 200);
}

// The per-channel value v straight from the mode table, for the reference blend.
float reference_value(int mode, float s, float d) {
    // Values may leave 0..1 here (3, 6, 17, 22 and 23, for instance); reference_blend clamps only
    // after mixing.
    switch (mode) {
        case 0: return s;
        case 2: return std::min(s, d);
        case 3: case 11: return d + s;
        case 4: return d * s;
        // A zero source channel returns 0 before the division; otherwise s = 0.502 and d = 0.784
        // give 1 - 0.216 / 0.502 = 0.570.
        case 5: return s <= 0.0f ? 0.0f : 1.0f - std::min((1.0f - d) / s, 1.0f);
        case 6: return d + s - 1.0f;
        case 8: return std::max(s, d);
        case 9: return 1.0f - (1.0f - d) * (1.0f - s);
        case 10: return (s >= 1.0f || std::fabs(1.0f - s) <= 1e-6f) ? 1.0f : std::min(d / (1.0f - s), 1.0f);
        // Modes 13 and 15 share one formula: 13 chooses its half by the destination, 15 by the
        // source.
        case 13: return d <= 0.5f ? 2.0f * d * s : 1.0f - 2.0f * (1.0f - d) * (1.0f - s);
        case 14: return soft_light_curve(d, s);
        case 15: return s <= 0.5f ? 2.0f * s * d : 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
        case 16: return vivid_light(d, s);
        case 17: return 2.0f * s + d - 1.0f;
        case 18: return s <= 0.5f ? std::min(2.0f * s, d) : std::max(2.0f * (s - 0.5f), d);
        case 19: return vivid_light(d, s) < 0.5f ? 0.0f : 1.0f;
        case 20: return std::fabs(d - s);
        case 21: return d + s - 2.0f * d * s;
        case 22: return d - s;
        // A source channel near zero gives 1 even when the destination is 0 as well.
        case 23: return std::fabs(s) <= 1e-6f ? 1.0f : d / s;
    }
    return NAN;
}

color_u8 reference_blend(int mode, color_u8 src, color_u8 dst, float opacity) {
    const float k = std::clamp(src.a / 255.0f * opacity, 0.0f, 1.0f);
    // Without coverage the destination comes back whole, its alpha included; past this point the
    // result has alpha 255.
    if (k <= 0.0f) return dst;
    const float s[3] = {src.r / 255.0f, src.g / 255.0f, src.b / 255.0f};
    const float d[3] = {dst.r / 255.0f, dst.g / 255.0f, dst.b / 255.0f};
    float v[3];
    if (mode == 7 || mode == 12) {
        const float ls = 0.7152f * s[1] + 0.2126f * s[0] + 0.0722f * s[2];
        const float ld = 0.7152f * d[1] + 0.2126f * d[0] + 0.0722f * d[2];
        // Both comparisons are strict, so equal luminance keeps the destination in either mode.
        // For source (10, 20, 30) over (200, 0, 0) the weighted sums are 18.6 and 42.5, so mode 7
        // takes the source.
        const bool source = mode == 7 ? ld > ls : ls > ld;
        for (int c = 0; c < 3; ++c) v[c] = source ? s[c] : d[c];
    } else if (mode >= 24) {
        const hsl_color hs = rgb_to_hsl(s[0], s[1], s[2]);
        const hsl_color hd = rgb_to_hsl(d[0], d[1], d[2]);
        // Indexed by mode - 24, so the order of these four is the mode order, and a mode above 27
        // would read past the end.
        const hsl_color pick[4] = {{hs.h, hd.s, hd.l}, {hd.h, hs.s, hd.l}, {hs.h, hs.s, hd.l}, {hd.h, hd.s, hs.l}};
        const hsl_color& h = pick[mode - 24];
        const rgb_color rgb = hsl_to_rgb(h.h, h.s, h.l);
        v[0] = rgb.r;
        v[1] = rgb.g;
        v[2] = rgb.b;
    } else {
        for (int c = 0; c < 3; ++c) v[c] = reference_value(mode, s[c], d[c]);
    }
    std::uint8_t out[3];
    for (int c = 0; c < 3; ++c) {
        // Clamping after the mix matters: additive with d = s = 0.8 at k = 0.5 gives 0.4 + 0.8 =
        // 1.2 and so 255, while clamping the value 1.6 first would give 0.9.
        const float mixed = (1.0f - k) * d[c] + k * v[c];
        out[c] = static_cast<std::uint8_t>(std::clamp(std::clamp(mixed, 0.0f, 1.0f) * 255.0f, 0.0f, 255.0f));
    }
    return {out[0], out[1], out[2], 255};
}

TEST(FramebufferBlend, EveryModeMatchesThePlainFormulaOnSeededPixels) {
    std::uint32_t state = 99;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte, the best mixed part of the state.
        return static_cast<std::uint8_t>(state >> 24);
    };
    for (int mode = 0; mode < 28; ++mode) {
        if (mode == 1) continue;  // dissolve has its own test
        for (int i = 0; i < 3000; ++i) {
            // Braced initialisers run left to right, so the draws fill r, g, b, a in a fixed order
            // and a reported case number can be reproduced.
            color_u8 src{next(), next(), next(), next()};
            color_u8 dst{next(), next(), next(), next()};
            // Edge values show up often: 0, 128 and 255 channels.
            if (i % 7 == 0) src.r = 0;
            if (i % 11 == 0) src.g = 255;
            if (i % 13 == 0) dst.b = 128;
            if (i % 5 == 0) src.a = 255;
            // Runs from 0 to 255 / 200 = 1.275, so both zero coverage and the cap at 1 occur.
            const float opacity = static_cast<float>(next()) / 200.0f;
            ASSERT_EQ(blend_framebuffer_pixel(mode, src, dst, opacity, i, mode), reference_blend(mode, src, dst, opacity))
                << "mode " << mode << " case " << i;
        }
    }
}

TEST(FramebufferBlend, AdditiveAndLinearDodgeAgree) {
    for (int s = 0; s < 256; s += 5) {
        for (int d = 0; d < 256; d += 7) {
            // Only red sweeps; blue stays at 250 over 9, which sums past 255 and exercises the
            // clamp in both modes.
            const color_u8 src{static_cast<std::uint8_t>(s), 3, 250, 200};
            const color_u8 dst{static_cast<std::uint8_t>(d), 100, 9, 255};
            EXPECT_EQ(blend_framebuffer_pixel(3, src, dst, 0.8f, 0, 0), blend_framebuffer_pixel(11, src, dst, 0.8f, 0, 0));
        }
    }
}

TEST(FramebufferBlend, ChannelFunctions) {
    // Packing clamps to 0..1, turns NaN into 0 and sets alpha to 255.
    EXPECT_EQ(blend_rgb_to_color(-0.5f, 2.0f, NAN), (color_u8{0, 255, 0, 255}));
    EXPECT_FLOAT_EQ(hue_to_rgb(0.0f, 1.0f, -0.9f), 0.6f);  // t wraps to 0.1
    const hsl_color red = rgb_to_hsl(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(red.h, 0.0f);
    EXPECT_FLOAT_EQ(red.s, 1.0f);
    EXPECT_FLOAT_EQ(red.l, 0.5f);
    const hsl_color blue = rgb_to_hsl(0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(blue.h, 4.0f / 6.0f);
    const rgb_color back = hsl_to_rgb(blue.h, blue.s, blue.l);
    // The way back goes through float hue arithmetic, so it is compared with a tolerance.
    EXPECT_NEAR(back.b, 1.0f, 1e-6f);
    EXPECT_NEAR(back.r, 0.0f, 1e-6f);
    // ((16 * 0.25 - 12) * 0.25 + 4) * 0.25 = 0.5, then 0.25 + (2 * 0.75 - 1) * (0.5 - 0.25) =
    // 0.375.
    EXPECT_FLOAT_EQ(soft_light_curve(0.25f, 0.75f), 0.375f);  // D = 0.5 from the cubic
    EXPECT_FLOAT_EQ(soft_light_curve(0.64f, 1.0f), 0.8f);    // D = sqrt(d)
    // The ends of the source range would divide by zero in the burn and dodge halves; they must
    // give 0 and 1.
    EXPECT_FLOAT_EQ(vivid_light(0.5f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(vivid_light(0.5f, 1.0f), 1.0f);
}

TEST(FramebufferBlend, RecordsAndArithmeticShareTheModeNumbers) {
    const auto& methods = framebuffer_blend_methods();
    ASSERT_EQ(methods.size(), 28u);
    EXPECT_EQ(find_framebuffer_blend_method(methods, 27)->id(), "luminosity");
    // A number past the last mode finds the record of mode 0, matching the blend's own fallback to
    // normal.
    EXPECT_EQ(find_framebuffer_blend_method(methods, 28)->mode(), 0);
    EXPECT_EQ(sanitize_blend_mode(find_framebuffer_blend_method(methods, -1)->mode()), sanitize_blend_mode(-1));
}

}  // namespace
}  // namespace velmar::gamedev::engine
