// The eight-lane power must give std::pow's bits lane by lane, whichever kernel raises it, and
// touch only the lanes asked for.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "renderer/vector_pow.h"

namespace velmar::gamedev::renderer {
namespace {

float from_bits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::uint32_t bits_of(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Raises every (base, exponent) pair eight at a time and counts results that differ from
// std::pow in any bit (NaN payloads aside).
int mismatches(const std::vector<float>& bases, const std::vector<float>& exponents) {
    int wrong = 0;
    alignas(32) float x[pow_lanes_width], y[pow_lanes_width], out[pow_lanes_width];
    for (std::size_t start = 0; start < bases.size(); start += pow_lanes_width) {
        unsigned lanes = 0;
        for (int i = 0; i < pow_lanes_width; ++i) {
            const std::size_t n = start + static_cast<std::size_t>(i);
            x[i] = n < bases.size() ? bases[n] : 1.0f;
            y[i] = n < bases.size() ? exponents[n] : 1.0f;
            if (n < bases.size()) lanes |= 1u << i;
        }
        pow_lanes(x, y, out, lanes);
        for (int i = 0; i < pow_lanes_width; ++i) {
            if (!((lanes >> i) & 1u)) continue;
            const float want = std::pow(x[i], y[i]);
            const bool same = std::isnan(want) ? std::isnan(out[i]) : bits_of(want) == bits_of(out[i]);
            if (!same) {
                if (wrong < 5) ADD_FAILURE() << "pow(" << x[i] << ", " << y[i] << "): " << out[i] << ", want " << want;
                ++wrong;
            }
        }
    }
    return wrong;
}

class VectorPow : public ::testing::TestWithParam<pow_kernel> {
protected:
    void SetUp() override {
        before = active_pow_kernel();
        if (!set_pow_kernel(GetParam())) GTEST_SKIP() << "this kernel cannot run on this processor";
    }
    void TearDown() override { set_pow_kernel(before); }
    pow_kernel before = pow_kernel::library;
};

// Every base from 0.5 to 1, the highlights' last binade, with the sample's own powers: its
// lights' shininess 32 and the gloss power 1 - 32 / 256 it gives.
TEST_P(VectorPow, EveryBaseOfTheTopBinadeWithTheSamplesPowers) {
    if (GetParam() == pow_kernel::library) GTEST_SKIP() << "std::pow against itself";
    for (float e : {32.0f, 0.875f}) {
        std::vector<float> bases, exps;
        for (std::uint32_t bits = 0x3f000000u; bits <= 0x3f800000u; ++bits) {
            bases.push_back(from_bits(bits));
            exps.push_back(e);
        }
        EXPECT_EQ(mismatches(bases, exps), 0) << "exponent " << e;
    }
}

// Positive normal bases across the whole range (a stride through their bits) against the
// exponents lighting uses: highlights (8 to 300) and the specular gloss (0.1 to 1).
TEST_P(VectorPow, MatchesTheLibraryAcrossTheNormalRange) {
    const float exponents[] = {0.1f, 0.37f, 0.55f, 0.9f, 1.0f, 8.0f, 32.0f, 40.0f, 300.0f, 2.5f, -0.75f};
    for (float e : exponents) {
        std::vector<float> bases, exps;
        for (std::uint32_t bits = 0x00800000u; bits < 0x7f800000u; bits += 4099u) {
            bases.push_back(from_bits(bits));
            exps.push_back(e);
        }
        EXPECT_EQ(mismatches(bases, exps), 0) << "exponent " << e;
    }
}

// Every base in (0, 1] a highlight sees, each with its own exponent from the gloss range.
TEST_P(VectorPow, MixedExponentsPerLane) {
    std::vector<float> bases, exps;
    std::uint32_t state = 12345u;
    for (std::uint32_t bits = 0x30000000u; bits <= 0x3f800000u; bits += 257u) {
        state = state * 1664525u + 1013904223u;
        bases.push_back(from_bits(bits));
        exps.push_back(0.1f + 0.9f * static_cast<float>(state >> 8) / 16777216.0f);
    }
    EXPECT_EQ(mismatches(bases, exps), 0);
}

// The library's own cases: zeros, signs, non-normal bases, infinities, NaN, and results that
// overflow, underflow or sit at the edge of the float range.
TEST_P(VectorPow, SpecialValuesAndTheEdgesOfTheRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, -2.0f, -0.5f, denormal, 1e-40f, 1.17549435e-38f, inf, -inf,
                              nan, 2.0f, 0.5f, 3.4e38f, 1e-30f};
    const float powers[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, 3.0f, 0.5f, inf, -inf, nan, 127.0f, 128.0f, -126.0f,
                            -149.0f, -150.0f, 1e10f, -1e10f, 31.0f};
    std::vector<float> bases, exps;
    for (float b : specials) {
        for (float e : powers) {
            bases.push_back(b);
            exps.push_back(e);
        }
    }
    // |y log2 x| from just under 126 to past 150, both signs: the library's slow path.
    for (float e = 120.0f; e < 160.0f; e += 0.37f) {
        bases.push_back(2.0f);
        exps.push_back(e);
        bases.push_back(0.5f);
        exps.push_back(e);
        bases.push_back(1.9f);
        exps.push_back(-e);
    }
    EXPECT_EQ(mismatches(bases, exps), 0);
}

TEST_P(VectorPow, LeavesLanesNotAskedForAlone) {
    alignas(32) float x[pow_lanes_width] = {0.5f, 0.25f, 2.0f, 0.0f, 0.75f, -1.0f, 0.3f, 0.9f};
    alignas(32) float y[pow_lanes_width] = {2.0f, 3.0f, 0.5f, 4.0f, 8.0f, 0.5f, 1.0f, 32.0f};
    for (unsigned lanes : {0x00u, 0x01u, 0x80u, 0x5au, 0xa5u, 0xffu}) {
        alignas(32) float out[pow_lanes_width];
        for (int i = 0; i < pow_lanes_width; ++i) out[i] = -7.0f;
        pow_lanes(x, y, out, lanes);
        for (int i = 0; i < pow_lanes_width; ++i) {
            if ((lanes >> i) & 1u) {
                const float want = std::pow(x[i], y[i]);
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(out[i])) << "lane " << i;
                } else {
                    EXPECT_EQ(bits_of(out[i]), bits_of(want)) << "lane " << i << " of mask " << lanes;
                }
            } else {
                EXPECT_EQ(out[i], -7.0f) << "lane " << i << " of mask " << lanes << " was written";
            }
        }
    }
}

