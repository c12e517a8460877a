/*
 * Checks where a failure reason goes under the status bar and how it is drawn there. The area is
 * tested as plain numbers for several frame sizes. The drawing tests first paint the status screen
 * into a 480 x 270 frame, then write the text over it and compare pixels, with a golden image or
 * by counting lit rows.
 */
#include "engine/app/runner_failure_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/app/lit_pixels.h"
#include "engine/app/runner_status_screen.h"
#include "gui/gui_test_util.h"
#include "platform/font.h"

namespace velmar::gamedev::engine {
namespace {

using runner_test::lit_in_rows;

TEST(RunnerFailureText, AreaUnderTheBarFollowsTheFrame) {
    struct row {
        int width, height;
        runner_failure_area area;
    };
    // Each area is centred and ends 12 rows above the frame's bottom while there is room: for 1920
    // x 1080, (1920 - 1040) / 2 = 440 and 567 + 501 = 1068. At 64 x 36 the top, 45, is already
    // past the frame, so the height is 0, not negative.
    const row rows[] = {
        {1920, 1080, {440, 567, 1040, 501}},  // twice the 520 bar
        {640, 480, {80, 267, 480, 201}},      // twice the 240 bar
        {400, 300, {24, 177, 352, 111}},      // 24 in from the sides
        {64, 36, {24, 45, 16, 0}},            // no room: nothing is written
    };
    for (const row& r : rows) {
        const runner_failure_area a = runner_failure_area_for(r.width, r.height);
        EXPECT_EQ(a.x, r.area.x) << r.width;
        EXPECT_EQ(a.y, r.area.y) << r.width;
        EXPECT_EQ(a.width, r.area.width) << r.width;
        EXPECT_EQ(a.height, r.area.height) << r.width;
    }
}

// A reason longer than a line under the empty bar: broken at spaces, the long path between characters.
TEST(RunnerFailureText, LongReasonWrappedUnderTheBar) {
    const core::font font = core::font::from_file(core::bundled_font_path(), runner_failure_text::text_size);
    ASSERT_TRUE(font.loaded());
    core::owned_pixels frame(480, 270);
    draw_runner_status(frame.get(), 0.0f, nullptr);
    runner_failure_text text(&font);
    text.draw(frame.get(), "Project load failed: line 22: bloom_threshold expects a whole number, found 'abc' in "
                           "/home/someone/demos/a_rather_long_folder_name/projects/sample_demo.qdy.txt");
    gui_test::expect_golden(*frame, "runner_failure_text_wrapped_under_the_bar");
}

TEST(RunnerFailureText, StaysInsideItsAreaAndDrawsNothingWithoutText) {
    const core::font font = core::font::from_file(core::bundled_font_path(), runner_failure_text::text_size);
    core::owned_pixels frame(480, 270);
    draw_runner_status(frame.get(), 0.0f, nullptr);
    // A copy of all 480 x 270 RGBA pixels, taken after the bar is drawn, so a difference can only
    // come from the text.
    const std::vector<std::uint8_t> before(frame->pixels, frame->pixels + 480 * 270 * 4);
    runner_failure_text text(&font);
    text.draw(frame.get(), "");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), frame->pixels)) << "an empty text";

    std::string endless;
    // 60 times 14 characters makes 840, meant to wrap into more lines than the area holds.
    for (int i = 0; i < 60; ++i) endless += "much too long ";
    text.draw(frame.get(), endless);
    const runner_failure_area area = runner_failure_area_for(480, 270);
    EXPECT_GT(lit_in_rows(*frame, area.y, area.y + area.height), 0);
    EXPECT_EQ(lit_in_rows(*frame, area.y + area.height, 270), 0) << "lines past the area's bottom are left out";

    core::pixel_data none{};
    text.draw(&none, endless);  // a frame without pixels is left alone
}

}  // namespace
}  // namespace velmar::gamedev::engine
