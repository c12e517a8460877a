#include "core/mouse_state.h"

#include <gtest/gtest.h>

namespace velmar::gamedev::core {
namespace {

TEST(MouseState, FirstPressIsNeverADoubleClick) {
    mouse_state m;
    mouse_button_down_at(m, 0, 10, 20, 0.05);
    EXPECT_TRUE(m.pressed[0]);
    EXPECT_TRUE(m.down[0]);
    EXPECT_FALSE(m.double_clicked[0]);
    EXPECT_EQ(m.last_click_time[0], 0.05);
    EXPECT_EQ(m.x, 10.0f);
    EXPECT_EQ(m.dy, 20.0f);
}

TEST(MouseState, DoubleClickIsAPressWithinTheIntervalOfThePreviousPress) {
    struct gap_case {
        double gap;
        bool double_click;
    };
    for (const gap_case c : {gap_case{0.1, true}, gap_case{0.25, true}, gap_case{0.31, false}, gap_case{2.0, false}}) {
        mouse_state m;
        mouse_button_down_at(m, 1, 0, 0, 10.0);
        mouse_button_up_at(m, 1, 0, 0);
        clear_mouse_frame(m);
        mouse_button_down_at(m, 1, 0, 0, 10.0 + c.gap);
        EXPECT_EQ(m.double_clicked[1], c.double_click) << c.gap;
        EXPECT_TRUE(m.pressed[1]);
    }
    // Exactly the interval still counts (the float 0.3 widened to double).
    mouse_state m;
    mouse_button_down_at(m, 0, 0, 0, 1.0);
    mouse_button_up_at(m, 0, 0, 0);
    mouse_button_down_at(m, 0, 0, 0, 1.0 + static_cast<double>(0.3f));
    EXPECT_TRUE(m.double_clicked[0]);
    // A third quick press is a double click again.
    mouse_button_up_at(m, 0, 0, 0);
    mouse_button_down_at(m, 0, 0, 0, 1.5);
    EXPECT_TRUE(m.double_clicked[0]);
}

// A double click is two presses at one place: a quick second press a few pixels off still counts, one on the
// next row of a list does not (the first press keeps its place until the next one).
TEST(MouseState, DoubleClickIsASecondPressAtTheSamePlace) {
    struct place_case {
        float x, y;
        bool double_click;
    };
    for (const place_case c : {place_case{100, 50, true}, place_case{104, 46, true}, place_case{96, 54, true},
                               place_case{105, 50, false}, place_case{100, 72, false}, place_case{100, 28, false}}) {
        mouse_state m;
        mouse_button_down_at(m, 0, 100, 50, 10.0);
        mouse_button_up_at(m, 0, 100, 50);
        mouse_move_to(m, c.x, c.y);
        mouse_button_down_at(m, 0, c.x, c.y, 10.1);
        EXPECT_EQ(m.double_clicked[0], c.double_click) << c.x << ", " << c.y;
        EXPECT_EQ(m.last_click_x[0], c.x);
        EXPECT_EQ(m.last_click_y[0], c.y);
    }
    // The press that missed is the one the next press is measured from.
    mouse_state m;
    mouse_button_down_at(m, 0, 0, 0, 1.0);
    mouse_button_up_at(m, 0, 0, 0);
    mouse_button_down_at(m, 0, 0, 30, 1.1);
    mouse_button_up_at(m, 0, 0, 30);
    mouse_button_down_at(m, 0, 0, 30, 1.2);
    EXPECT_TRUE(m.double_clicked[0]);
}

TEST(MouseState, PressWhileAlreadyDownOnlyMovesTheClickTime) {
    mouse_state m;
    mouse_button_down_at(m, 2, 0, 0, 5.0);
    clear_mouse_frame(m);
    mouse_button_down_at(m, 2, 0, 0, 5.1);  // the release was lost
    EXPECT_FALSE(m.pressed[2]);
    EXPECT_FALSE(m.double_clicked[2]);
    EXPECT_EQ(m.last_click_time[2], 5.1);
    EXPECT_TRUE(m.down[2]);
}

TEST(MouseState, ReleaseReportsOnlyAButtonThatWasDown) {
    mouse_state m;
    mouse_button_up_at(m, 0, 0, 0);
    EXPECT_FALSE(m.released[0]);
    mouse_button_down_at(m, 0, 0, 0, 1.0);
    mouse_button_up_at(m, 0, 0, 0);
    EXPECT_TRUE(m.released[0]);
    EXPECT_FALSE(m.down[0]);
}

TEST(MouseState, ButtonIndexAboveTwoOnlyMovesThePointer) {
    mouse_state m;
    mouse_move_to(m, 5, 5);
    mouse_button_down_at(m, 3, 8, 1, 1.0);
    EXPECT_EQ(m.dx, 3.0f);
    EXPECT_EQ(m.dy, -4.0f);
    EXPECT_EQ(m.previous_x, 8.0f);
    for (int b = 0; b < 3; ++b) {
        EXPECT_FALSE(m.down[b]);
        EXPECT_FALSE(m.pressed[b]);
        EXPECT_EQ(m.last_click_time[b], -1.0);
    }
    mouse_button_up_at(m, 255, 9, 1);
    EXPECT_EQ(m.x, 9.0f);
}

TEST(MouseState, EndOfFrameClearKeepsHeldButtonsAndPositions) {
    mouse_state m;
    mouse_button_down_at(m, 0, 0, 0, 1.0);
    mouse_button_up_at(m, 0, 0, 0);
    mouse_button_down_at(m, 0, 4, 6, 1.1);
    m.wheel_y = 1.0f;
    m.wheel_y = -2.0f;  // the second message of a frame replaces the first
    EXPECT_EQ(m.wheel_y, -2.0f);
    clear_mouse_frame(m);
    EXPECT_FALSE(m.pressed[0]);
    EXPECT_FALSE(m.released[0]);
    EXPECT_FALSE(m.double_clicked[0]);
    EXPECT_TRUE(m.down[0]);
    EXPECT_EQ(m.wheel_y, 0.0f);
    EXPECT_EQ(m.dx, 0.0f);
    EXPECT_EQ(m.x, 4.0f);
    EXPECT_EQ(m.last_click_time[0], 1.1);
}

TEST(MouseState, ProcessWideRecordUsesTheSteadyClock) {
    const mouse_state saved = mouse;
    mouse = mouse_state{};
    mouse_button_down(0, 3, 4);
    EXPECT_TRUE(mouse.pressed[0]);
    EXPECT_GT(mouse.last_click_time[0], 0.0);
    mouse_button_up(0, 3, 4);
    EXPECT_TRUE(mouse.released[0]);
    mouse = saved;
}

}  // namespace
}  // namespace velmar::gamedev::core
