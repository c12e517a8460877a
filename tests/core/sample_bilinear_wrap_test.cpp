/*
 * Checks the wrapping bilinear sampler on tiny images whose blends can be worked out by hand:
 * exact texels, midpoints, coordinates outside 0..1, non-finite input and missing images. Expected
 * bytes are truncated, not rounded.
 */
#include "core/sample_bilinear_wrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace core = velmar::gamedev::core;
namespace engine = velmar::gamedev::engine;

TEST(SampleBilinearWrap, BlendsAndWraps) {
    // 2x2: red, green / blue, white.
    std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
    core::pixel_data img{px, 2, 2};
    using engine::playback::rgb_bytes;
    using engine::playback::sample_bilinear_wrap;
    EXPECT_EQ(sample_bilinear_wrap(&img, 0.0f, 0.0f), (rgb_bytes{255, 0, 0}));
    // With two columns, u 0.5 lies halfway between them: 255 * 0.5 = 127.5, cut to 127.
    EXPECT_EQ(sample_bilinear_wrap(&img, 0.5f, 0.0f), (rgb_bytes{127, 127, 0}));
    EXPECT_EQ(sample_bilinear_wrap(&img, 1.25f, 0.0f), sample_bilinear_wrap(&img, 0.25f, 0.0f));
    // Wrapping subtracts the floor: -0.75 - (-1) = 0.25.
    EXPECT_EQ(sample_bilinear_wrap(&img, -0.75f, 0.0f), sample_bilinear_wrap(&img, 0.25f, 0.0f));
    // The white texel has alpha 0 yet counts in full, so alpha does not weight the blend.
    EXPECT_EQ(sample_bilinear_wrap(&img, 0.5f, 0.5f), (rgb_bytes{127, 127, 127}));
    // 255 * 0.999999 is just under 255 and is cut to 254.
    EXPECT_EQ(sample_bilinear_wrap(&img, 0.0f, 0.999999f), (rgb_bytes{0, 0, 254}));
    // Hostile coordinates sample safely.
    EXPECT_EQ(sample_bilinear_wrap(&img, std::nanf(""), std::numeric_limits<float>::infinity()),
              (rgb_bytes{255, 0, 0}));
    // A tiny negative u wraps to a fraction of exactly 1: the last column.
    EXPECT_EQ(sample_bilinear_wrap(&img, -1e-12f, 1e30f), (rgb_bytes{0, 255, 0}));
    // A one-pixel-wide image wraps onto itself.
    std::uint8_t one[8] = {10, 20, 30, 255, 50, 60, 70, 255};
    core::pixel_data column{one, 1, 2};
    EXPECT_EQ(sample_bilinear_wrap(&column, 0.7f, 0.0f), (rgb_bytes{10, 20, 30}));
    // Missing images are white.
    core::pixel_data empty{nullptr, 4, 4};
    // The pixels are valid here, so the zero width alone must give white.
    core::pixel_data zero{px, 0, 2};
    EXPECT_EQ(sample_bilinear_wrap(nullptr, 0.f, 0.f), (rgb_bytes{255, 255, 255}));
    EXPECT_EQ(sample_bilinear_wrap(&empty, 0.f, 0.f), (rgb_bytes{255, 255, 255}));
    EXPECT_EQ(sample_bilinear_wrap(&zero, 0.f, 0.f), (rgb_bytes{255, 255, 255}));
}
