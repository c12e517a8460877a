/*
 * Checks nearest-neighbour copying, opacity blending and crossfading between images of different
 * sizes, and bilinear sampling. The larger tests work the expected bytes out one pixel at a time
 * with a plain formula and ask for exact equality, so code that takes several pixels at once must
 * round as the single pixel does. The row versions are run in bands, some out of order, and must
 * add up to the bytes of the whole call. The crossfade test that switches the blend path puts back
 * the one it found.
 */
#include "core/image_scaling.h"

#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/row_blend.h"
#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

using testing::filled_image;
using testing::pixel;
using testing::rgba;
using testing::set_pixel;

// 4x4 image whose pixel (x, y) is (x, y, x + 4y, 255).
owned_pixels numbered_4x4() {
    // Blue numbers the pixels, so a wrong source pixel shows up: (2, 1) holds (2, 1, 6, 255).
    owned_pixels img(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            set_pixel(*img, x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                   static_cast<std::uint8_t>(x + 4 * y), 255});
    return img;
}

TEST(BlitScaled, EqualSizesCopyBytesExactly) {
    auto src = numbered_4x4();
    // An alpha of 6 shows that equal sizes copy all four bytes, without blending or forcing alpha
    // to 255.
    set_pixel(*src, 2, 1, {9, 8, 7, 6});
    auto dst = filled_image(4, 4, {1, 1, 1, 1});
    blit_scaled(src.get(), dst.get());
    EXPECT_EQ(std::memcmp(src->pixels, dst->pixels, 4 * 4 * 4), 0);
}

TEST(BlitScaled, NearestNeighbourDownAndUp) {
    auto src = numbered_4x4();
    auto half = filled_image(2, 2, {0, 0, 0, 0});
    // The ratio is 4 / 2 = 2, so destination 1 reads source 2; source columns and rows 1 and 3 are
    // skipped.
    blit_scaled(src.get(), half.get());
    EXPECT_EQ(pixel(*half, 0, 0), pixel(*src, 0, 0));
    EXPECT_EQ(pixel(*half, 1, 0), pixel(*src, 2, 0));
    EXPECT_EQ(pixel(*half, 0, 1), pixel(*src, 0, 2));
    EXPECT_EQ(pixel(*half, 1, 1), pixel(*src, 2, 2));

    auto wide = filled_image(8, 1, {0, 0, 0, 0});
    blit_scaled(src.get(), wide.get());
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(*wide, x, 0), pixel(*src, x / 2, 0)) << x;
}

