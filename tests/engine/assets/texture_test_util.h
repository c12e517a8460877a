/*
 * Helpers for tests that inspect images of four bytes per pixel. They read single pixels or the
 * whole byte block and measure how far two columns or two rows differ. The two inner-step
 * functions run the pairwise difference over neighbours and keep the largest, so a test can
 * compare it with the difference across opposite edges.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine::assets::testing {

using rgba = std::array<std::uint8_t, 4>;

// Rows are taken as tightly packed, and x and y are not range-checked. At width 4, pixel (1, 2)
// begins at byte (2 * 4 + 1) * 4 = 36.
inline rgba pixel_at(const core::pixel_data& image, int x, int y) {
    const std::uint8_t* p = image.pixels + (static_cast<std::size_t>(y) * image.width + x) * 4u;
    return {p[0], p[1], p[2], p[3]};
}

inline rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

inline std::vector<std::uint8_t> bytes_of(const core::pixel_data& image) {
    return {image.pixels, image.pixels + static_cast<std::size_t>(image.width) * image.height * 4u};
}

// Largest per-channel difference between column a and column b of the image.
inline int column_difference(const core::pixel_data& image, int a, int b) {
    int worst = 0;
    for (int y = 0; y < image.height; ++y) {
        const rgba pa = pixel_at(image, a, y);
        const rgba pb = pixel_at(image, b, y);
        // Alpha is left out, so columns that differ only there count as equal.
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(pa[c]) - int(pb[c])));
    }
    return worst;
}

inline int row_difference(const core::pixel_data& image, int a, int b) {
    int worst = 0;
    for (int x = 0; x < image.width; ++x) {
        const rgba pa = pixel_at(image, x, a);
        const rgba pb = pixel_at(image, x, b);
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(pa[c]) - int(pb[c])));
    }
    return worst;
}

}  // namespace velmar::gamedev::engine::assets::testing

namespace velmar::gamedev::engine::assets::testing {

// Largest difference between neighbouring columns inside the image: what a seamless edge may show.
inline int max_inner_column_step(const core::pixel_data& image) {
    int worst = 0;
    // An image with fewer than two columns has no pair and gives 0.
    for (int x = 0; x + 1 < image.width; ++x) worst = std::max(worst, column_difference(image, x, x + 1));
    return worst;
}

inline int max_inner_row_step(const core::pixel_data& image) {
    int worst = 0;
    for (int y = 0; y + 1 < image.height; ++y) worst = std::max(worst, row_difference(image, y, y + 1));
    return worst;
}

}  // namespace velmar::gamedev::engine::assets::testing
