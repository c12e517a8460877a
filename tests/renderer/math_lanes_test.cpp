/*
 * Checks the four-lane atan2 and asin against the C library's own functions, demanding equal bits
 * rather than close values. The tests gather inputs into vectors and hand them to a helper, which
 * packs them four at a time into aligned arrays, runs the lanes once and compares each lane with a
 * scalar call. Fixed edge values cover the special cases and the floats beside range ends, and
 * seeded random values sample the space between. The build's own library is the reference, so no
 * expected number is written down.
 */
#include "renderer/asin_lanes.h"
#include "renderer/atan2_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "renderer/simd4.h"

namespace velmar::gamedev::renderer {
namespace {

std::uint32_t bits_of(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Four pairs at a time through the lanes, each against the library's own atan2, bit for bit.
void expect_library_bits(const std::vector<float>& ys, const std::vector<float>& xs) {
    for (std::size_t at = 0; at < ys.size(); at += 4) {
        alignas(16) float y[4] = {}, x[4] = {}, out[4];
        // live is the number of lanes filled from the input: with 6 pairs the second pass starts
        // at 4 and has 2. Lanes past it hold zero and must come back with the bits of +0.0.
        const int live = static_cast<int>(std::min<std::size_t>(4, ys.size() - at));
        for (int k = 0; k < live; ++k) {
            y[k] = ys[at + k];
            x[k] = xs[at + k];
        }
        simd4::ops::store(out, atan2_lanes::atan2<simd4::ops>(simd4::ops::load(y), simd4::ops::load(x), live));
        for (int k = 0; k < 4; ++k) {
            const float want = k < live ? std::atan2(y[k], x[k]) : 0.0f;
            ASSERT_EQ(bits_of(out[k]), bits_of(want)) << "atan2(" << y[k] << ", " << x[k] << ") lane " << k;
        }
    }
}

TEST(Atan2Lanes, EveryPairOfEdgeValuesGivesTheLibrarysBits) {
    const float inf = std::numeric_limits<float>::infinity();
    // 28 values give 784 pairs. Several stand beside a neighbouring float, such as 0.4375 and
    // 0.43749997, so that both sides of a limit are tried.
    const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(), -1e-40f, 1e-30f, 0x1p-29f, 0x1.fffffep-30f,
                           0x1p25f, 0x1.fffffep24f, 0.4375f, 0.43749997f, 0.6875f, 0.68749994f, 1.1875f,
                           1.1874999f, 2.4375f, 2.4374998f, 3e38f, -2.5f, 7.0f, -0.3f, 1.0000001f, 0.99999994f};
    std::vector<float> ys, xs;
    for (float y : edges) {
        for (float x : edges) {
            ys.push_back(y);
            xs.push_back(x);
        }
    }
    expect_library_bits(ys, xs);
}

TEST(Atan2Lanes, DirectionsAndRandomPairsGiveTheLibrarysBits) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    std::vector<float> ys, xs;
    for (int i = 0; i < 400000; ++i) {
        // The helper takes groups of four from index 0, so the raw patterns land in lane 3 and
        // share a call with three ordinary pairs.
        if (i % 4 == 3) {
            // Any bit pattern: every exponent, NaNs and infinities among them.
            const std::uint32_t a = any_bits(rng), b = any_bits(rng);
            float y, x;
            std::memcpy(&y, &a, sizeof y);
            std::memcpy(&x, &b, sizeof x);
            ys.push_back(y);
            xs.push_back(x);
        } else {
            ys.push_back(unit(rng));
            xs.push_back(unit(rng));
        }
    }
    expect_library_bits(ys, xs);
}

float from_bits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Four values at a time through the lanes, each against the library's own asin, bit for bit.
void expect_library_asin_bits(const std::vector<float>& xs) {
    for (std::size_t at = 0; at < xs.size(); at += 4) {
        alignas(16) float x[4] = {}, out[4];
        const int live = static_cast<int>(std::min<std::size_t>(4, xs.size() - at));
        for (int k = 0; k < live; ++k) x[k] = xs[at + k];
        simd4::ops::store(out, asin_lanes::asin<simd4::ops>(simd4::ops::load(x), live));
        for (int k = 0; k < 4; ++k) {
            const float want = k < live ? std::asin(x[k]) : 0.0f;
            ASSERT_EQ(bits_of(out[k]), bits_of(want)) << "asin(" << x[k] << ") lane " << k;
        }
    }
}

TEST(AsinLanes, EdgesAndTheFloatsAroundEachRangesEndGiveTheLibrarysBits) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> xs = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::denorm_min(), -1e-40f, 1.0000001f, -3.0f, 0.975f};
    // 2^-27 (x itself below), 0.5 (the polynomial in x^2 below), 0.975 (one piece above), 1.
    for (const std::uint32_t end : {0x32000000u, 0x3f000000u, 0x3f79999au, 0x3f800000u}) {
        // For positive floats the next bit pattern is the next larger value, so this walks 4001
        // neighbouring floats across each limit. Past 0x3f800000, which is 1.0, the library
        // returns NaN, and the lanes must give the same NaN bits.
        for (std::uint32_t u = end - 2000; u <= end + 2000; ++u) {
            xs.push_back(from_bits(u));
            xs.push_back(-from_bits(u));
        }
    }
    expect_library_asin_bits(xs);
}

TEST(AsinLanes, RandomValuesAndBitPatternsGiveTheLibrarysBits) {
    std::mt19937 rng(48);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    std::vector<float> xs;
    for (int i = 0; i < 400000; ++i) xs.push_back(i % 8 == 7 ? from_bits(any_bits(rng)) : unit(rng));
    expect_library_asin_bits(xs);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