TEST(BlitScaled, EveryPixelFollowsTheNearestNeighbourRule) {
    // Every destination pixel (x, y) is the source pixel ((int)(x * sw / dw), (int)(y * sh / dh)), clamped,
    // with an axis of equal sides taken as is: up and down by odd ratios, one axis equal, the editor's
    // preview scaled to a full-HD window, and rows wider than the columns the copy works out at once.
    // Row bands (as threads take them, in any order) give the same bytes.
    struct sizes {
        int sw, sh, dw, dh;
    };
    const sizes cases[] = {{5, 3, 11, 9},      {11, 9, 5, 3},     {7, 4, 7, 10},   {7, 10, 3, 10},
                           {1280, 720, 1920, 1080}, {3000, 2, 4100, 5}, {4100, 5, 2049, 3}, {1, 1, 3, 2}};
    for (const sizes& c : cases) {
        owned_pixels src(c.sw, c.sh);
        // The factor below is odd, so multiplying by it is one-to-one in 32 bits and no two pixels
        // are equal; unsigned overflow simply wraps.
        for (int i = 0; i < c.sw * c.sh; ++i) {
            // A different pixel everywhere, so a wrong row or column shows.
            const std::uint32_t v = static_cast<std::uint32_t>(i) * 2654435761u;
            std::memcpy(src->pixels + static_cast<std::size_t>(i) * 4u, &v, 4);
        }
        auto dst = filled_image(c.dw, c.dh, {1, 2, 3, 4});
        blit_scaled(src.get(), dst.get());
        const float rx = static_cast<float>(c.sw) / static_cast<float>(c.dw);
        const float ry = static_cast<float>(c.sh) / static_cast<float>(c.dh);
        // From 5 to 11 wide, column 10 reads (int)(10 * 0.4545) = 4. The limit to side - 1 covers
        // a product that rounds up to the side itself, and the early return keeps an equal axis
        // exact.
        const auto source_of = [](int i, float ratio, int side) {
            if (ratio == 1.0f) return i;
            const int s = static_cast<int>(static_cast<float>(i) * ratio);
            return s < side ? s : side - 1;
        };
        // Counted rather than checked one by one: the full-HD case has over two million pixels,
        // and a failure could print a message for each.
        int wrong = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                if (pixel(*dst, x, y) != pixel(*src, source_of(x, rx, c.sw), source_of(y, ry, c.sh))) ++wrong;
        EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;

        auto banded = filled_image(c.dw, c.dh, {1, 2, 3, 4});
        // Each band ends where the next begins by the same integer division, so no row is missed
        // or done twice. With 2 rows the bands are 1 to 2, 0 to 1 and the empty 0 to 0, which must
        // do nothing.
        for (int band = 2; band >= 0; --band) blit_scaled_rows(src.get(), banded.get(), band * c.dh / 3, (band + 1) * c.dh / 3);
        EXPECT_EQ(std::memcmp(banded->pixels, dst->pixels, static_cast<std::size_t>(c.dw) * c.dh * 4), 0)
            << "bands of " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

TEST(BlitScaled, MissingImagesDoNothing) {
    auto dst = filled_image(2, 2, {5, 5, 5, 5});
    blit_scaled(nullptr, dst.get());
    pixel_data empty;
    blit_scaled(&empty, dst.get());
    blend_scaled(&empty, dst.get(), 1.0f);
    crossfade_scaled(&empty, dst.get(), dst.get(), 0.5f);
    EXPECT_EQ(testing::coverage_mask(*dst, {5, 5, 5, 5}), "..\n..\n");
}

TEST(BlendScaled, BlendsAtOpacityLimitedToOne) {
    auto src = filled_image(1, 1, {100, 150, 200, 255});
    auto dst = filled_image(2, 2, {0, 0, 0, 255});
    blend_scaled(src.get(), dst.get(), 0.5f);
    EXPECT_EQ(pixel(*dst, 1, 1), (rgba{50, 75, 100, 255}));

    auto at_one = filled_image(2, 2, {40, 40, 40, 255});
    auto at_two = filled_image(2, 2, {40, 40, 40, 255});
    auto translucent = filled_image(2, 2, {200, 10, 90, 100});
    blend_scaled(translucent.get(), at_one.get(), 1.0f);
    // The source has alpha 100, so an opacity of 2 that was not limited would give a different mix
    // from 1.
    blend_scaled(translucent.get(), at_two.get(), 2.0f);
    EXPECT_EQ(std::memcmp(at_one->pixels, at_two->pixels, 16), 0);

    auto untouched = filled_image(2, 2, {40, 40, 40, 255});
    blend_scaled(translucent.get(), untouched.get(), 0.0f);
    blend_scaled(translucent.get(), untouched.get(), -1.0f);
    EXPECT_EQ(testing::coverage_mask(*untouched, {40, 40, 40, 255}), "..\n..\n");

    // A transparent source pixel leaves the destination.
    auto clear = filled_image(1, 1, {255, 255, 255, 0});
    blend_scaled(clear.get(), untouched.get(), 1.0f);
    EXPECT_EQ(pixel(*untouched, 0, 0), (rgba{40, 40, 40, 255}));
}

TEST(BlendScaled, TranslucentSourceAtPartialOpacity) {
    // e = 100/255 * 0.5 = 0.196, o = 0.804: colours s*e + d*o + 0.5 truncated;
    // alpha d.a*o + s.a*opacity + 0.5 = 80.39 + 50 + 0.5.
    auto src = filled_image(1, 1, {200, 10, 90, 100});
    auto dst = filled_image(1, 1, {40, 40, 40, 100});
    blend_scaled(src.get(), dst.get(), 0.5f);
    EXPECT_EQ(pixel(*dst, 0, 0), (rgba{71, 34, 50, 130}));
}

TEST(CrossfadeScaled, MixesEachImageOverBlack) {
    auto a = filled_image(1, 1, {200, 0, 0, 255});
    auto b = filled_image(2, 2, {0, 100, 0, 128});
    auto dst = filled_image(3, 3, {7, 7, 7, 7});
    crossfade_scaled(a.get(), b.get(), dst.get(), 0.5f);
    // Half of each: red 200 * 0.5 = 100; green 100 * 128/255 * 0.5 = 25.1; alpha 255 * 0.5 + 128 *
    // 0.5 + 0.5 = 192. The old 7s leave no trace, since the destination is overwritten.
    EXPECT_EQ(pixel(*dst, 2, 2), (rgba{100, 25, 0, 192}));

    auto at_zero = filled_image(3, 3, {7, 7, 7, 7});
    auto below = filled_image(3, 3, {7, 7, 7, 7});
    crossfade_scaled(a.get(), b.get(), at_zero.get(), 0.0f);
    // A fade position below 0 acts as 0, which shows only the first image; one above 1 acts as 1,
    // the second.
    crossfade_scaled(a.get(), b.get(), below.get(), -1.0f);
    EXPECT_EQ(pixel(*at_zero, 1, 1), (rgba{200, 0, 0, 255}));
    EXPECT_EQ(std::memcmp(at_zero->pixels, below->pixels, 36), 0);

    auto at_one = filled_image(1, 1, {0, 0, 0, 0});
    crossfade_scaled(a.get(), b.get(), at_one.get(), 3.0f);
    EXPECT_EQ(pixel(*at_one, 0, 0), (rgba{0, 50, 0, 128}));  // b over black
}

TEST(BlendScaled, SameSizeRowsMatchTheOnePixelRule) {
    // Equal sizes take four pixels at a time: every pixel as the rule, clear and opaque sources,
    // alpha past 255 capped, a width that ends inside a group of four.
    owned_pixels src(11, 3);
    for (int i = 0; i < 11 * 3 * 4; ++i) src->pixels[i] = static_cast<std::uint8_t>(i * 97 + 13);
    for (int i = 0; i < 11 * 3; i += 5) src->pixels[i * 4 + 3] = 0;
    // This loop comes second, so pixel 30, picked by both, ends up opaque.
    for (int i = 2; i < 11 * 3; i += 7) src->pixels[i * 4 + 3] = 255;
    for (const float opacity : {0.45f, 1.0f, 8.0f}) {
        owned_pixels dst(11, 3);
        for (int i = 0; i < 11 * 3 * 4; ++i) dst->pixels[i] = static_cast<std::uint8_t>(i * 61 + 200);
        // Copied before the blend, because the rule mixes into the destination's own bytes; the
        // destination is refilled for each opacity for the same reason.
        std::vector<std::uint8_t> expected(dst->pixels, dst->pixels + 11 * 3 * 4);
        const float c = opacity < 1.0f ? opacity : 1.0f;
        for (int i = 0; i < 11 * 3; ++i) {
            const std::uint8_t* s = src->pixels + i * 4;
            std::uint8_t* d = expected.data() + i * 4;
            const float sa = static_cast<float>(s[3]);
            const float e = (sa / 255.0f) * c;
            if (e <= 0.0f) continue;
            const float o = 1.0f - e;
            // The bytes are compared exactly, so the operations and their order matter: float
            // results just either side of a whole number truncate to different bytes.
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(s[k]) * e + static_cast<float>(d[k]) * o + 0.5f));
            const int a = static_cast<int>(static_cast<float>(d[3]) * o + sa * c + 0.5f);
            d[3] = static_cast<std::uint8_t>(a > 255 ? 255 : a);
        }
        blend_scaled(src.get(), dst.get(), opacity);
        EXPECT_EQ(std::vector<std::uint8_t>(dst->pixels, dst->pixels + 11 * 3 * 4), expected) << opacity;
    }
}

