// The frame's packing in lanes against channel_byte, the one-pixel rule, at every byte's edges
// and for values a channel should never hold but might, on every vector path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/channel_byte.h"
#include "engine/effects/opaque_pixel_row.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

// Yields 12 special values followed by 257 * 7 = 1799 values around the byte edges, 1811 in all.
// 1e-45f becomes the smallest denormal.
std::vector<float> channel_values() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> out = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -0.0f, 0.0f, -1.0f, 1e-45f,
                              1.0f, std::nextafter(1.0f, 2.0f), 2.0f, 1e30f, -1e30f};
    // Around the value that first reaches each byte.
    for (int byte = 0; byte <= 256; ++byte) {
        const float edge = static_cast<float>(byte) / 255.0f;
        float v = edge;
        // Backs off three representable floats, so the seven values pushed next are the edge
        // itself with three neighbours on each side. Around byte 0 that includes negative
        // denormals.
        for (int k = 0; k < 3; ++k) v = std::nextafter(v, -1.0f);
        for (int k = 0; k < 7; ++k) {
            out.push_back(v);
            v = std::nextafter(v, 2.0f);
        }
    }
    return out;
}

// Each value in every channel, beside different neighbours in the others.
struct colour_rows {
    std::vector<float> r;
    std::vector<float> g;
    std::vector<float> b;
};
colour_rows colour_rows_of_values() {
    const std::vector<float> values = channel_values();
    const std::size_t n = values.size();
    // Green is the list reversed. Blue walks it in steps of 7, and as 1811 is not a multiple of 7,
    // each value is visited exactly once; a list length divisible by 7 would leave values out of
    // blue.
    colour_rows rows{values, std::vector<float>(values.rbegin(), values.rend()), std::vector<float>(n)};
    for (std::size_t k = 0; k < n; ++k) rows.b[k] = values[(k * 7) % n];
    return rows;
}

// Copying the bytes instead of shifting them keeps r, g, b, a in memory order, whatever the byte
// order of the machine.
std::uint32_t one_pixel(float r, float g, float b) {
    const std::uint8_t bytes[4] = {core::channel_byte(r * 255.0f), core::channel_byte(g * 255.0f),
                                   core::channel_byte(b * 255.0f), 255};
    std::uint32_t p;
    std::memcpy(&p, bytes, 4);
    return p;
}

TEST(OpaquePixelRow, EachPixelIsChannelBytesOfItsColours) {
    const colour_rows rows_of_values = colour_rows_of_values();
    const std::vector<float>& r = rows_of_values.r;
    const std::vector<float>& g = rows_of_values.g;
    const std::vector<float>& b = rows_of_values.b;
    const int n = static_cast<int>(r.size());
    // Step is how many times each colour is written: at step 2, colour k fills entries 2k and 2k +
    // 1.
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

// Filtering here lets the test below insist that forcing each path succeeds.
std::vector<renderer::vector_path> supported_paths() {
    std::vector<renderer::vector_path> paths;
    for (renderer::vector_path p :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (renderer::vector_path_supported(p)) paths.push_back(p);
    }
    return paths;
}

TEST(OpaquePixelRow, EachPixelIsChannelBytesOfItsColoursOnEveryPath) {
    const renderer::vector_path before = renderer::active_vector_path();
    const colour_rows rows_of_values = colour_rows_of_values();
    const std::vector<float>& r = rows_of_values.r;
    const std::vector<float>& g = rows_of_values.g;
    const std::vector<float>& b = rows_of_values.b;
    const int n = static_cast<int>(r.size());
    // Whole registers of each path, and rows whose end is a short piece of one, from several starts.
    const struct {
        // Registers hold 4, 8 or 16 floats on the three paths. Counts of 1, 3, 7 and 15 end in
        // partial registers, 8 and 16 fill the wider ones exactly, and 9, 17 and 33 spill one
        // pixel over. Odd starts also make the reads unaligned.
        int first;
        int count;
    } rows[] = {{0, n}, {1, n - 1}, {0, 1}, {5, 3}, {2, 7}, {9, 8}, {3, 9}, {40, 15}, {11, 16}, {100, 17}, {7, 33}};
    for (const renderer::vector_path path : supported_paths()) {
        ASSERT_TRUE(renderer::force_vector_path(path));
        for (const auto& piece : rows) {
            for (const int step : {1, 2}) {
                // One pixel more than the row on each side, to see nothing is written past it.
                constexpr std::uint32_t untouched = 0x12345678u;
                // The guards are the first and last entries: 3 pixels at step 2 need 8 entries,
                // with the row in 1 to 6. A packed pixel cannot equal the guard value, because its
                // last byte in memory is 255.
                std::vector<std::uint32_t> row(static_cast<std::size_t>(piece.count * step + 2), untouched);
                opaque_pixel_row(r.data() + piece.first, g.data() + piece.first, b.data() + piece.first, piece.count,
                                 step, row.data() + 1);
                EXPECT_EQ(row.front(), untouched) << "path " << static_cast<int>(path);
                EXPECT_EQ(row.back(), untouched) << "path " << static_cast<int>(path) << ", " << piece.count
                                                 << " pixels of step " << step;
                for (int k = 0; k < piece.count; ++k) {
                    const int at = piece.first + k;
                    const std::uint32_t want = one_pixel(r[at], g[at], b[at]);
                    for (int j = 0; j < step; ++j) {
                        EXPECT_EQ(row[static_cast<std::size_t>(1 + k * step + j)], want)
                            << "pixel " << k << " of " << piece.count << " from " << piece.first << ", step " << step
                            << ", path " << static_cast<int>(path) << ": " << r[at] << ", " << g[at] << ", " << b[at];
                    }
                }
            }
        }
    }
    // The forced path outlasts the loop, so the earlier one is put back for whatever runs next.
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
