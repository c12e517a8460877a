/*
 * Draws into small in-memory images and checks the pixels left behind. The fill_rect tests cover
 * corner order, clipping and blending, with blend_pixel called once per pixel on a second image as
 * the reference. The blit_alpha tests cover the three cases of source alpha and placements that
 * leave part or all of the source outside the target. Where only the shape matters, coverage_mask
 * compares the image with its grey background and gives one line of text per row.
 */
#include "core/rect_drawing.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/pixel_blend.h"
#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

using testing::coverage_mask;
using testing::filled_image;
using testing::pixel;
using testing::rgba;
using testing::set_pixel;

constexpr rgba grey{50, 50, 50, 255};

TEST(FillRect, CornersInAnyOrderAreInclusiveAndClipped) {
    auto img = filled_image(24, 24, grey);
    // The x corners come in reverse order. Both ends count, so x 5 to 10 and y 10 to 20 make 6 by
    // 11 pixels.
    fill_rect(img.get(), 10, 10, 5, 20, 1, 2, 3, 255);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool inside = x >= 5 && x <= 10 && y >= 10 && y <= 20;
            EXPECT_EQ(pixel(*img, x, y), (inside ? rgba{1, 2, 3, 255} : grey)) << x << "," << y;
        }

    auto clipped = filled_image(4, 3, grey);
    // Equal y corners still fill one row, because the ends are inclusive; x is cut to 0 to 3.
    fill_rect(clipped.get(), -100, 1, 100, 1, 9, 9, 9, 255);
    EXPECT_EQ(coverage_mask(*clipped, grey), "....\n####\n....\n");
    // These three calls must change nothing: one rectangle lies past the bottom right, one before
    // the top left, and the last covers the whole image with alpha 0.
    fill_rect(clipped.get(), 10, 10, 20, 20, 9, 9, 9, 255);
    fill_rect(clipped.get(), -9, -9, -1, -1, 9, 9, 9, 255);
    fill_rect(clipped.get(), 0, 0, 3, 2, 9, 9, 9, 0);
    EXPECT_EQ(coverage_mask(*clipped, grey), "....\n####\n....\n");
}

TEST(FillRect, TranslucentMatchesBlendPixel) {
    auto rect = filled_image(3, 3, {200, 10, 90, 170});
    auto single = filled_image(3, 3, {200, 10, 90, 170});
    fill_rect(rect.get(), 0, 0, 2, 2, 30, 60, 250, 128);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) blend_pixel(single.get(), x, y, 30, 60, 250, 128);
    // 36 bytes are 3 by 3 pixels of 4 bytes, so the resulting alpha is compared along with the
    // colours.
    EXPECT_EQ(std::memcmp(rect->pixels, single->pixels, 36), 0);
    // Opaque writes alpha 255 whatever was there.
    fill_rect(rect.get(), 1, 1, 1, 1, 4, 5, 6, 255);
    EXPECT_EQ(pixel(*rect, 1, 1), (rgba{4, 5, 6, 255}));
}

