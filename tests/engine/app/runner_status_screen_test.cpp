#include "engine/app/runner_status_screen.h"

#include <gtest/gtest.h>

#include <array>

#include "core/owned_pixels.h"

namespace velmar::gamedev::engine {
namespace {

using rgba = std::array<int, 4>;

rgba at(const core::pixel_data& p, int x, int y) {
    const std::uint8_t* q = p.pixels + (static_cast<std::size_t>(y) * p.width + x) * 4;
    return {q[0], q[1], q[2], q[3]};
}

constexpr rgba black{0, 0, 0, 255};
constexpr rgba white{255, 255, 255, 255};
constexpr rgba bar_grey{24, 24, 32, 230};

TEST(RunnerStatusScreen, BarWidthFollowsTheFrameWithinItsLimits) {
    struct row {
        int width, height, bar_width, x, y;
    };
    const row rows[] = {
        {1920, 1080, 520, 700, 531},  // wider than 1560: 520
        {1200, 600, 400, 400, 291},
        {640, 480, 240, 200, 231},    // narrower than 720: 240
    };
    for (const row& r : rows) {
        const runner_bar_layout bar = runner_bar_for(r.width, r.height);
        EXPECT_EQ(bar.width, r.bar_width) << r.width;
        EXPECT_EQ(bar.x, r.x) << r.width;
        EXPECT_EQ(bar.y, r.y) << r.width;
        EXPECT_EQ(bar.height, 18);
    }
}

// 1: the status screen at 1920x1080 before any progress: black, a white outlined empty bar.
TEST(RunnerStatusScreen, EmptyBarAtFullHd) {
    core::owned_pixels frame(1920, 1080);
    for (int i = 0; i < 1920 * 1080 * 4; ++i) frame->pixels[i] = 77;
    draw_runner_status(frame.get(), 0.0f, nullptr);

    EXPECT_EQ(at(*frame, 0, 0), black);
    EXPECT_EQ(at(*frame, 1919, 1079), black);
    EXPECT_EQ(at(*frame, 699, 540), black);
    EXPECT_EQ(at(*frame, 1221, 540), black);
    EXPECT_EQ(at(*frame, 960, 530), black);
    // Outline: top and bottom rows, left column and the right column at x + 519.
    EXPECT_EQ(at(*frame, 700, 531), white);
    EXPECT_EQ(at(*frame, 960, 531), white);
    EXPECT_EQ(at(*frame, 960, 548), white);
    EXPECT_EQ(at(*frame, 700, 540), white);
    EXPECT_EQ(at(*frame, 1219, 540), white);
    // Inside stays the bar's background: nothing is filled at progress 0.
    for (int x = 701; x < 1219; ++x) {
        ASSERT_EQ(at(*frame, x, 540), bar_grey) << x;
        ASSERT_EQ(at(*frame, x, 533), bar_grey) << x;
    }
}

// 2: progress fills from x + 2 for (width - 4) * progress pixels, rows y + 2 .. y + 15.
TEST(RunnerStatusScreen, ProgressFill) {
    struct row {
        float progress;
        int last_white;  // last filled column, 0 = none
    };
    const row rows[] = {{0.5f, 702 + 258}, {1.0f, 702 + 516}, {7.0f, 702 + 516}, {-1.0f, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.progress);
        core::owned_pixels frame(1920, 1080);
        draw_runner_status(frame.get(), r.progress, nullptr);
        if (r.last_white == 0) {
            EXPECT_EQ(at(*frame, 702, 540), bar_grey);
            continue;
        }
        EXPECT_EQ(at(*frame, 702, 533), white);
        EXPECT_EQ(at(*frame, r.last_white, 546), white);
        EXPECT_EQ(at(*frame, 702, 532), bar_grey);  // row y + 1 stays background
        EXPECT_EQ(at(*frame, 702, 547), bar_grey);
        if (r.last_white + 1 < 1219) {
            EXPECT_EQ(at(*frame, r.last_white + 1, 540), bar_grey);
        }
    }
}

// 3: a tall splash is limited to a third of the screen height and keeps its aspect ratio.
TEST(RunnerStatusScreen, TallSplashIsLimitedAndCopiedNearest) {
    core::owned_pixels splash(2, 4);  // left column red, right column blue
    for (int y = 0; y < 4; ++y) {
        std::uint8_t* row = splash->pixels + y * 2 * 4;
        row[0] = 255, row[3] = 255;
        row[6] = 255, row[7] = 255;
    }
    core::owned_pixels frame(600, 300);  // bar 240 wide at (180, 141)
    draw_runner_status(frame.get(), 0.0f, splash.get());
    // iw = round(240 * 0.82) = 197, ih = 394 > max(100, 80) -> ih 100, iw 50.
    // Top-left: x = 180 + (240 - 50) / 2 = 275, y = max(141 - 100 - 8, 12) = 33.
    EXPECT_EQ(at(*frame, 274, 60), black);
    EXPECT_EQ(at(*frame, 275, 33), (rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(*frame, 299, 132), (rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(*frame, 300, 33), (rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(*frame, 324, 132), (rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(*frame, 325, 60), black);
    EXPECT_EQ(at(*frame, 300, 32), black);
    EXPECT_EQ(at(*frame, 300, 133), black);
}

TEST(RunnerStatusScreen, FrameWithoutPixelsIsLeftAlone) {
    core::pixel_data empty;
    empty.width = 1920;
    empty.height = 1080;
    draw_runner_status(&empty, 0.5f, nullptr);
    draw_runner_status(nullptr, 0.5f, nullptr);
    SUCCEED();
}

}  // namespace
}  // namespace velmar::gamedev::engine