TEST(CrossfadeScaled, SameSizeRowsMatchTheOnePixelRuleOnEveryPath) {
    // Two scenes of the frame's size fade sixteen and four pixels at a time: every pixel as the
    // rule, clear and opaque pixels, a width that ends inside both groups.
    constexpr int w = 37, h = 3, n = w * h;
    // 37 columns are two groups of sixteen, one of four and one pixel left over, so a row can
    // reach each group size.
    owned_pixels a(w, h);
    owned_pixels b(w, h);
    for (int i = 0; i < n * 4; ++i) {
        a->pixels[i] = static_cast<std::uint8_t>(i * 97 + 13);
        b->pixels[i] = static_cast<std::uint8_t>(i * 61 + 200);
    }
    for (int i = 0; i < n; i += 5) a->pixels[i * 4 + 3] = 0;
    for (int i = 2; i < n; i += 7) b->pixels[i * 4 + 3] = 255;
    // The path is shared state that outlives the test, so it is read here and set back at the end.
    // The checks in between are EXPECT, which carry on after a failure; an ASSERT would return
    // before the path is restored.
    const blend_path saved = active_blend_path();
    for (const float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(n) * 4u);
        const float u = 1.0f - t;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* pa = a->pixels + i * 4;
            const std::uint8_t* pb = b->pixels + i * 4;
            std::uint8_t* d = expected.data() + i * 4;
            // Colours are weighted by their own alpha before the mix, alpha itself only by the
            // fade, so a clear pixel adds no colour.
            const float fa = static_cast<float>(pa[3]) / 255.0f;
            const float fb = static_cast<float>(pb[3]) / 255.0f;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<std::uint8_t>(static_cast<int>(
                    static_cast<float>(pb[k]) * fb * t + static_cast<float>(pa[k]) * fa * u + 0.5f));
            d[3] = static_cast<std::uint8_t>(
                static_cast<int>(static_cast<float>(pb[3]) * t + static_cast<float>(pa[3]) * u + 0.5f));
        }
        for (const blend_path path : {blend_path::sse2, blend_path::avx2, blend_path::avx512}) {
            // A path that cannot be forced is passed over, so the test still runs with those that
            // can.
            if (!force_blend_path(path)) continue;
            owned_pixels dst(w, h);
            crossfade_scaled(a.get(), b.get(), dst.get(), t);
            EXPECT_EQ(std::vector<std::uint8_t>(dst->pixels, dst->pixels + n * 4), expected)
                << "t " << t << ", path " << static_cast<int>(path);
        }
    }
    force_blend_path(saved);
}

