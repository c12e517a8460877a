// The procedural sky painted a rectangle at a time, as the 3D renderer's tiles paint it, must give
// the bytes of the sky painted whole rows at a time: rectangles narrower than a run of samples send
// several of their rows through the sky's rows at once (and keep the cloud noise's cells from row
// to row), each sample still its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "effects_test_util.h"
#include "core/owned_pixels.h"
#include "engine/effects/procedural_sky_frame.h"

namespace velmar::gamedev::engine::playback {
namespace {

scene_settings cloudy_evening(bool dome) {
    scene_settings s;
    s.sky_enabled = true;
    s.sky_source = "procedural";
    s.sky_time_of_day = 17.5f;
    s.sky_star_density = 0.35f;
    s.sky_cloud_coverage = 0.5f;
    s.sky_cloud_scale = 3.0f;
    s.sky_cloud_detail = 5.0f;
    s.sky_cloud_dome_enabled = dome;
    s.sky_cloud_dome_radius = 4.0f;
    return s;
}

// The frame painted in rectangles of w x h from the top left (the last ones cut by the frame).
std::vector<std::uint8_t> painted_in(int frame_width, int frame_height, int w, int h, const scene_settings& s,
                                     const renderer::camera& camera) {
    core::owned_pixels frame(frame_width, frame_height);
    const procedural_sky_background sky(make_procedural_sky_frame(frame.get(), camera, s, 6.0));
    for (int y = 0; y < frame_height; y += h) {
        for (int x = 0; x < frame_width; x += w) sky.paint({x, y, w, h});
    }
    return test::bytes_of(*frame);
}

TEST(ProceduralSkyFrame, RectanglesOfAnySizeGiveTheWholeRowsBytes) {
    struct rect_case {
        const char* name;
        int frame_width;
        int frame_height;  // 180000 pixels or more: 2 x 2 blocks
        int w;
        int h;
    };
    const rect_case rects[] = {
        {"32 x 32 tiles over 2 x 2 blocks", 640, 360, 32, 32},
        {"wide, low tiles: two rows at once, one left over", 640, 360, 48, 6},
        {"tiles of an odd sample count, four rows at once", 640, 360, 30, 14},
        {"a last column one pixel wide", 641, 360, 32, 32},
        {"a run's width exactly", 640, 360, 128, 8},
        {"wider than a run", 640, 360, 200, 4},
        {"32 x 32 tiles, a sample a pixel", 300, 200, 32, 32},
        {"17 x 9 tiles, a sample a pixel", 300, 200, 17, 9},
    };
    renderer::camera camera;
    camera.position = {0.5f, 1.0f, -2.0f};
    camera.target = {0.2f, 1.6f, 1.0f};
    for (const bool dome : {false, true}) {
        const scene_settings s = cloudy_evening(dome);
        for (const rect_case& r : rects) {
            const std::vector<std::uint8_t> whole = painted_in(r.frame_width, r.frame_height, r.frame_width, r.frame_height, s, camera);
            EXPECT_EQ(painted_in(r.frame_width, r.frame_height, r.w, r.h, s, camera), whole)
                << r.name << (dome ? ", under a cloud dome" : "");
            // One rectangle alone paints nothing outside it (a neighbouring tile's pixels), and
            // sets the depth to far in it alone.
            core::owned_pixels frame(r.frame_width, r.frame_height);
            test::fill(*frame, 1, 2, 3, 4);
            core::float_data depth;
            depth.width = r.frame_width;
            depth.height = r.frame_height;
            depth.values.assign(static_cast<std::size_t>(r.frame_width) * r.frame_height, 0.5f);
            procedural_sky_background sky(make_procedural_sky_frame(frame.get(), camera, s, 6.0));
            sky.clear_depth(&depth, 7.0f);
            EXPECT_FALSE(sky.painted());
            const core::viewport_rect one{r.w, r.h, r.w, r.h};
            sky.paint(one);
            EXPECT_TRUE(sky.painted());
            int outside = 0;
            int inside = 0;
            int wrong_depths = 0;
            for (int y = 0; y < r.frame_height; ++y) {
                for (int x = 0; x < r.frame_width; ++x) {
                    const bool in = x >= one.x && x < one.x + one.width && y >= one.y && y < one.y + one.height;
                    const bool painted = test::pixel(*frame, x, y)[3] == 255;
                    outside += !in && painted;
                    inside += in && painted;
                    wrong_depths += depth.values[static_cast<std::size_t>(y) * r.frame_width + x] != (in ? 7.0f : 0.5f);
                }
            }
            EXPECT_EQ(outside, 0) << r.name;
            EXPECT_EQ(inside, std::min(r.w, r.frame_width - r.w) * std::min(r.h, r.frame_height - r.h)) << r.name;
            EXPECT_EQ(wrong_depths, 0) << r.name;
        }
    }
}

// A thread keeps the cloud noise's cells from tile to tile and frame to frame: a sky painted after
// other skies (another cloud seed, another time, a turned camera) gives the bytes it gives on a
// thread that painted nothing before it.
TEST(ProceduralSkyFrame, SkyAfterOtherSkiesGivesItsOwnBytes) {
    renderer::camera camera;
    camera.target = {0.2f, 0.3f, 1.0f};
    renderer::camera turned = camera;
    turned.target = {-0.6f, 0.5f, 0.4f};
    const auto sky_of = [](std::int32_t seed) {
        scene_settings s = cloudy_evening(false);
        s.sky_seed = seed;
        return s;
    };
    // The frame's tiles from the top left, or its first tile alone (whose cells the next frame's
    // first tile meets first).
    const auto tiles_of = [&](const scene_settings& s, const renderer::camera& c, double time, bool first_alone) {
        core::owned_pixels frame(640, 360);
        const procedural_sky_background sky(make_procedural_sky_frame(frame.get(), c, s, time));
        for (int y = 0; y < (first_alone ? 32 : 360); y += 32) {
            for (int x = 0; x < (first_alone ? 32 : 640); x += 32) sky.paint({x, y, 32, 32});
        }
        return test::bytes_of(*frame);
    };
    struct before_case {
        const char* name;
        std::int32_t seed;
        const renderer::camera* camera;
        double time;
    };
    const before_case befores[] = {
        {"another cloud seed", 7, &camera, 6.0},
        {"the same seed at another time, the camera turned", 3, &turned, 40.0},
        {"another seed, the camera turned", 11, &turned, 6.0},
    };
    for (const before_case& before : befores) {
        for (const bool first_alone : {true, false}) {
            std::vector<std::uint8_t> fresh;
            std::thread([&] { fresh = tiles_of(sky_of(3), camera, 6.0, false); }).join();
            tiles_of(sky_of(before.seed), *before.camera, before.time, first_alone);
            EXPECT_EQ(tiles_of(sky_of(3), camera, 6.0, false), fresh)
                << "after " << before.name << (first_alone ? ", its first tile alone" : "");
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
