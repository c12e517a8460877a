/*
 * Pins down the numeric behaviour of the colour, pixel-writing, sample-warping and noise helpers
 * declared in generator_helpers.h. The colour and warp cases compare results with values that can
 * be worked out by hand, while the noise cases mix recorded constants with relations between the
 * functions. The noise tests build on one another: lattice values, then smoothed noise, then the
 * interpolated blend, then the tileable variants. The tests share no state, so they can run in any
 * order.
 */
#include "engine/assets/generator_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmar::gamedev::engine::assets {
namespace {

// EXPECT_FLOAT_EQ tolerates 4 ULPs of rounding. A failure is reported at these lines, not at the
// caller's, so use the printed values to find the case.
void expect_color(float_color c, float r, float g, float b) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
}

TEST(GeneratorColour, HsvToRgb) {
    expect_color(hsv_to_rgb(0, 1, 1), 1, 0, 0);
    expect_color(hsv_to_rgb(1.0f / 3.0f, 1, 1), 0, 1, 0);
    expect_color(hsv_to_rgb(0.5f, 0, 0.8f), 0.8f, 0.8f, 0.8f);
    // A mid-sector hue: 0.61 * 6 = 3.66, so blue holds the value 0.78, red is 0.78 * (1 - 0.9) =
    // 0.078 and green is 0.78 * (1 - 0.9 * 0.66) = 0.31668.
    expect_color(hsv_to_rgb(0.61f, 0.9f, 0.78f), 0.078000009f, 0.31667995f, 0.78f);
    // The hue wraps; saturation and value clamp.
    for (float hue : {1.0f, -1.0f}) {
        const float_color c = hsv_to_rgb(hue, 1, 1);
        expect_color(c, 1, 0, 0);
    }
    const float_color wrapped = hsv_to_rgb(1.25f, 0.5f, 0.5f);
    const float_color plain = hsv_to_rgb(0.25f, 0.5f, 0.5f);
    expect_color(wrapped, plain.r, plain.g, plain.b);
    expect_color(hsv_to_rgb(0.3f, 2.0f, 1.0f), hsv_to_rgb(0.3f, 1.0f, 1.0f).r, hsv_to_rgb(0.3f, 1.0f, 1.0f).g,
                 hsv_to_rgb(0.3f, 1.0f, 1.0f).b);
    expect_color(hsv_to_rgb(0.3f, 1.0f, -0.5f), 0, 0, 0);
}

TEST(GeneratorColour, WritePixelTruncatesClampsAndSkipsOutside) {
    std::uint8_t bytes[2 * 2 * 4] = {};
    core::pixel_data image{bytes, 2, 2};
    write_pixel_rgb(&image, 0, 0, {1.0f, 0.5f, 0.0f});
    write_pixel_rgb(&image, 1, 1, {-0.2f, 1.7f, 0.999f});
    // Offset arithmetic alone would land x = 2 on pixel (0, 1), so that pixel staying zero below
    // shows that x is checked against the width.
    write_pixel_rgb(&image, 2, 0, {1, 1, 1});
    write_pixel_rgb(&image, 0, -1, {1, 1, 1});
    write_pixel_rgb(&image, 1, 0, {NAN, 0.0f, 0.0f});
    // Row by row, four bytes per pixel with alpha written as 255. 0.5 * 255 = 127.5 gives 127 and
    // 0.999 * 255 = 254.745 gives 254; the NaN channel becomes 0.
    const std::uint8_t expected[16] = {255, 127, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 254, 255};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}

TEST(GeneratorWarp, RotationTwirlAndPinch) {
    float x = 0, y = 0;
    warp_sample_point(13, 7, 32, 32, 0, 0, 0, x, y);
    EXPECT_EQ(x, 13.0f);
    EXPECT_EQ(y, 7.0f);
    // The offset (10, 0) from the centre turns by 90 degrees into (0, -10).
    warp_sample_point(60, 50, 50, 50, 90, 0, 0, x, y);
    EXPECT_NEAR(x, 50.0f, 1e-5f);
    EXPECT_NEAR(y, 40.0f, 1e-5f);
    // Twirl alone leaves the centre and the points at the corner radius in place.
    warp_sample_point(50, 50, 50, 50, 0, 120, 0, x, y);
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 50.0f);
    warp_sample_point(0, 0, 50, 50, 0, 120, 0, x, y);
    EXPECT_NEAR(x, 0.0f, 1e-4f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
    // Pinch below the threshold does nothing; pinch 1 squares the normalised radius.
    for (float pinch : {-0.001f, 0.0005f}) {
        warp_sample_point(60, 50, 50, 50, 0, 0, pinch, x, y);
        EXPECT_EQ(x, 60.0f);
        EXPECT_EQ(y, 50.0f);
    }
    const float radius = std::sqrt(50.0f * 50.0f * 2.0f);
    warp_sample_point(60, 50, 50, 50, 0, 0, 1.0f, x, y);
    // t is about 0.1414, so the offset of 10 shrinks to about 1.414.
    const float t = 10.0f / radius;
    EXPECT_NEAR(x, 50.0f + t * t * radius, 1e-4f);
    EXPECT_NEAR(y, 50.0f, 1e-4f);
}

