/*
 * Checks that the row blenders give, byte for byte, what blend_over_integer gives one pixel at a
 * time, on whichever of the SSE2 and AVX2 paths the machine supports. Each test forces a path,
 * blends one copy of a row by the reference way and another through the row function, and compares
 * the buffers, alpha included. Shadowed rows are compared with three separate row calls instead,
 * so they rest on the earlier tests of those calls. The forced path is global state, which
 * path_scope restores when a test ends.
 */
#include "core/row_blend.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/pixel_blend.h"

namespace velmar::gamedev::core {
namespace {

// Puts the path back for the tests that follow.
class path_scope {
public:
    // Must be constructed before the first force_blend_path(), because it saves whatever path is
    // active now. The destructor also runs when a failed ASSERT returns early from the test.
    path_scope() : saved_(active_blend_path()) {}
    ~path_scope() { force_blend_path(saved_); }
    path_scope(const path_scope&) = delete;
    path_scope& operator=(const path_scope&) = delete;

private:
    blend_path saved_;
};

// Keeps only paths the machine can run, so the ASSERT_TRUE around force_blend_path() in the tests
// does not fail merely because a CPU lacks AVX2.
std::vector<blend_path> supported_paths() {
    std::vector<blend_path> paths;
    for (blend_path p : {blend_path::sse2, blend_path::avx2})
        if (blend_path_supported(p)) paths.push_back(p);
    return paths;
}

const char* name_of(blend_path p) { return p == blend_path::avx2 ? "avx2" : "sse2"; }

// Every destination alpha once, with channels that sweep through their range independently.
std::vector<std::uint8_t> sweep_row(std::uint32_t seed) {
    // 256 pixels of four bytes each, with the alpha in the last byte.
    std::vector<std::uint8_t> row(256 * 4);
    std::uint32_t state = seed;
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Unsigned arithmetic wraps modulo 2^32, so this generator is well defined and the
            // same seed gives the same row on each run. The top byte is used because the low bits
            // of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            row[i * 4 + c] = static_cast<std::uint8_t>(state >> 24);
        }
        // The alpha equals the pixel index, so the position of a mismatch also tells its
        // destination alpha.
        row[i * 4 + 3] = static_cast<std::uint8_t>(i);
    }
    return row;
}

TEST(RowBlend, ColourRowsMatchTheOnePixelRuleForEveryAlphaOnEveryPath) {
    path_scope scope;
    const std::uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {18, 20, 30}, {128, 145, 225}, {7, 200, 91}};
    for (blend_path path : supported_paths()) {
        ASSERT_TRUE(force_blend_path(path));
        for (int a = 0; a < 256; ++a)
            for (const auto& c : colours) {
                // The seed varies with alpha and the first channel: alpha 2 with colour 18, 20, 30
                // gives 2 * 7 + 18 = 32.
                std::vector<std::uint8_t> want = sweep_row(static_cast<std::uint32_t>(a) * 7u + c[0]);
                // Copied before the loop below blends want in place, so both start from the same
                // destination.
                std::vector<std::uint8_t> got = want;
                for (int i = 0; i < 256; ++i)
                    blend_over_integer(want.data() + i * 4, c[0], c[1], c[2], static_cast<std::uint32_t>(a));
                blend_color_row(got.data(), 256, c[0], c[1], c[2], static_cast<std::uint8_t>(a));
                ASSERT_EQ(got, want) << name_of(path) << " alpha " << a << " colour " << int(c[0]) << ","
                                     << int(c[1]) << "," << int(c[2]);
            }
    }
}

