#include "core/line_drawing.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

using testing::coverage_mask;
using testing::filled_image;
using testing::pixel;
using testing::rgba;

constexpr rgba black{0, 0, 0, 255};

TEST(DrawLine, BresenhamIncludesBothEnds) {
    auto img = filled_image(6, 4, black);
    draw_line(img.get(), 0, 0, 4, 2, 9, 8, 7, 6);
    EXPECT_EQ(coverage_mask(*img, black),
              "##....\n"
              "..##..\n"
              "....#.\n"
              "......\n");
    EXPECT_EQ(pixel(*img, 4, 2), (rgba{9, 8, 7, 6}));  // set, not blended

    // Drawn backwards the same line walks the other way but keeps its ends.
    auto back = filled_image(6, 4, black);
    draw_line(back.get(), 4, 2, 0, 0, 9, 8, 7, 6);
    EXPECT_EQ(pixel(*back, 0, 0), (rgba{9, 8, 7, 6}));
    EXPECT_EQ(pixel(*back, 4, 2), (rgba{9, 8, 7, 6}));
}

TEST(DrawLine, SinglePointAndClipping) {
    auto img = filled_image(4, 4, black);
    draw_line(img.get(), 2, 2, 2, 2, 255, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*img, black), "....\n....\n..#.\n....\n");

    auto clipped = filled_image(4, 3, black);
    draw_line(clipped.get(), -5, 1, 100, 1, 255, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*clipped, black), "....\n####\n....\n");
}

// The plain walk over the whole line: the pixels it plots inside w x h.
std::string reference_line_mask(int w, int h, long long x0, long long y0, long long x1, long long y1) {
    std::string mask;
    for (int y = 0; y < h; ++y) mask += std::string(static_cast<std::size_t>(w), '.') + "\n";
    const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const long long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx - dy;
    for (;;) {
        if (x0 >= 0 && y0 >= 0 && x0 < w && y0 < h) mask[static_cast<std::size_t>(y0 * (w + 1) + x0)] = '#';
        if (x0 == x1 && y0 == y1) break;
        const long long e2 = 2 * err;
        if (e2 > -dy) err -= dy, x0 += sx;
        if (e2 < dx) err += dx, y0 += sy;
    }
    return mask;
}

TEST(DrawLine, EndsFarOutsideGiveTheSamePixelsAsTheFullWalk) {
    // Lines that start, end or pass far outside are shortened to the buffer;
    // the pixels must stay those of the whole walk.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> near(-12, 20), far(-3000, 3000), pick(0, 3);
    for (int i = 0; i < 3000; ++i) {
        auto coord = [&] { return pick(rng) == 0 ? far(rng) : near(rng); };
        const int x0 = coord(), y0 = coord(), x1 = coord(), y1 = coord();
        auto img = filled_image(9, 6, black);
        draw_line(img.get(), x0, y0, x1, y1, 255, 255, 255, 255);
        ASSERT_EQ(coverage_mask(*img, black), reference_line_mask(9, 6, x0, y0, x1, y1))
            << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
}

TEST(DrawLine, ExtremeEndsDrawTheirPartWithoutWalkingBillionsOfPixels) {
    constexpr int lo = -2147483647 - 1, hi = 2147483647;
    auto horizontal = filled_image(8, 8, black);
    draw_line(horizontal.get(), lo, 3, hi, 3, 255, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*horizontal, black), reference_line_mask(8, 8, 0, 3, 7, 3));
    auto diagonal = filled_image(8, 8, black);
    draw_line(diagonal.get(), hi, hi, lo, lo, 255, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*diagonal, black), reference_line_mask(8, 8, 0, 0, 7, 7));
    // Scaled copies of a line through the origin make the same decisions there.
    for (const bool steep : {false, true}) {
        const long long big = 1LL << 30, small = 16;
        auto huge = filled_image(8, 8, black);
        const int b = static_cast<int>(big), h = static_cast<int>(big / 2);
        if (steep)
            draw_line(huge.get(), -h, -b, h, b, 255, 255, 255, 255);
        else
            draw_line(huge.get(), -b, -h, b, h, 255, 255, 255, 255);
        const std::string expected = steep ? reference_line_mask(8, 8, -small / 2, -small, small / 2, small)
                                           : reference_line_mask(8, 8, -small, -small / 2, small, small / 2);
        EXPECT_EQ(coverage_mask(*huge, black), expected) << steep;
    }
}

TEST(DrawLineTranslucent, BlendsAtAlpha210) {
    auto img = filled_image(3, 1, black);
    draw_line_translucent(img.get(), 0, 0, 1, 0, 255, 255, 255);
    EXPECT_EQ(pixel(*img, 0, 0), (rgba{210, 210, 210, 255}));
    EXPECT_EQ(pixel(*img, 1, 0), (rgba{210, 210, 210, 255}));
    EXPECT_EQ(pixel(*img, 2, 0), black);
    draw_line_translucent(nullptr, 0, 0, 1, 1, 1, 1, 1);
}

TEST(DrawLineAntialiased, CoincidentEndsDrawNothing) {
    auto img = filled_image(4, 4, black);
    draw_line_antialiased(img.get(), 1, 1, 1, 1, 255, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*img, black), "....\n....\n....\n....\n");
}