TEST(ScaledRows, BandsGiveTheWholeCallsBytes) {
    // Row bands (as the frame spreads them over threads) resampling up and down, translucent.
    owned_pixels a(5, 3);
    owned_pixels b(11, 9);
    for (int i = 0; i < 5 * 3 * 4; ++i) a->pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (int i = 0; i < 11 * 9 * 4; ++i) b->pixels[i] = static_cast<std::uint8_t>(i * 53 + 5);
    const auto bytes = [](const owned_pixels& p) {
        return std::vector<std::uint8_t>(p->pixels, p->pixels + static_cast<std::size_t>(p->width) * p->height * 4);
    };
    for (const float opacity : {0.6f, 1.0f}) {
        auto whole = filled_image(7, 10, {30, 60, 90, 120});
        auto banded = filled_image(7, 10, {30, 60, 90, 120});
        blend_scaled(b.get(), whole.get(), opacity);
        // The bands cover the ten rows once each, one of them a single row. Blending reads the
        // destination, so a row done twice would come out different.
        for (const auto& [first, end] : {std::pair{0, 3}, std::pair{3, 4}, std::pair{4, 10}}) {
            blend_scaled_rows(b.get(), banded.get(), opacity, first, end);
        }
        EXPECT_EQ(bytes(banded), bytes(whole)) << opacity;
    }
    auto whole = filled_image(7, 10, {1, 2, 3, 4});
    auto banded = filled_image(7, 10, {1, 2, 3, 4});
    crossfade_scaled(a.get(), b.get(), whole.get(), 0.3f);
    // The lower half goes first; a crossfade does not read the destination, so the order cannot
    // matter as long as the halves meet at row 5.
    crossfade_scaled_rows(a.get(), b.get(), banded.get(), 0.3f, 5, 10);
    crossfade_scaled_rows(a.get(), b.get(), banded.get(), 0.3f, 0, 5);
    EXPECT_EQ(bytes(banded), bytes(whole));
}

TEST(SampleBilinearClamped, InterpolatesAndRepeatsTheEdge) {
    owned_pixels img(2, 2);
    set_pixel(*img, 0, 0, {0, 0, 0, 0});
    set_pixel(*img, 1, 0, {100, 0, 0, 0});
    set_pixel(*img, 0, 1, {0, 200, 0, 0});
    set_pixel(*img, 1, 1, {100, 200, 0, 40});
    const float_rgba mid = sample_bilinear_clamped(*img, 0.25f, 0.5f);
    // A quarter along x and half along y: red 100 * 0.25 = 25, green 200 * 0.5 = 100, alpha 40 *
    // 0.25 * 0.5 = 5.
    EXPECT_FLOAT_EQ(mid.r, 25.0f);
    EXPECT_FLOAT_EQ(mid.g, 100.0f);
    EXPECT_FLOAT_EQ(mid.a, 5.0f);
    // Past the last pixel both corners coincide: the edge repeats.
    const float_rgba edge = sample_bilinear_clamped(*img, 1.5f, 1.75f);
    EXPECT_FLOAT_EQ(edge.r, 100.0f);
    EXPECT_FLOAT_EQ(edge.g, 200.0f);
}

}  // namespace
}  // namespace velmar::gamedev::core