TEST(RowBlend, PixelRowsMatchTheOnePixelRuleWithClearAndOpaqueRunsOnEveryPath) {
    path_scope scope;
    // Source alphas: a sweep, then runs of 8 and 4 wholly clear or opaque pixels, then mixed groups.
    std::vector<std::uint8_t> src = sweep_row(99);
    // These 40 pixels follow the 256 of the sweep, so the first run starts at a multiple of eight.
    // Pixels 256 to 263 are clear and 264 to 271 opaque; 272 to 279 are four clear then four
    // opaque, which is uniform for a group of four but mixed for a group of eight.
    const int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0,
                         255, 255, 255, 255, 0, 255, 0, 255, 1, 254, 255, 0, 128, 0, 0, 0, 255, 255, 255, 17};
    for (int e : extra) src.insert(src.end(), {11, 222, 33, static_cast<std::uint8_t>(e)});
    const std::int64_t n = static_cast<std::int64_t>(src.size() / 4);
    for (blend_path path : supported_paths()) {
        ASSERT_TRUE(force_blend_path(path));
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            std::vector<std::uint8_t> dst = sweep_row(seed);
            // sweep_row() gives 256 pixels; the 40 added here have all four bytes 77, so the runs
            // above lie over a translucent destination.
            dst.resize(src.size(), 77);
            std::vector<std::uint8_t> want = dst;
            for (std::int64_t i = 0; i < n; ++i) {
                const std::uint8_t* s = src.data() + i * 4;
                blend_over_integer(want.data() + i * 4, s[0], s[1], s[2], s[3]);
            }
            // Every start and length around the vector widths, so heads and tails meet each case.
            for (std::int64_t start : {0, 1, 3, 5}) {
                for (std::int64_t count : {0, 1, 3, 4, 7, 8, 9, 17, 100}) {
                    std::vector<std::uint8_t> got = dst;
                    std::vector<std::uint8_t> expected = dst;
                    // Only the piece takes blended bytes and the rest stays as in dst, so a write
                    // outside the piece fails the comparison. Start 3 with count 9 replaces bytes
                    // 12 to 47, which are pixels 3 to 11.
                    std::copy(want.begin() + start * 4, want.begin() + (start + count) * 4, expected.begin() + start * 4);
                    blend_pixel_row(src.data() + start * 4, got.data() + start * 4, count);
                    ASSERT_EQ(got, expected) << name_of(path) << " start " << start << " count " << count;
                }
            }
            std::vector<std::uint8_t> whole = dst;
            // The pieces above end at pixel 104 at the latest (start 5, count 100), so only this
            // call reaches the clear and opaque runs from pixel 256 on.
            blend_pixel_row(src.data(), whole.data(), n);
            ASSERT_EQ(whole, want) << name_of(path) << " whole row, seed " << seed;
        }
    }
}

TEST(RowBlend, OpaqueAndClearColoursWriteOrLeaveWithoutBlending) {
    path_scope scope;
    for (blend_path path : supported_paths()) {
        ASSERT_TRUE(force_blend_path(path));
        std::vector<std::uint8_t> row = sweep_row(5);
        const std::vector<std::uint8_t> before = row;
        // Alpha 0 must leave each byte alone, including the colour bytes of pixel 0, whose own
        // alpha is 0.
        blend_color_row(row.data(), 256, 1, 2, 3, 0);
        EXPECT_EQ(row, before) << name_of(path);
        // Starts at byte 4, which is pixel 1, and covers five pixels, so one is left over after a
        // group of four and both neighbours must survive.
        blend_color_row(row.data() + 4, 5, 1, 2, 3, 255);
        for (int i = 0; i < 256; ++i) {
            const bool inside = i >= 1 && i <= 5;
            const std::uint8_t* p = row.data() + i * 4;
            if (inside)
                EXPECT_TRUE(p[0] == 1 && p[1] == 2 && p[2] == 3 && p[3] == 255) << name_of(path) << " pixel " << i;
            else
                EXPECT_TRUE(std::equal(p, p + 4, before.data() + i * 4)) << name_of(path) << " pixel " << i;
        }
    }
}

