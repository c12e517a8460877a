/*
 * Checks an in-place blend of one picture over a target of the same size. The expected bytes come
 * from running blend_framebuffer_pixel on one pixel at a time, so the tests pin the whole-picture
 * path to the single-pixel one rather than to stored colours. Further tests cover input that must
 * leave the target as it was, and output that must not depend on the thread count.
 */
#include "engine/effects/scene_picture_blend.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects_test_util.h"
#include "engine/effects/framebuffer_blend.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::bytes_of;
using test::fill_pattern;
using test::pixel;
using test::thread_count_scope;

TEST(ScenePictureBlend, EveryPixelBlendsByModeAndOpacityAndClearOnesAreLeftAlone) {
    core::owned_pixels picture(7, 5);
    core::owned_pixels target(7, 5);
    fill_pattern(*picture, 3);
    fill_pattern(*target, 9);
    // Forcing one alpha to 0 guarantees that the skip branch below is taken at least once,
    // whatever the pattern holds.
    pixel(*picture, 2, 1)[3] = 0;  // nothing drawn there
    // The blend overwrites its target, so this copy both restarts each mode from the same bytes
    // and supplies the expected value's destination colour.
    const std::vector<std::uint8_t> before = bytes_of(*target);
    for (const std::int32_t mode : {0, 1, 4, 13, 26, 99}) {
        core::owned_pixels out(7, 5);
        std::copy(before.begin(), before.end(), out->pixels);
        blend_scene_picture(out.get(), *picture, mode, 0.6f);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const std::uint8_t* s = pixel(*picture, x, y);
                // Four bytes a pixel, rows packed: pixel (2, 1) starts at byte (1 * 7 + 2) * 4 =
                // 36.
                const std::uint8_t* d = before.data() + (static_cast<std::size_t>(y) * 7 + x) * 4;
                renderer::color_u8 want{d[0], d[1], d[2], d[3]};
                if (s[3] != 0) {
                    want = blend_framebuffer_pixel(mode, {s[0], s[1], s[2], s[3]}, want, 0.6f, x, y);
                }
                const std::uint8_t* got = pixel(*out, x, y);
                EXPECT_EQ((renderer::color_u8{got[0], got[1], got[2], got[3]}), want)
                    << "mode " << mode << " at " << x << "," << y;
            }
        }
    }
}

TEST(ScenePictureBlend, SizeMismatchOrNoPixelsChangesNothing) {
    core::owned_pixels picture(4, 4);
    // One row shorter than the picture, so only the heights differ.
    core::owned_pixels target(4, 3);
    fill_pattern(*picture, 1);
    fill_pattern(*target, 2);
    const std::vector<std::uint8_t> before = bytes_of(*target);
    blend_scene_picture(target.get(), *picture, 0, 1.0f);
    EXPECT_EQ(bytes_of(*target), before);
    blend_scene_picture(nullptr, *picture, 0, 1.0f);  // no crash
}

TEST(ScenePictureBlend, SameBytesForOneTwoAndEightThreads) {
    // 500 x 400 passes the 160000-pixel threshold, so the rows split over the pool.
    core::owned_pixels picture(500, 400);
    core::owned_pixels base(500, 400);
    fill_pattern(*picture, 5);
    fill_pattern(*base, 6);
    std::vector<std::uint8_t> first;
    for (const int threads : {1, 2, 8}) {
        thread_count_scope scope(threads);
        core::owned_pixels out(500, 400);
        std::copy(base->pixels, base->pixels + 500 * 400 * 4, out->pixels);
        blend_scene_picture(out.get(), *picture, 14, 0.7f);
        // The one-thread run comes first and becomes the reference for two and eight.
        if (first.empty()) {
            first = bytes_of(*out);
        } else {
            EXPECT_EQ(bytes_of(*out), first) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