// Rows that repeat the row above take its result: rows that differ in one pixel at either end of the
// span, only outside it, or repeat a row further up must still come out as blended one by one.
TEST(FillRect, RepeatedRowsMatchBlendPixelWhateverDiffers) {
    struct row_case {
        const char* name;
        int changed_x;  // -1: the row is the plain pattern
        rgba changed_to;
    };
    // The span filled below is x 3 to 36, so changes at 2 and 37 leave a row equal to the plain
    // one inside the span.
    const row_case rows[] = {
        {"plain", -1, {}},           {"plain again", -1, {}},         {"first span pixel", 3, {1, 2, 3, 200}},
        {"same as above", 3, {1, 2, 3, 200}}, {"last span pixel", 36, {9, 9, 9, 240}}, {"plain", -1, {}},
        {"left of span", 2, {0, 0, 0, 0}},    {"right of span", 37, {7, 7, 7, 7}},     {"alpha only", 20, {60, 61, 62, 99}},
        {"plain", -1, {}},           {"plain", -1, {}},               {"plain", -1, {}},
    };
    for (const std::uint8_t alpha : {1, 90, 200, 254, 255}) {
        const int h = static_cast<int>(std::size(rows));
        auto rect = filled_image(40, h, grey);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 40; ++x) {
                // Neighbouring columns differ in red and blue, so a result taken from the wrong
                // column shows. Over 40 columns x * 6 reaches 234 and 250 - x falls to 211, both
                // within a byte.
                set_pixel(*rect, x, y, {static_cast<std::uint8_t>(x * 6), 80, static_cast<std::uint8_t>(250 - x), 230});
                if (rows[y].changed_x == x) set_pixel(*rect, x, y, rows[y].changed_to);
            }
        owned_pixels single(40, h);
        // The copy has to be taken before fill_rect runs, so that both images start from the same
        // pixels.
        std::memcpy(single->pixels, rect->pixels, static_cast<std::size_t>(40) * h * 4);
        fill_rect(rect.get(), 3, 0, 36, h - 1, 30, 160, 250, alpha);
        for (int y = 0; y < h; ++y)
            for (int x = 3; x <= 36; ++x) blend_pixel(single.get(), x, y, 30, 160, 250, alpha);
        // All 40 columns are compared, which also proves that the pixels left and right of the
        // span stay untouched.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(pixel(*rect, x, y), pixel(*single, x, y))
                    << "alpha " << int(alpha) << " row " << y << " (" << rows[y].name << ") x " << x;
    }
}

TEST(BlitAlpha, SkipsCopiesOrBlendsPerSourceAlpha) {
    owned_pixels src(2, 1);
    set_pixel(*src, 0, 0, {10, 20, 30, 0});
    set_pixel(*src, 1, 0, {10, 20, 30, 255});
    auto dst = filled_image(3, 1, {255, 255, 255, 100});
    blit_alpha(src.get(), dst.get(), 0, 0);
    // Source alpha 0 leaves the target pixel whole, its alpha of 100 included; source alpha 255
    // replaces all four bytes.
    EXPECT_EQ(pixel(*dst, 0, 0), (rgba{255, 255, 255, 100}));
    EXPECT_EQ(pixel(*dst, 1, 0), (rgba{10, 20, 30, 255}));

    owned_pixels half(1, 1);
    set_pixel(*half, 0, 0, {0, 0, 0, 128});
    auto white = filled_image(1, 1, {255, 255, 255, 255});
    blit_alpha(half.get(), white.get(), 0, 0);
    // Black at alpha 128 over white keeps 255 * (255 - 128) / 255 = 127 of each colour, and the
    // opaque target stays opaque.
    EXPECT_EQ(pixel(*white, 0, 0), (rgba{127, 127, 127, 255}));
}

TEST(BlitAlpha, NegativePlacementDrawsOnlyTheVisiblePart) {
    owned_pixels src(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            set_pixel(*src, x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
    auto dst = filled_image(4, 4, grey);
    // Target pixel (x, y) shows source pixel (x + 3, y + 3), so only source columns and rows 3 and
    // 4 remain visible, as a 2 by 2 block.
    blit_alpha(src.get(), dst.get(), -3, -3);
    EXPECT_EQ(coverage_mask(*dst, grey), "##..\n##..\n....\n....\n");
    EXPECT_EQ(pixel(*dst, 0, 0), (rgba{3, 3, 0, 255}));
    EXPECT_EQ(pixel(*dst, 1, 1), (rgba{4, 4, 0, 255}));

    auto far = filled_image(4, 4, grey);
    blit_alpha(src.get(), far.get(), 2, 3);
    EXPECT_EQ(coverage_mask(*far, grey), "....\n....\n....\n..##\n");
    // A placement near the limits of int and a null source must both leave the earlier result as
    // it was.
    blit_alpha(src.get(), far.get(), 2147483000, -2147483000);
    blit_alpha(nullptr, far.get(), 0, 0);
    EXPECT_EQ(coverage_mask(*far, grey), "....\n....\n....\n..##\n");
}

}  // namespace
}  // namespace velmar::gamedev::core