// Runs of one destination alpha (and one source alpha), as over an opaque frame or inside a panel: every
// pair of alphas, and runs that change in the middle of a vector group.
TEST(RowBlend, RunsOfSharedAlphasMatchTheOnePixelRuleOnEveryPath) {
    path_scope scope;
    for (blend_path path : supported_paths()) {
        ASSERT_TRUE(force_blend_path(path));
        // Source alphas 0 and 255 are left to the tests above; this loop takes the ones that
        // really mix.
        for (int a = 1; a < 255; ++a)
            for (int da = 0; da < 256; ++da) {
                // Swapping the two factors gives source and destination different seeds unless a
                // equals da: a = 1 and da = 2 give 258 and 513.
                std::vector<std::uint8_t> dst = sweep_row(static_cast<std::uint32_t>(a * 256 + da));
                std::vector<std::uint8_t> src = sweep_row(static_cast<std::uint32_t>(da * 256 + a));
                // 19 pixels are two groups of eight and three over, or four groups of four and
                // three over, so both grouped and leftover pixels occur.
                dst.resize(19 * 4);
                src.resize(19 * 4);
                for (int i = 0; i < 19; ++i) {
                    dst[i * 4 + 3] = static_cast<std::uint8_t>(da);
                    src[i * 4 + 3] = static_cast<std::uint8_t>(a);
                }
                std::vector<std::uint8_t> colour_want = dst, pixel_want = dst;
                for (int i = 0; i < 19; ++i) {
                    blend_over_integer(colour_want.data() + i * 4, 200, 17, 90, static_cast<std::uint32_t>(a));
                    const std::uint8_t* s = src.data() + i * 4;
                    blend_over_integer(pixel_want.data() + i * 4, s[0], s[1], s[2], s[3]);
                }
                std::vector<std::uint8_t> colour_got = dst, pixel_got = dst;
                blend_color_row(colour_got.data(), 19, 200, 17, 90, static_cast<std::uint8_t>(a));
                blend_pixel_row(src.data(), pixel_got.data(), 19);
                ASSERT_EQ(colour_got, colour_want) << name_of(path) << " alpha " << a << " over " << da;
                ASSERT_EQ(pixel_got, pixel_want) << name_of(path) << " alpha " << a << " over " << da;
            }
        // Runs of 5, 12 and 9 pixels with their own alphas, one after another in one row.
        std::vector<std::uint8_t> dst = sweep_row(42), src = sweep_row(43);
        const int run_lengths[] = {5, 12, 9};
        for (int i = 0, run = 0, left = run_lengths[0]; i < 256; ++i, --left) {
            // left counts down the current run and is refilled from the next length when it
            // reaches 0. Pixels 0 to 4 are run 0, 5 to 16 run 1, 17 to 25 run 2, and 26 starts run
            // 3 with length 5 again.
            if (left == 0) left = run_lengths[++run % 3];
            // The remainder binds before the subtraction, so run 2 gets destination alpha 255 - 34
            // = 221 and, on the next line, source alpha 1 + 58 = 59. The source alpha stays within
            // 1 to 254 and is never wholly clear or opaque.
            dst[i * 4 + 3] = static_cast<std::uint8_t>(255 - run * 17 % 256);
            src[i * 4 + 3] = static_cast<std::uint8_t>(1 + run * 29 % 254);
        }
        std::vector<std::uint8_t> colour_want = dst, pixel_want = dst;
        for (int i = 0; i < 256; ++i) {
            blend_over_integer(colour_want.data() + i * 4, 3, 250, 128, 77);
            const std::uint8_t* s = src.data() + i * 4;
            blend_over_integer(pixel_want.data() + i * 4, s[0], s[1], s[2], s[3]);
        }
        std::vector<std::uint8_t> colour_got = dst, pixel_got = dst;
        blend_color_row(colour_got.data(), 256, 3, 250, 128, 77);
        blend_pixel_row(src.data(), pixel_got.data(), 256);
        EXPECT_EQ(colour_got, colour_want) << name_of(path) << " runs";
        EXPECT_EQ(pixel_got, pixel_want) << name_of(path) << " runs";
    }
}

// The same row blended as three passes (two shadows, then the source) and in one.
void expect_shadowed_row_matches_passes(const std::vector<std::uint8_t>& src, const std::vector<std::uint8_t>& dst,
                                        std::int64_t start, std::int64_t count, std::uint8_t first,
                                        std::uint8_t second, const char* what) {
    // Each pass stores whole bytes that the next one reads, so the rounding of all three steps is
    // part of the expected result. The combined call has to reproduce it, not merely the ideal
    // blend. Whole buffers are compared, so pixels outside the piece must stay as they were.
    std::vector<std::uint8_t> want = dst, got = dst;
    blend_color_row(want.data() + start * 4, count, 0, 0, 0, first);
    blend_color_row(want.data() + start * 4, count, 0, 0, 0, second);
    blend_pixel_row(src.data() + start * 4, want.data() + start * 4, count);
    blend_shadowed_pixel_row(src.data() + start * 4, got.data() + start * 4, count, first, second);
    ASSERT_EQ(got, want) << name_of(active_blend_path()) << " " << what << " shadows " << int(first) << ","
                         << int(second) << " start " << start << " count " << count;
}