TEST(DrawLineAntialiased, HorizontalLineIsFullCoverageOnOneRow) {
    auto img = filled_image(12, 8, black);
    draw_line_antialiased(img.get(), 0, 5, 10, 5, 255, 255, 255, 255);
    for (int x = 0; x <= 10; ++x) {
        EXPECT_EQ(pixel(*img, x, 5), (rgba{255, 255, 255, 255})) << x;
        EXPECT_EQ(pixel(*img, x, 6), black) << x;
        EXPECT_EQ(pixel(*img, x, 4), black) << x;
    }
    EXPECT_EQ(pixel(*img, 11, 5), black);
}

TEST(DrawLineAntialiased, SplitsCoverageBetweenNeighbouringRows) {
    auto img = filled_image(6, 3, black);
    draw_line_antialiased(img.get(), 0, 0, 4, 1, 255, 255, 255, 255);
    // Gradient 1/4: the intermediate columns share 0.75/0.25, 0.5/0.5, 0.25/0.75.
    const std::uint8_t row0[] = {255, 191, 127, 63, 0};
    const std::uint8_t row1[] = {0, 63, 127, 191, 255};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(pixel(*img, x, 0)[0], row0[x]) << x;
        EXPECT_EQ(pixel(*img, x, 1)[0], row1[x]) << x;
    }
    // A steep line is the same with the axes swapped.
    auto steep = filled_image(3, 6, black);
    draw_line_antialiased(steep.get(), 0, 0, 1, 4, 255, 255, 255, 255);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(pixel(*steep, 0, y)[0], row0[y]) << y;
        EXPECT_EQ(pixel(*steep, 1, y)[0], row1[y]) << y;
    }
}

TEST(DrawLineAntialiased, LineFromAboveTheTopEdgeUsesFloorParts) {
    // At column 3 the line is at y = -0.857: row 0 gets the 0.143 share of
    // coverage. Truncated parts would give it 1.857 (a full-strength pixel).
    auto img = filled_image(8, 4, black);
    draw_line_antialiased(img.get(), 0, -3, 7, 2, 255, 255, 255, 255);
    EXPECT_EQ(pixel(*img, 0, 0)[0], 0);
    EXPECT_EQ(pixel(*img, 2, 0)[0], 0);
    EXPECT_EQ(pixel(*img, 3, 0)[0], 36);
    EXPECT_EQ(pixel(*img, 7, 2)[0], 255);  // the end point at full strength
}

TEST(DrawLineAntialiased, FarAwayEndsDrawTheVisiblePartSafely) {
    // From x -2^31 to 2^31 - 1 the line climbs one row: across the buffer it
    // sits half way, so rows 0 and 1 share the coverage.
    auto img = filled_image(4, 4, black);
    draw_line_antialiased(img.get(), -2147483647 - 1, 0, 2147483647, 1, 255, 255, 255, 255);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(pixel(*img, x, 0), (rgba{127, 127, 127, 255})) << x;
        EXPECT_EQ(pixel(*img, x, 1), (rgba{127, 127, 127, 255})) << x;
        EXPECT_EQ(pixel(*img, x, 2), black) << x;
    }
    // A steep line leaving downwards for ever: column 0 at full strength.
    auto steep = filled_image(4, 4, black);
    draw_line_antialiased(steep.get(), 0, 0, 3, 2147483647, 255, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*steep, black), "#...\n#...\n#...\n#...\n");
    // Lines wholly before or after the buffer along their walk draw nothing.
    auto none = filled_image(4, 4, black);
    draw_line_antialiased(none.get(), -2147483647 - 1, 1, -3, 2, 255, 255, 255, 255);
    draw_line_antialiased(none.get(), 6, 1, 2147483647, 2, 255, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*none, black), "....\n....\n....\n....\n");
}

TEST(DrawLineAntialiased, FarAwayEndsGiveTheBytesOfTheSameLineNearby) {
    // Slope 1/2 through the origin: the running position is exact in floats,
    // so a line with ends 2^26 away must leave exactly the bytes of one with
    // ends 16 away (which is walked in full).
    for (const bool steep : {false, true}) {
        const int big = 1 << 26, small = 16;
        auto far_img = filled_image(8, 8, black);
        auto near_img = filled_image(8, 8, black);
        if (steep) {
            draw_line_antialiased(far_img.get(), -big / 2, -big, big / 2, big, 255, 255, 255, 255);
            draw_line_antialiased(near_img.get(), -small / 2, -small, small / 2, small, 255, 255, 255, 255);
        } else {
            draw_line_antialiased(far_img.get(), -big, -big / 2, big, big / 2, 255, 255, 255, 255);
            draw_line_antialiased(near_img.get(), -small, -small / 2, small, small / 2, 255, 255, 255, 255);
        }
        EXPECT_EQ(std::memcmp(far_img->pixels, near_img->pixels, 8 * 8 * 4), 0) << steep;
        EXPECT_NE(coverage_mask(*near_img, black).find('#'), std::string::npos);
    }
}

}  // namespace
}  // namespace velmar::gamedev::core
