// The eight-lane power must give std::pow's bits lane by lane, whichever kernel raises it, and
// touch only the lanes asked for.

#include <gtest/gtest.h>

#include <algorithm>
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
// std::pow in any bit (NaN payloads aside). The last eight is filled out with base 1 and the last
// exponent, so a run of one exponent stays one in every lane of its calls.
int mismatches(const std::vector<float>& bases, const std::vector<float>& exponents) {
    int wrong = 0;
    alignas(32) float x[pow_lanes_width], y[pow_lanes_width], out[pow_lanes_width];
    for (std::size_t start = 0; start < bases.size(); start += pow_lanes_width) {
        unsigned lanes = 0;
        for (int i = 0; i < pow_lanes_width; ++i) {
            const std::size_t n = start + static_cast<std::size_t>(i);
            x[i] = n < bases.size() ? bases[n] : 1.0f;
            y[i] = n < bases.size() ? exponents[n] : exponents.back();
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

// Awkward bases under awkward exponents, each exponent once in every lane of its calls (the
// shape of lighting's calls) and once mixed with the others lane by lane.
TEST_P(VectorPow, AwkwardInputsWithOneExponentAndMixed) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float max = std::numeric_limits<float>::max();
    const float least = std::numeric_limits<float>::min();
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float bases[] = {0.0f,  -0.0f, 1.0f, -1.0f, denormal, from_bits(0x007fffffu), least, from_bits(0x00800001u),
                           1e-30f, 0.001f, 0.3f, 0.5f, from_bits(0x3f7fffffu), from_bits(0x3f800001u), 1.5f, 2.0f,
                           16.0f, 1e10f, 3e38f, max, inf, -inf, nan, -nan, -0.5f, -2.0f, -denormal,
                           from_bits(0x7f800001u)};
    const float exponents[] = {0.0f,  -0.0f,  1.0f,    -1.0f,  0.5f,   -0.5f, 2.0f,     3.0f,  -3.0f,  0.875f,
                               0.1f,  32.0f,  -32.0f,  127.0f, 128.0f, 150.0f, -150.0f, 1e10f, -1e10f, max,
                               -max,  inf,    -inf,    nan,    denormal, -denormal, least, 2.5f,  -2.5f, 1e-3f};
    std::vector<float> xs, ys;
    for (float e : exponents) {
        std::vector<float> one_x, one_y;
        for (float b : bases) {
            one_x.push_back(b);
            one_y.push_back(e);
            xs.push_back(b);
            ys.push_back(e);
        }
        EXPECT_EQ(mismatches(one_x, one_y), 0) << "exponent " << e << " in every lane";
    }
    // Base-major, so each call's lanes hold different exponents.
    std::vector<float> mixed_x, mixed_y;
    for (float b : bases) {
        for (float e : exponents) {
            mixed_x.push_back(b);
            mixed_y.push_back(e);
        }
    }
    EXPECT_EQ(mismatches(mixed_x, mixed_y), 0) << "exponents mixed lane by lane";
}

// Where y log2 x crosses the ends of the fast code's range, with one exponent in every lane: the
// bases from 2000 steps below to 2000 above the one whose power is 2^t, for t at the library's
// slow path (+-126), its smallest subnormal (-149), its zero (-150), its overflow (128) and where
// 2^t leaves the doubles' normal range (-1022, -1080).
TEST_P(VectorPow, TheEndsOfTheRangeWithOneExponent) {
    const float exponents[] = {0.875f, 1.0f, 2.5f, 8.0f, 32.0f, 150.0f, 1000.0f};
    const double ends[] = {-126.0, -149.0, -150.0, 126.0, 128.0, -1022.0, -1080.0};
    for (float e : exponents) {
        for (double t : ends) {
            const float centre = static_cast<float>(std::exp2(t / static_cast<double>(e)));
            if (!(centre > 0.0f) || std::isinf(centre)) continue;
            std::vector<float> bases, exps;
            const std::uint32_t c = bits_of(centre);
            for (std::uint32_t bits = c - std::min(c, 2000u); bits <= c + 2000u; ++bits) {
                bases.push_back(from_bits(bits));
                exps.push_back(e);
            }
            EXPECT_EQ(mismatches(bases, exps), 0) << "exponent " << e << ", y log2 x near " << t;
        }
    }
}

// Random calls of every shape pow_span takes: 8 to 32 lanes, random lane masks, one exponent in
// every lane, in all lanes but one or each lane its own, bases from any bit pattern, from (0, 1]
// or from the awkward ones; lanes not asked for must keep what they held.
TEST_P(VectorPow, RandomCallsOfEveryShape) {
    std::uint32_t state = 0x2545f491u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const float awkward[] = {0.0f, -0.0f, 1.0f, std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(), std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), -1.0f, 3e38f, 0.5f};
    auto any_float = [&] { return from_bits(next()); };
    auto unit = [&] { return static_cast<float>((next() >> 8) + 1u) / 16777216.0f; };
    auto exponent = [&](std::uint32_t kind) {
        switch (kind % 4) {
            case 0: return any_float();
            case 1: return 0.1f + 0.9f * unit();
            case 2: return 1.0f + 255.0f * unit();
            default: return awkward[next() % (sizeof awkward / sizeof awkward[0])];
        }
    };
    int wrong = 0;
    for (int call = 0; call < 20000; ++call) {
        const int count = pow_lanes_width * static_cast<int>(1u + next() % 4u);
        const std::uint32_t shape = next();
        unsigned lanes = (shape & 3u) == 0 ? next() : ~0u;
        if (count < 32) lanes &= (1u << count) - 1u;
        alignas(32) float x[pow_span_lanes], y[pow_span_lanes], out[pow_span_lanes];
        // Each lane its own exponent, one in every lane, or one but in a single lane anywhere.
        const float shared = exponent(shape >> 2);
        const std::uint32_t spread = (shape >> 4) % 4;
        for (int i = 0; i < pow_span_lanes; ++i) {
            const std::uint32_t pick = next();
            x[i] = (shape >> 8) % 3 == 0 ? any_float() : pick % 16 == 0 ? awkward[pick / 16 % 10] : unit();
            y[i] = spread == 0 ? exponent(next()) : shared;
            out[i] = -7.0f;
        }
        if (spread == 1) y[next() % static_cast<std::uint32_t>(count)] = exponent(next());
        pow_span(x, y, out, lanes, count);
        for (int i = 0; i < pow_span_lanes; ++i) {
            const bool asked = i < count && ((lanes >> i) & 1u);
            const float want = asked ? std::pow(x[i], y[i]) : -7.0f;
            const bool same = std::isnan(want) ? std::isnan(out[i]) : bits_of(want) == bits_of(out[i]);
            if (!same) {
                if (wrong < 5) {
                    ADD_FAILURE() << "pow(" << x[i] << ", " << y[i] << ") in lane " << i << " of " << count
                                  << (asked ? "" : " (not asked for)") << ": " << out[i] << ", want " << want;
                }
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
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