TEST(GeneratorNoise, LatticeValues) {
    EXPECT_FLOAT_EQ(lattice_value(0), -0.28179097f);
    EXPECT_FLOAT_EQ(lattice_value(1), -0.22637308f);
    EXPECT_FLOAT_EQ(lattice_value(57), 0.20434397f);
    EXPECT_FLOAT_EQ(lattice_value(-1), 0.90012628f);
    EXPECT_FLOAT_EQ(lattice_value(12345), -0.8928926f);
    EXPECT_FLOAT_EQ(lattice_value(-99999), 0.75233877f);
    // Wraps around instead of overflowing.
    EXPECT_FLOAT_EQ(lattice_value(2147483647), 0.90012628f);
}

TEST(GeneratorNoise, SmoothedNoiseTruncatesTowardsZero) {
    EXPECT_FLOAT_EQ(smoothed_noise(0, 0), 0.0074298233f);
    EXPECT_EQ(smoothed_noise(0.9f, 0.9f), smoothed_noise(0, 0));
    // Flooring would move -0.9 to cell -1; truncation keeps it in cell 0.
    EXPECT_EQ(smoothed_noise(-0.9f, 0), smoothed_noise(0, 0));
}

TEST(GeneratorNoise, InterpolatedAndTileableValues) {
    EXPECT_FLOAT_EQ(interpolated_noise(1.5f, 2.25f), -0.19804826f);
    EXPECT_FLOAT_EQ(tileable_noise(10, 20, 64, 64, 0.1f), -0.073693395f);
    EXPECT_FLOAT_EQ(tileable_noise(-3.5f, 70.25f, 64, 64, 0.05f), 0.0028621200f);
    // A period of 0 is plain interpolated noise.
    EXPECT_EQ(tileable_noise(5, 5, 0, 0, 0.3f), interpolated_noise(1.5f, 1.5f));
    // Huge or non-finite inputs never reach an undefined integer conversion.
    (void)tileable_noise(1e30f, -1e30f, 0, 0, 1e10f);
    (void)tileable_noise(NAN, 1, 64, 64, 0.1f);
}

// The cell blend written out over smoothed_noise, for cells near zero, negative and far out.
TEST(GeneratorNoise, InterpolatedNoiseBlendsFourSmoothedCells) {
    // The large values probe float precision: at -3.0e7 adding 1 rounds back to the same cell, and
    // 16777000.5f is already rounded to a whole number.
    for (float x : {0.3f, -2.75f, 17.5f, 1.0e6f + 0.25f, -3.0e7f, 16777000.5f}) {
        for (float y : {0.6f, -0.2f, 40.125f, 2.5e5f, 16777215.0f}) {
            const float ix = std::trunc(x);
            const float iy = std::trunc(y);
            // For x = -2.75, ix is -2 and the fraction -0.75; cosine is even, so the weight is
            // about 0.854 towards cell -1.
            const float wx =
                (1.0f - std::cos(static_cast<float>(static_cast<double>(x - ix) * 3.141592653589793))) * 0.5f;
            const float wy =
                (1.0f - std::cos(static_cast<float>(static_cast<double>(y - iy) * 3.141592653589793))) * 0.5f;
            const float top = smoothed_noise(ix + 1, iy) * wx + smoothed_noise(ix, iy) * (1.0f - wx);
            const float bottom = smoothed_noise(ix + 1, iy + 1) * wx + smoothed_noise(ix, iy + 1) * (1.0f - wx);
            // Exact equality depends on matching the double multiplication and float casts above,
            // as well as the blend order.
            EXPECT_EQ(interpolated_noise(x, y), top * (1.0f - wy) + bottom * wy) << x << "," << y;
        }
    }
}

TEST(GeneratorNoise, TileableNoiseWrapsAtThePeriod) {
    for (float f : {0.01f, 0.1f, 0.37f}) {
        for (float y : {0.0f, 13.0f, 40.5f}) {
            EXPECT_EQ(tileable_noise(64, y, 64, 64, f), tileable_noise(0, y, 64, 64, f));
            // Just short of the period the noise must approach its value at 0, otherwise a seam
            // would show; the next check swaps the axes.
            EXPECT_NEAR(tileable_noise(63.999f, y, 64, 64, f), tileable_noise(0, y, 64, 64, f), 2e-3f);
            EXPECT_NEAR(tileable_noise(y, 63.999f, 64, 64, f), tileable_noise(y, 0, 64, 64, f), 2e-3f);
        }
    }
}

TEST(GeneratorNoise, CellNoiseValueAndPeriod) {
    EXPECT_FLOAT_EQ(tileable_cell_noise(3, 4, 32, 32, 0.1f, 300), -0.48195705f);
    // 35 is 3 + 32, and -28 below is 4 - 32, so both directions of wrapping are covered.
    EXPECT_EQ(tileable_cell_noise(35, 4, 32, 32, 0.1f, 300), tileable_cell_noise(3, 4, 32, 32, 0.1f, 300));
    EXPECT_EQ(tileable_cell_noise(3, -28, 32, 32, 0.1f, 300), tileable_cell_noise(3, 4, 32, 32, 0.1f, 300));
    // A scale far out of range saturates instead of overflowing.
    (void)tileable_cell_noise(3, 4, 32, 32, 1e30f, 1e30f);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