// A whole span's powers in one call: each lane's bit picks that lane, in every eight of the span,
// and a lane the library must raise (here a negative base, an overflow) is raised where it sits.
TEST_P(VectorPow, SpansRaiseTheirOwnLanesInEveryEight) {
    alignas(32) float x[pow_span_lanes], y[pow_span_lanes];
    for (int i = 0; i < pow_span_lanes; ++i) {
        x[i] = 0.03f + 0.031f * static_cast<float>(i);
        y[i] = i % 3 == 0 ? 32.0f : 0.875f;
    }
    x[5] = -0.5f;
    x[19] = 300.0f;
    y[19] = 40.0f;
    x[26] = 0.0f;
    struct span_case {
        int count;
        unsigned lanes;
    };
    const span_case cases[] = {{8, 0xa5u},         {16, 0xff00u},      {16, 0x0180u},     {24, 0x800001u},
                               {32, 0xffffffffu}, {32, 0x80000000u}, {32, 0x0f0f0f0fu}, {32, 0x04080020u}};
    for (const span_case& c : cases) {
        alignas(32) float out[pow_span_lanes];
        for (float& o : out) o = -7.0f;
        pow_span(x, y, out, c.lanes, c.count);
        for (int i = 0; i < pow_span_lanes; ++i) {
            if (i < c.count && ((c.lanes >> i) & 1u)) {
                EXPECT_EQ(bits_of(out[i]), bits_of(std::pow(x[i], y[i]))) << "lane " << i << " of mask " << c.lanes;
            } else {
                EXPECT_EQ(out[i], -7.0f) << "lane " << i << " of mask " << c.lanes << " was written";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, VectorPow,
                         ::testing::Values(pow_kernel::avx512, pow_kernel::avx2, pow_kernel::library),
                         [](const ::testing::TestParamInfo<pow_kernel>& info) {
                             return info.param == pow_kernel::avx512 ? std::string("Avx512")
                                    : info.param == pow_kernel::avx2 ? std::string("Avx2")
                                                                     : std::string("OneByOne");
                         });

TEST(VectorPowSwitch, TakesOnlyKernelsThatCanRunAndStartsWithTheWidest) {
    const pow_kernel before = active_pow_kernel();
    EXPECT_EQ(before, vector_pow_usable()                     ? pow_kernel::avx512
                      : pow_kernel_usable(pow_kernel::avx2) ? pow_kernel::avx2
                                                            : pow_kernel::library);
    EXPECT_TRUE(set_pow_kernel(pow_kernel::library));
    EXPECT_EQ(active_pow_kernel(), pow_kernel::library);
    for (pow_kernel k : {pow_kernel::avx2, pow_kernel::avx512}) {
        EXPECT_EQ(set_pow_kernel(k), pow_kernel_usable(k));
        EXPECT_EQ(active_pow_kernel() == k, pow_kernel_usable(k));
        set_pow_kernel(pow_kernel::library);
    }
    EXPECT_EQ(pow_kernel_usable(pow_kernel::avx512), vector_pow_usable());
    set_pow_kernel(before);
}

// A kernel that stops matching the C library is quietly replaced by std::pow at start, so the
// tests above skip it: where the processor has AVX2 and FMA and the C library is the one the
// kernel copies (glibc 2.28 on, built with FMA), it must still be the one in use.
TEST(VectorPowSwitch, TheAvx2KernelRunsWhereTheProcessorAndLibraryAllowIt) {
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ) && defined(__x86_64__)
#if __GLIBC_PREREQ(2, 28)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) GTEST_SKIP() << "no AVX2 and FMA here";
    EXPECT_TRUE(pow_kernel_usable(pow_kernel::avx2));
    EXPECT_NE(active_pow_kernel(), pow_kernel::library);
    return;
#endif
#endif
    GTEST_SKIP() << "not the C library the kernels copy";
}

}  // namespace
}  // namespace velmar::gamedev::renderer
