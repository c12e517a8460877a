// The frame's branch-free packing against channel_byte, the one-pixel rule, at every byte's edges
// and for values a channel should never hold but might.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/channel_byte.h"
#include "engine/effects/opaque_pixel_row.h"

namespace velmar::gamedev::engine::playback {
namespace {

std::vector<float> channel_values() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> out = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -0.0f, 0.0f, -1.0f, 1e-45f,
                              1.0f, std::nextafter(1.0f, 2.0f), 2.0f, 1e30f, -1e30f};
    // Around the value that first reaches each byte.
    for (int byte = 0; byte <= 256; ++byte) {
        const float edge = static_cast<float>(byte) / 255.0f;
        float v = edge;
        for (int k = 0; k < 3; ++k) v = std::nextafter(v, -1.0f);
        for (int k = 0; k < 7; ++k) {
            out.push_back(v);
            v = std::nextafter(v, 2.0f);
        }
    }
    return out;
}

std::uint32_t one_pixel(float r, float g, float b) {
    const std::uint8_t bytes[4] = {core::channel_byte(r * 255.0f), core::channel_byte(g * 255.0f),
                                   core::channel_byte(b * 255.0f), 255};
    std::uint32_t p;
    std::memcpy(&p, bytes, 4);
    return p;
}

TEST(OpaquePixelRow, EachPixelIsChannelBytesOfItsColours) {
    const std::vector<float> values = channel_values();
    const int n = static_cast<int>(values.size());
    // Each value in every channel, beside different neighbours in the others.
    std::vector<float> r(values), g(values.rbegin(), values.rend()), b(n);
    for (int k = 0; k < n; ++k) b[k] = values[static_cast<std::size_t>((k * 7) % n)];
    for (const int step : {1, 2}) {
        std::vector<std::uint32_t> row(static_cast<std::size_t>(n * step));
        opaque_pixel_row(r.data(), g.data(), b.data(), n, step, row.data());
        for (int k = 0; k < n; ++k) {
            const std::uint32_t want = one_pixel(r[k], g[k], b[k]);
            for (int j = 0; j < step; ++j) {
                EXPECT_EQ(row[static_cast<std::size_t>(k * step + j)], want)
                    << "pixel " << k << " of step " << step << ": " << r[k] << ", " << g[k] << ", " << b[k];
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
