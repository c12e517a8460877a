/*
 * Checks the rules for putting one coloured pixel onto another: an integer rule that rounds, a
 * coverage rule in floats that truncates, and an additive float rule. Each test fills a small
 * image, blends into it and compares whole pixels, alpha included. The expected bytes differ
 * between the rules by as little as one, so they are not interchangeable.
 */
#include "core/pixel_blend.h"

#include <cmath>

#include <gtest/gtest.h>

#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

using testing::filled_image;
using testing::pixel;
using testing::rgba;

struct blend_case {
    const char* name;
    rgba destination;
    rgba source;  // r, g, b, alpha
    rgba expected;
};

class IntegerBlend : public ::testing::TestWithParam<blend_case> {};

TEST_P(IntegerBlend, RoundsToNearest) {
    const blend_case& c = GetParam();
    auto img = filled_image(2, 2, c.destination);
    blend_pixel(img.get(), 1, 1, c.source[0], c.source[1], c.source[2], c.source[3]);
    EXPECT_EQ(pixel(*img, 1, 1), c.expected);
    // A neighbour must keep its value, which catches a write at the wrong offset.
    EXPECT_EQ(pixel(*img, 0, 0), c.destination);
}

// Worked for quarter_over_translucent, using the rule written out below with destination alpha 100
// in place of 255: output alpha is (100 * 191 + 127) / 255 + 64 = 139, the source weight is (64 *
// 255 + 69) / 139 = 117, and red is (10 * 138 + 200 * 117 + 127) / 255 = 97.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerBlend,
    ::testing::Values(blend_case{"half_black_over_white", {255, 255, 255, 255}, {0, 0, 0, 128}, {127, 127, 127, 255}},
                      blend_case{"quarter_over_translucent", {10, 20, 30, 100}, {200, 100, 50, 64}, {97, 57, 39, 139}},
                      blend_case{"alpha_zero_keeps", {10, 20, 30, 40}, {200, 100, 50, 0}, {10, 20, 30, 40}},
                      blend_case{"opaque_replaces_alpha_too", {10, 20, 30, 7}, {1, 2, 3, 255}, {1, 2, 3, 255}},
                      blend_case{"over_transparent_takes_source", {0, 0, 0, 0}, {90, 60, 30, 100}, {90, 60, 30, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// Over an opaque pixel the rule skips its division by the output alpha: every source alpha, channel and
// destination channel against the rule written out in full.
TEST(IntegerBlendOverOpaque, MatchesTheFullRuleForEveryAlphaAndChannel) {
    // With an opaque destination, oa comes to 255 - a + a = 255 and w to a itself, which is why
    // the division can be skipped. For a = 64: 191 + 64 = 255, then (64 * 255 + 127) / 255 = 64.
    const auto full = [](std::uint32_t d, std::uint32_t s, std::uint32_t a) {
        const std::uint32_t oa = (255u * (255u - a) + 127u) / 255u + a;
        const std::uint32_t w = (a * 255u + oa / 2u) / oa;
        return static_cast<std::uint8_t>((d * (255u - w) + s * w + 127u) / 255u);
    };
    // Alphas 0 and 255 are left to the cases above, which expect the pixel kept or replaced.
    for (std::uint32_t a = 1; a < 255; ++a)
        for (std::uint32_t d = 0; d < 256; ++d)
            for (std::uint32_t s = 0; s < 256; ++s) {
                // The three channels test three different pairs at once: (d, s), (255 - d, s) and
                // (d, 255 - s).
                std::uint8_t px[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(255 - d),
                                      static_cast<std::uint8_t>(d), 255};
                blend_over_integer(px, s, s, 255 - s, a);
                const rgba got{px[0], px[1], px[2], px[3]};
                const rgba want{full(d, s, a), full(255 - d, s, a), full(d, 255 - s, a), 255};
                // Over sixteen million combinations run, so a plain comparison comes first, and
                // FAIL leaves the test at the first mismatch.
                if (got != want) {
                    FAIL() << "alpha " << a << " destination " << d << " source " << s;
                }
            }
}

TEST(BlendPixel, OutsideOrMissingBufferChangesNothing) {
    auto img = filled_image(3, 3, {1, 2, 3, 4});
    // Valid coordinates run from 0 to 2, so 3 is the first one outside.
    blend_pixel(img.get(), 3, 0, 255, 255, 255, 255);
    blend_pixel(img.get(), 0, -1, 255, 255, 255, 255);
    blend_pixel_float(img.get(), -1, 0, 255, 255, 255, 1.0f);
    blend_pixel_coverage(img.get(), 0, 3, 255, 255, 255, 255, 1.0f);
    EXPECT_EQ(testing::coverage_mask(*img, {1, 2, 3, 4}), "...\n...\n...\n");
    // These calls have no pixels to compare: they only have to return.
    blend_pixel(nullptr, 0, 0, 1, 1, 1, 255);
    blend_pixel_float(nullptr, 0, 0, 1, 1, 1, 1);
    pixel_data empty;
    blend_pixel(&empty, 0, 0, 1, 1, 1, 255);
}

TEST(BlendPixelCoverage, TruncatesWithoutRounding) {
    auto img = filled_image(2, 1, {0, 0, 0, 255});
    blend_pixel_coverage(img.get(), 0, 0, 255, 255, 255, 255, 0.5f);
    EXPECT_EQ(pixel(*img, 0, 0), (rgba{127, 127, 127, 255}));

    auto white = filled_image(1, 1, {255, 255, 255, 255});
    // The exact result is 255 * 127 / 255 = 127. The expected 126 pins a float just under that
    // being cut, not rounded.
    blend_pixel_coverage(white.get(), 0, 0, 0, 0, 0, 128, 1.0f);
    EXPECT_EQ(pixel(*white, 0, 0), (rgba{126, 126, 126, 255}));  // one below the integer rule

    // Opaque at full coverage writes the colour exactly.
    auto any = filled_image(1, 1, {9, 9, 9, 3});
    blend_pixel_coverage(any.get(), 0, 0, 17, 201, 254, 255, 1.0f);
    EXPECT_EQ(pixel(*any, 0, 0), (rgba{17, 201, 254, 255}));

    // Zero coverage draws nothing.
    blend_pixel_coverage(any.get(), 0, 0, 0, 0, 0, 255, 0.0f);
    EXPECT_EQ(pixel(*any, 0, 0), (rgba{17, 201, 254, 255}));
}

TEST(BlendPixelFloat, AddsOntoOpaqueAndCopiesOntoTransparent) {
    auto opaque = filled_image(1, 1, {200, 100, 0, 255});
    // Half of 200 is added to each channel: 300 stops at 255, then 200 and 100.
    blend_pixel_float(opaque.get(), 0, 0, 200, 200, 200, 0.5f);
    EXPECT_EQ(pixel(*opaque, 0, 0), (rgba{255, 200, 100, 255}));

    auto clear = filled_image(1, 1, {0, 0, 0, 0});
    // Here the colour is copied at full strength, and the 0.5 goes into alpha alone: 127.5 is cut
    // to 127.
    blend_pixel_float(clear.get(), 0, 0, 200, 100, 50, 0.5f);
    EXPECT_EQ(pixel(*clear, 0, 0), (rgba{200, 100, 50, 127}));

    // Alpha above 1 counts as 1; zero or NaN does nothing.
    auto glow = filled_image(1, 1, {10, 10, 10, 255});
    // Unlimited, an alpha of 5 would add 100 and give 110 instead of 30.
    blend_pixel_float(glow.get(), 0, 0, 20, 20, 20, 5.0f);
    EXPECT_EQ(pixel(*glow, 0, 0), (rgba{30, 30, 30, 255}));
    blend_pixel_float(glow.get(), 0, 0, 20, 20, 20, 0.0f);
    blend_pixel_float(glow.get(), 0, 0, 20, 20, 20, std::nanf(""));
    EXPECT_EQ(pixel(*glow, 0, 0), (rgba{30, 30, 30, 255}));
}

}  // namespace
}  // namespace velmar::gamedev::core
