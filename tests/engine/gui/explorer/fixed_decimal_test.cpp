// The explorer's own fixed-decimal writer gives the very text of "{:.1f}" and "{:.2f}": on the values where a
// shortcut would round differently (exact halves, negatives rounding to zero, huge and non-finite values) and
// on a sweep over the whole range of floats.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/gui/explorer/fixed_decimal.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;

std::string fixed(float v, int decimals) {
    std::string out = "x";  // appended, never replaced
    eg::append_fixed(out, v, decimals);
    return out.substr(1);
}

std::string expected(float v, int decimals) { return fmt::format("{:.{}f}", v, decimals); }

TEST(fixed_decimal, the_text_of_the_format_on_its_hard_cases) {
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[] = {0.0f,     -0.0f,   0.125f,  0.375f, 0.625f,   -0.125f,   0.25f,   0.75f,  -0.25f,
                           0.005f,   0.015f,  0.045f,  2.675f, 1.005f,   -0.001f,   -0.04f,  99.995f, 99.9951f,
                           9.95f,    -9.95f,  1e10f,   1e14f,  9.99e14f, 1e15f,     1e16f,   3.4e38f, -3.4e38f,
                           1e-45f,   -1e-45f, 60.0f,   16777217.0f,     4294967296.0f,     inf,    -inf,
                           std::numeric_limits<float>::quiet_NaN()};
    for (const float v : cases)
        for (const int d : {1, 2}) EXPECT_EQ(fixed(v, d), expected(v, d)) << v << " with " << d;
}

TEST(fixed_decimal, the_text_of_the_format_over_the_range_of_floats) {
    // Every exact half of a last digit in a wide range, then a stride through every bit pattern.
    for (int k = -40000; k <= 40000; ++k) {
        const float v = static_cast<float>(k) / 8.0f;
        ASSERT_EQ(fixed(v, 2), expected(v, 2)) << v;
        ASSERT_EQ(fixed(v, 1), expected(v, 1)) << v;
    }
    for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 16381) {
        const auto pattern = static_cast<std::uint32_t>(bits);
        float v;
        std::memcpy(&v, &pattern, sizeof v);
        ASSERT_EQ(fixed(v, 2), expected(v, 2)) << pattern;
        ASSERT_EQ(fixed(v, 1), expected(v, 1)) << pattern;
    }
}

}  // namespace