// A panel's shadows (54 then 38 over the frame) under its buffer, over opaque pixels: every destination
// channel, source alpha and source channel.
TEST(ShadowedRows, MatchThreePassesOverOpaquePixelsForEveryByte) {
    path_scope scope;
    for (blend_path path : supported_paths()) {
        ASSERT_TRUE(force_blend_path(path));
        for (int sa = 0; sa < 256; ++sa) {
            // One pixel for each pair of destination value d and source value sc, 65536 in all,
            // rebuilt for each source alpha.
            std::vector<std::uint8_t> src(256 * 256 * 4), dst(256 * 256 * 4);
            for (int d = 0; d < 256; ++d)
                for (int sc = 0; sc < 256; ++sc) {
                    std::uint8_t* s = src.data() + (d * 256 + sc) * 4;
                    std::uint8_t* t = dst.data() + (d * 256 + sc) * 4;
                    s[0] = static_cast<std::uint8_t>(sc);
                    // Subtracting from 255 and XOR with a constant both map the 256 byte values
                    // one to one, so the second and third channels also meet every pair. The
                    // channels of a pixel differ, which exposes a swap: sc = 0 gives 0, 255, 90.
                    s[1] = static_cast<std::uint8_t>(255 - sc);
                    s[2] = static_cast<std::uint8_t>(sc ^ 0x5A);
                    s[3] = static_cast<std::uint8_t>(sa);
                    t[0] = static_cast<std::uint8_t>(d);
                    t[1] = static_cast<std::uint8_t>(255 - d);
                    t[2] = static_cast<std::uint8_t>(d ^ 0xA5);
                    t[3] = 255;
                }
            expect_shadowed_row_matches_passes(src, dst, 0, 256 * 256, 54, 38, "every byte");
            // A failed ASSERT inside the helper returns only from the helper, so the test has to
            // look for it and stop itself.
            if (HasFatalFailure()) return;
        }
    }
}

// Other shadow alphas (none, one, opaque black), translucent destinations, and pieces of every length
// around the vector width, so heads and tails meet each case.
TEST(ShadowedRows, MatchThreePassesForAnyShadowsDestinationsAndLengths) {
    path_scope scope;
    // The pairs are first and second shadow. A second alpha of 255 leaves plain opaque black,
    // whatever the first one did to the destination.
    const std::uint8_t shadows[][2] = {{54, 38}, {0, 0}, {54, 0}, {0, 38}, {1, 254}, {255, 255}, {128, 255}};
    for (blend_path path : supported_paths()) {
        ASSERT_TRUE(force_blend_path(path));
        for (const auto& sh : shadows)
            for (std::uint32_t seed : {1u, 2u}) {
                std::vector<std::uint8_t> src = sweep_row(seed * 31u), opaque = sweep_row(seed);
                std::vector<std::uint8_t> translucent = sweep_row(seed + 7u);
                for (int i = 0; i < 256; ++i) {
                    opaque[i * 4 + 3] = 255;
                    // Clear and opaque sources in runs, so whole groups copy or skip.
                    if (i >= 40 && i < 56) src[i * 4 + 3] = 0;
                    // Both runs are 16 pixels long and begin at a multiple of eight, so a call
                    // over the whole row meets two full groups of eight of each kind, such as 40
                    // to 47 and 48 to 55.
                    if (i >= 64 && i < 80) src[i * 4 + 3] = 255;
                }
                expect_shadowed_row_matches_passes(src, opaque, 0, 256, sh[0], sh[1], "opaque");
                expect_shadowed_row_matches_passes(src, translucent, 0, 256, sh[0], sh[1], "translucent");
                // One translucent pixel in an opaque run sends its group the long way.
                std::vector<std::uint8_t> mixed = opaque;
                // Pixel 13 lies inside pieces from each start up to 9 once they are long enough,
                // and pixel 250 is the eleventh pixel of those from 240.
                mixed[13 * 4 + 3] = 200;
                mixed[250 * 4 + 3] = 0;
                // The longest piece from the last start ends at pixel 254 (240 + 15 - 1), still
                // inside the 256-pixel row.
                for (std::int64_t start : {0, 1, 5, 9, 240})
                    for (std::int64_t count : {0, 1, 2, 3, 7, 8, 9, 15, 11})
                        expect_shadowed_row_matches_passes(src, mixed, start, count, sh[0], sh[1], "mixed");
                if (HasFatalFailure()) return;
            }
    }
}

}  // namespace
}  // namespace velmar::gamedev::core
