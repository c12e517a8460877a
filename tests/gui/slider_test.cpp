// The slider: value texts, range and handle area, drags with their thresholds, the typed entry in its
// value box, the vertical fill from zero, golden images and text placement, and hostile numbers.

#include "gui/gui_slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "gui/keyboard_focus.h"
#include "platform/font.h"

namespace {

using namespace gui_test;
using px = std::array<std::uint8_t, 4>;
// Drives a slider through synthetic pointer and key input and checks its state, its callbacks and
// its pixels. Most tests share a fixture in which input is queued on the driver and takes effect
// when a frame runs, so expectations follow a frame. The fixture's two vectors record each
// callback value in order, which lets a test tell a silent change from a reported one. Tests that
// need another size, orientation or owner build their own driver and slider. Keyboard focus lives
// outside the slider, so it outlasts a single test unless given up.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

TEST(slider_text, format_value_table) {
    struct row {
        float v;
        const char* text;
    };
    const row rows[] = {
        {150.4f, "150"}, {3.0f, "3"},         {3.004f, "3"},     {3.006f, "3.01"}, {-0.5f, "-0.50"},
        {0.123456f, "0.12"}, {99.996f, "100"}, {-100.4f, "-100"}, {0.0f, "0"},     {12.5f, "12.50"},
        {nan_value, "nan"},  {inf, "inf"},     {-inf, "-inf"},
    };
    for (const row& r : rows) EXPECT_EQ(gui::gui_slider::format_value(r.v), r.text) << r.v;
    // Huge values keep every digit and never overflow a buffer.
    EXPECT_EQ(gui::gui_slider::format_value(3.0e38f).size(), 39u);
}

// A 200 x 30 horizontal slider at the origin: track 10..132, centre line 15.6, value area 140..196.
struct slider_fixture : ::testing::Test {
    // Larger than the slider on both axes, so (210, 50) is on the surface but outside the control.
    ui_driver ui{220, 60};
    gui::gui_slider slider;
    // One entry per callback call, in call order; a test checks the size for "how often" and the
    // element for "with what".
    std::vector<float> changes, releases;

    void SetUp() override {
        slider.set_size(200, 30);
        slider.on_change = [this](float v) { changes.push_back(v); };
        slider.on_release = [this](float v) { releases.push_back(v); };
        ui.move(210, 50);  // off the slider
    }
    // Runs even when an ASSERT ended the test body early, so a value box left open does not carry
    // its focus into the next test.
    void TearDown() override { gui::take_keyboard_focus(nullptr); }

    void frame() { ui.frame_of(slider); }
    // The double-click flag is set before the first frame, so the slider sees it together with the
    // press; a second frame then delivers the release, leaving the button up for whatever follows.
    void double_click(float x, float y) {
        ui.press(x, y);
        ui.mouse.double_clicked[0] = true;
        frame();
        ui.release(x, y);
        frame();
    }
    // Runs one frame per backspace. An entry opens with its caret after the last character, so
    // erase(4) empties "0.50".
    void erase(int n) {
        for (int i = 0; i < n; ++i) {
            ui.tap(runtime::key_code::backspace);
            frame();
        }
    }
};

TEST_F(slider_fixture, range_and_value_setters_clamp_and_call_nothing) {
    // An empty range is widened to one unit, 5..6, which keeps the later division by its length
    // away from zero.
    slider.set_range(5, 5);
    EXPECT_EQ(slider.min_value, 5.0f);
    EXPECT_EQ(slider.max_value, 6.0f);
    slider.set_value(10);
    EXPECT_EQ(slider.value, 6.0f);
    slider.set_range(3, 1);  // reversed: one unit from the first
    EXPECT_EQ(slider.max_value, 4.0f);
    // set_range clamps the value again: it was 6, and the new range 3..4 pulls it down to 4.
    EXPECT_EQ(slider.value, 4.0f);
    slider.clamp_to_range = false;
    slider.set_value(10);
    EXPECT_EQ(slider.value, 10.0f);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(releases.empty());

    // Out of range without the clamp: the handle sits at the right end of the track (face 127..137).
    frame();
    // The value 10 in 3..4 is a fraction of 7, limited to 1 for drawing, so the handle centres on
    // the track end at 132. Its face covers 132 - 5 to 132 + 5, and 126 already shows the darker
    // body around it.
    EXPECT_EQ(ui.pixel(127, 12), (px{120, 145, 255, 255}));
    EXPECT_EQ(ui.pixel(137, 12), (px{120, 145, 255, 255}));
    EXPECT_EQ(ui.pixel(126, 12), (px{38, 45, 70, 255}));
}

// The rows bracket each edge with a hit and a near miss. Horizontally the area begins at 2, eight
// before the track start at 10, and ends just short of the value area at 140. Vertically it begins
// at 14, again eight before the track start at 22, and spans 100 - 90 to 100 + 90 across, both
// ends included.
TEST_F(slider_fixture, handle_area_table) {
    struct row {
        int orientation;
        float x, y;
        bool hit;
    };
    // Vertical 200 x 30 gives track 22..34 (at least 12 long) and centre column 100, half width 90.
    const row rows[] = {
        {0, 2, 15, true},    {0, 1.9f, 15, false},  {0, 139.9f, 15, true}, {0, 140, 15, false},  // value area
        {0, 150, 2, false},  // above the value area but beyond the track's end
        {0, 100, 0.7f, true}, {0, 100, 0.5f, false}, {0, 100, 30, true},    {0, 100, 30.1f, false},
        {1, 10, 14, true},   {1, 9.9f, 14, false},  {1, 190, 30, true},    {1, 190.1f, 30, false},
        {1, 100, 13.9f, false},
    };
    for (const row& r : rows) {
        // Only the orientation changes between rows; the size stays 200 x 30, which makes the
        // vertical rows test a control much wider than it is tall.
        slider.orientation = r.orientation;
        EXPECT_EQ(slider.hit_handle_area(r.x, r.y), r.hit) << r.orientation << " at " << r.x << ", " << r.y;
    }
}

TEST_F(slider_fixture, drag_follows_the_pointer_and_reports_the_release_once) {
    ui.press(71, 15);  // (71 - 10) / 122 = 0.5
    frame();
    EXPECT_TRUE(slider.dragging);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FLOAT_EQ(changes[0], 0.5f);
    ui.move(500, 40);  // beyond the track and the control: clamped to the end
    frame();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], 1.0f);
    frame();  // held without moving: nothing
    EXPECT_EQ(changes.size(), 2u);
    ui.release(500, 40);
    frame();
    EXPECT_FALSE(slider.dragging);
    // The release carries the final value, and the extra frame below shows that a button staying
    // up does not report again.
    EXPECT_EQ(releases, std::vector<float>{1.0f});
    frame();
    EXPECT_EQ(releases.size(), 1u);
}

TEST_F(slider_fixture, a_drag_within_the_threshold_changes_nothing_but_still_releases) {
    slider.set_value(0.5f);
    // The track is 132 - 10 = 122 long, so this offset is about 0.011 of a pixel; pointer
    // positions must stay floats for the threshold to be reachable at all.
    ui.press(71.0f + 0.00009f * 122.0f, 15);  // 0.9e-4 of the range away
    frame();
    EXPECT_TRUE(slider.dragging);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(slider.value, 0.5f);
    // The distance is taken from the value, still 0.5 because the first press was ignored, so
    // 1.2e-4 passes where 0.9e-4 did not.
    ui.move(71.0f + 0.00012f * 122.0f, 15);  // 1.2e-4: moves
    frame();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0], 0.50012f, 1e-6f);
    ui.release(71, 15);
    frame();
    EXPECT_EQ(releases.size(), 1u);
}

TEST_F(slider_fixture, presses_that_start_no_drag) {
    ui.press(150, 15);  // value area
    frame();
    EXPECT_FALSE(slider.dragging);
    ui.release(150, 15);
    // No frame runs between the left release and this press, so the next frame sees both; neither
    // may start a drag or report anything.
    ui.press(71, 15, 1);  // right button
    frame();
    EXPECT_FALSE(slider.dragging);
    ui.release(71, 15, 1);
    frame();
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(releases.empty());

    // A frame without a pointer ends a drag silently.
    ui.press(71, 15);
    frame();
    EXPECT_TRUE(slider.dragging);
    // A local context is changed and passed in directly, so just this one frame lacks a pointer.
    gui::frame_context ctx = ui.context();
    ctx.pointer = nullptr;
    slider.update_and_draw(ctx);
    EXPECT_FALSE(slider.dragging);
    EXPECT_TRUE(releases.empty());
}

// The click at x 30 lies on the track, where a plain press would set (30 - 10) / 122 = 0.16. The
// double click must open the entry instead, leaving both the value and the drag state alone.
TEST_F(slider_fixture, double_click_opens_the_entry_showing_the_value_and_return_closes_it) {
    slider.set_value(0.123456f);
    double_click(30, 15);
    ASSERT_TRUE(slider.editing);
    EXPECT_FALSE(slider.dragging);
    EXPECT_EQ(slider.value_box.text, "0.12");
    // The caret stands after the four characters of "0.12" with nothing selected, so typed digits
    // append to the shown text.
    EXPECT_EQ(slider.value_box.caret, 4u);
    EXPECT_EQ(slider.value_box.selection_anchor, slider.value_box.selection_end);
    EXPECT_TRUE(slider.value_box.focused);
    EXPECT_TRUE(slider.value_box.visible);
    // The box fills the value area: 140 to 196 is 56 wide, and a margin of 4 above and below
    // leaves 30 - 8 = 22 of the height.
    EXPECT_EQ(slider.value_box.x, 140.0f);
    EXPECT_EQ(slider.value_box.y, 4.0f);
    EXPECT_EQ(slider.value_box.w, 56.0f);
    EXPECT_EQ(slider.value_box.h, 22.0f);
    EXPECT_EQ(gui::focused_input_box(), &slider.value_box);

    ui.tap(runtime::key_code::return_key);
    frame();
    EXPECT_FALSE(slider.editing);
    EXPECT_FALSE(slider.value_box.visible);
    EXPECT_FALSE(slider.value_box.focused);
    EXPECT_EQ(gui::focused_input_box(), nullptr);
    EXPECT_EQ(slider.value, 0.123456f) << "the shown text confirmed keeps the value";
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(releases.empty());
}

// Confirmed with the rounded text it opened with, however it is confirmed and even when typed back to it, an
// entry leaves the value's bits and reports nothing; one digit more is a typed value.
TEST_F(slider_fixture, an_entry_confirmed_with_its_opening_text_changes_nothing) {
    slider.set_range(-1000, 1000);
    struct row {
        float value;
        std::uint16_t key;
        const char* retyped;  // erased and typed again before the key, or null
    };
    const row rows[] = {
        {123.45f, runtime::key_code::return_key, nullptr},  {123.45f, runtime::key_code::tab, nullptr},
        {3.2913346f, runtime::key_code::keypad_enter, nullptr}, {0.5507246f, runtime::key_code::return_key, "0.55"},
        {-7.254f, runtime::key_code::tab, "-7.25"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(fmt::format("{} key {}", r.value, r.key));
        slider.set_value(r.value);
        double_click(30, 15);
        ASSERT_TRUE(slider.editing);
        if (r.retyped != nullptr) {
            // The length comes from the box because the opening text varies: 0.5507246 opens as
            // "0.55" and -7.254 as "-7.25".
            erase(static_cast<int>(slider.value_box.text.size()));
            ui.type(r.retyped);
            frame();
            ASSERT_EQ(slider.value_box.text, r.retyped);
        }
        ui.tap(r.key);
        frame();
        EXPECT_FALSE(slider.editing);
        // Compared exactly on purpose: 3.2913346 is shown as "3.29", and reading that text back
        // would silently replace the value with 3.29.
        EXPECT_EQ(slider.value, r.value);
        EXPECT_TRUE(changes.empty());
        EXPECT_TRUE(releases.empty());
    }
    slider.set_value(123.45f);
    double_click(30, 15);
    ui.type("0");  // "1230"
    ui.tap(runtime::key_code::return_key);
    frame();
    // 1230 is beyond the range, so it is clamped before it is stored, and both callbacks receive
    // the clamped 1000.
    EXPECT_EQ(slider.value, 1000.0f);
    EXPECT_EQ(changes, std::vector<float>{1000.0f});
    EXPECT_EQ(releases, std::vector<float>{1000.0f});
}

TEST_F(slider_fixture, typed_number_applies_once_through_box_and_slider_in_one_frame) {
    slider.set_value(0.5f);
    double_click(30, 15);
    erase(4);
    EXPECT_EQ(slider.value_box.text, "");
    ui.type("0.75");
    frame();
    EXPECT_EQ(slider.value_box.text, "0.75");
    // Typing alone leaves the value as it was; it is applied when the entry is confirmed.
    EXPECT_EQ(slider.value, 0.5f);
    ui.tap(76);  // keypad Enter: the box commits (applying), the slider's own Enter then finds it closed
    frame();
    EXPECT_FALSE(slider.editing);
    EXPECT_EQ(slider.value, 0.75f);
    EXPECT_EQ(changes, std::vector<float>{0.75f});
    EXPECT_EQ(releases, std::vector<float>{0.75f});
}

// An empty entry counts as no input: the box gets its opening text back, and neither callback
// runs.
TEST_F(slider_fixture, emptied_entry_then_return_restores_the_text_and_applies_nothing) {
    slider.set_value(0.5f);
    double_click(30, 15);
    erase(4);
    ui.tap(runtime::key_code::return_key);
    frame();
    EXPECT_FALSE(slider.editing);
    EXPECT_EQ(slider.value_box.text, "0.50");
    EXPECT_EQ(slider.value, 0.5f);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(releases.empty());
}

// A press outside confirms the entry much as Return does: an emptied text is dropped, while a
// changed one is applied with one change and one release.
TEST_F(slider_fixture, press_elsewhere_closes_the_entry) {
    slider.set_value(0.5f);
    double_click(30, 15);
    erase(4);
    ui.press(210, 50);
    frame();
    EXPECT_FALSE(slider.editing);
    EXPECT_FALSE(slider.value_box.visible);
    EXPECT_EQ(slider.value, 0.5f);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(releases.empty());
    ui.release(210, 50);
    frame();

    // A changed text is applied by the box's commit.
    double_click(30, 15);
    ui.type("5");  // "0.505"
    frame();
    ui.press(210, 50);
    frame();
    EXPECT_FALSE(slider.editing);
    EXPECT_FLOAT_EQ(slider.value, 0.505f);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(releases.size(), 1u);
}

// Both ways out discard "0.509", unlike Return or a press elsewhere, which would apply it.
TEST_F(slider_fixture, escape_and_hiding_drop_the_entry) {
    slider.set_value(0.5f);
    double_click(30, 15);
    ui.type("9");
    frame();
    ui.tap(runtime::key_code::escape);
    frame();
    EXPECT_FALSE(slider.editing);
    EXPECT_FALSE(slider.value_box.focused);
    EXPECT_EQ(slider.value, 0.5f);

    double_click(30, 15);
    ui.type("9");
    frame();
    // The frame still has to run after hiding, since it is the slider's own update that closes the
    // entry and gives up the focus.
    slider.visible = false;
    frame();
    EXPECT_FALSE(slider.editing);
    EXPECT_EQ(gui::focused_input_box(), nullptr);
    EXPECT_EQ(slider.value, 0.5f);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(releases.empty());
}

// The longest numeric start of the text counts: leading blanks are skipped and reading stops at
// the first character that does not fit, so "3,5" gives 3 because the comma is no decimal point.
// Too large gives an infinity with its sign, too small gives zero.
TEST_F(slider_fixture, typed_text_is_read_like_the_c_library_in_the_c_locale) {
    struct row {
        const char* text;
        float value;
    };
    const row rows[] = {
        {"  2.5abc", 2.5f}, {"1e3", 1000.0f}, {"+4", 4.0f},   {"3,5", 3.0f},    {".5", 0.5f},
        {"-.5", -0.5f},     {"-7-", -7.0f},   {"1e999", inf}, {"-1e999", -inf}, {"1e-999", 0.0f},
    };
    slider.min_value = -1000.0f;
    slider.max_value = 1000.0f;
    // With the clamp on, the infinities of the 1e999 rows would be cut to the range instead of
    // reaching the value.
    slider.clamp_to_range = false;
    for (const row& r : rows) {
        slider.set_value(42.0f);
        double_click(30, 15);
        // Assigning the text goes around key input, so letters and blanks reach the number reading
        // whatever the box accepts when typed.
        slider.value_box.text = r.text;
        ui.tap(runtime::key_code::return_key);
        frame();
        EXPECT_FALSE(slider.editing) << r.text;
        EXPECT_EQ(slider.value, r.value) << r.text;
    }
    // No number: the shown value is restored and applied unchanged.
    for (const char* text : {"", "-", ".", "+-1", "  ", "abc"}) {
        // Starting each row from 42 keeps the previous result, possibly an infinity, from deciding
        // this one.
        slider.set_value(42.0f);
        double_click(30, 15);
        slider.value_box.text = text;
        ui.tap(runtime::key_code::return_key);
        frame();
        EXPECT_FALSE(slider.editing) << text;
        EXPECT_EQ(slider.value, 42.0f) << text;
        EXPECT_EQ(slider.value_box.text, "42") << text;
    }
}

TEST_F(slider_fixture, entry_clamps_and_reports_moves_beyond_1e5_of_the_range) {
    slider.set_range(0, 10);
    slider.set_value(5.0f);
    // Each call is one complete entry: open, replace the text, confirm. The value it leaves is the
    // starting point of the next.
    const auto enter = [&](const char* text) {
        double_click(30, 15);
        slider.value_box.text = text;
        ui.tap(runtime::key_code::return_key);
        frame();
    };
    enter("5.00005");  // 5e-5 is below 1e-5 of the range (1e-4): no change, still a release
    EXPECT_TRUE(changes.empty());
    // The value takes the small step even though on_change stays silent, so a caller that mirrors
    // it through on_change alone would lag slightly behind.
    EXPECT_FLOAT_EQ(slider.value, 5.00005f);
    // Measured from the stored 5.00005 the step is 1.5e-4, above the limit of 1e-4, so this one is
    // reported.
    enter("5.0002");
    EXPECT_EQ(changes.size(), 1u);
    enter("50");
    EXPECT_EQ(slider.value, 10.0f);  // clamped
    EXPECT_EQ(changes.size(), 2u);
    // Three entries, three releases: on_release follows each applied entry, including the first,
    // whose change went unreported.
    EXPECT_EQ(releases.size(), 3u);
}

TEST_F(slider_fixture, opening_an_entry_takes_the_single_keyboard_focus) {
    gui::gui_input_box other;
    other.gain_focus();
    std::vector<std::string> commits;
    other.on_commit = [&](const std::string& t) { commits.push_back(t); };
    // Set after the box gained the focus, so its text differs from the one it started with and
    // losing the focus commits it.
    other.text = "typed";
    double_click(30, 15);
    EXPECT_FALSE(other.focused);
    EXPECT_EQ(commits, std::vector<std::string>{"typed"});

    // Another box taking the focus applies a changed entry; the callbacks run on the slider's next frame.
    slider.value_box.text = "0.25";
    // Called outside any frame: the value is applied at once, but the callbacks wait, so user code
    // does not run in the middle of a focus change.
    other.gain_focus();
    EXPECT_FALSE(slider.editing);
    EXPECT_EQ(slider.value, 0.25f);
    EXPECT_TRUE(changes.empty());
    frame();
    EXPECT_EQ(changes, std::vector<float>{0.25f});
    EXPECT_EQ(releases, std::vector<float>{0.25f});
}

TEST(slider_vertical, fills_from_the_zero_level_and_ignores_double_clicks) {
    // 40 x 140 at the origin over -12..12: track 22..120, zero level 71.
    const auto draw = [](float v) {
        // The driver is returned and carries the finished pixels, while the slider that drew them
        // ends with the lambda. Clearing the pointer below keeps hover from altering the colours.
        ui_driver ui{40, 140};
        gui::gui_slider s;
        s.orientation = 1;
        s.set_size(40, 140);
        s.set_range(-12, 12);
        s.set_value(v);
        gui::frame_context ctx = ui.context();
        ctx.pointer = nullptr;
        s.update_and_draw(ctx);
        return ui;
    };
    const ui_driver up = draw(6.0f);      // fill 46.5..71, handle 38.5..54.5
    const ui_driver down = draw(-6.0f);   // fill 71..95.5, handle 87.5..103.5
    // Row 60 lies in the fill between the handle's end at 54.5 and the zero level at 71; row 75 is
    // below zero, where a positive value leaves the bare track. Both serve as reference colours
    // for the checks that follow.
    const px fill = up.pixel(20, 60);
    const px track = up.pixel(20, 75);
    EXPECT_NE(fill, track);
    // Row 71 belongs to the fill in both directions: it is the last filled row for 6 and the first
    // for -6.
    EXPECT_EQ(up.pixel(20, 71), fill);
    EXPECT_EQ(up.pixel(20, 72), track);
    EXPECT_EQ(down.pixel(20, 70), track);
    EXPECT_EQ(down.pixel(20, 71), fill);
    EXPECT_EQ(down.pixel(20, 86), fill);
    EXPECT_EQ(down.pixel(20, 60), track);
    // Handle body 7.6..32.4 wide, face inset by 2.
    EXPECT_EQ(up.pixel(9, 46), (px{120, 145, 255, 255}));
    EXPECT_EQ(up.pixel(31, 46), (px{120, 145, 255, 255}));
    EXPECT_EQ(up.pixel(8, 46), (px{38, 45, 70, 255}));
    // Column 6 lies left of the body's edge at 7.6, so the handle no longer covers it.
    EXPECT_EQ(up.pixel(6, 46), (px{18, 20, 30, 120}));

    ui_driver ui{40, 140};
    gui::gui_slider s;
    s.orientation = 1;
    s.set_size(40, 140);
    s.set_range(-12, 12);
    std::vector<float> changes;
    s.on_change = [&](float v) { changes.push_back(v); };
    ui.press(20, 71);
    ui.mouse.double_clicked[0] = true;
    ui.frame_of(s);
    EXPECT_FALSE(s.editing);
    EXPECT_TRUE(s.dragging);  // the press drags as any press does
    // Rows grow downwards but values grow upwards, so the track's top at 22 is the maximum, 12.
    ui.move(20, 22);
    ui.frame_of(s);
    EXPECT_EQ(s.value, 12.0f);
    EXPECT_EQ(changes.back(), 12.0f);
}

TEST(slider_drawing, golden_images) {
    struct look {
        const char* name;
        int orientation;
        float w, h, value;
        bool hovered;
    };
    const look looks[] = {
        {"slider_01_horizontal", 0, 120, 30, 0.25f, false},
        {"slider_02_horizontal_lit", 0, 120, 30, 0.25f, true},
        {"slider_03_vertical", 1, 30, 100, -0.5f, false},
    };
    for (const look& l : looks) {
        // Four pixels more than the slider, which sits at (2, 2), leave a margin of 2 on each
        // side, so drawing outside its bounds would show in the image.
        ui_driver ui{static_cast<int>(l.w) + 4, static_cast<int>(l.h) + 4};
        gui::gui_slider s;
        s.x = 2;
        s.y = 2;
        s.orientation = l.orientation;
        s.set_size(l.w, l.h);
        // The vertical slider gets a range around zero, so its value of -0.5 shows a fill running
        // down from the middle of the track.
        s.set_range(l.orientation == 1 ? -1.0f : 0.0f, 1.0f);
        s.set_value(l.value);
        ui.move(l.hovered ? 40.0f : -10.0f, 10.0f);
        ui.frame_of(s);
        expect_golden(*ui.surface.get(), l.name);
    }
}

// The expected picture is a slider drawn without a font, with the texts then drawn on top by hand.
// Equal bytes therefore prove position, colour and order together: the texts must come last and
// nothing else may depend on the font.
TEST(slider_drawing, texts_are_draw_text_at_their_spots) {
    const core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    const auto render = [&](int orientation, const core::font* f) {
        ui_driver ui{200, 100};
        gui::gui_slider s;
        s.font = f;
        s.label = "Gain";
        s.orientation = orientation;
        s.set_size(orientation == 1 ? 60.0f : 180.0f, orientation == 1 ? 90.0f : 30.0f);
        s.set_range(-1, 1);
        s.set_value(-0.5f);
        gui::frame_context ctx = ui.context();
        ctx.pointer = nullptr;
        s.update_and_draw(ctx);
        return ui;
    };
    const core::text_size value_size = font.measure_text("-0.50");
    const core::text_size label_size = font.measure_text("Gain");

    ui_driver expected = render(0, nullptr);
    font.draw_text(expected.surface.get(), "Gain", 2.0f, 2.0f, 0.85f, 0.88f, 1.0f, 1.0f);
    // Value area from min(118.8 + 8, 132) = 126.8, 49.2 wide.
    const float vx = 126.8f, vw = 180.0f - vx - 4.0f;
    // The value is centred in its area but keeps at least 4 from the left edge, so a text too wide
    // for the area runs out on the right.
    font.draw_text(expected.surface.get(), "-0.50", vx + std::max((vw - value_size.w) / 2.0f, 4.0f),
                   (30.0f - value_size.h) / 2.0f, 0.86f, 0.90f, 1.0f, 1.0f);
    const ui_driver horizontal = render(0, &font);
    // Compares the whole 200 x 100 surface at four bytes a pixel, not just the area around the
    // texts.
    EXPECT_TRUE(std::equal(horizontal.surface->pixels, horizontal.surface->pixels + 200 * 100 * 4,
                           expected.surface->pixels));

    ui_driver expected_v = render(1, nullptr);
    // In the vertical layout the label stands 15 above the bottom edge (90 - 15 = 75) and the
    // value 4 below the top; both are centred with at least 1 on the left.
    font.draw_text(expected_v.surface.get(), "Gain", std::max((60.0f - label_size.w) / 2.0f, 1.0f), 75.0f, 0.72f,
                   0.78f, 0.95f, 1.0f);
    font.draw_text(expected_v.surface.get(), "-0.50", std::max((60.0f - value_size.w) / 2.0f, 1.0f), 4.0f, 0.78f,
                   0.82f, 1.0f, 1.0f);
    const ui_driver vertical = render(1, &font);
    EXPECT_TRUE(std::equal(vertical.surface->pixels, vertical.surface->pixels + 200 * 100 * 4,
                           expected_v.surface->pixels));
}

TEST(slider_owner, panel_adds_it_and_a_callback_may_destroy_it) {
    gui::gui_panel panel;
    // The panel owns the slider and the returned pointer is borrowed: it dangles once the children
    // are cleared, which is why nothing reads it after the callback has run.
    gui::gui_slider* s = panel.add_slider(4, 8);
    EXPECT_EQ(s->x, 4.0f);
    EXPECT_EQ(s->y, 8.0f);
    EXPECT_EQ(s->w, 100.0f);
    EXPECT_EQ(s->h, 30.0f);
    EXPECT_EQ(s->value_box.input_mode, 1);
    EXPECT_FALSE(s->value_box.visible);
    EXPECT_EQ(s->min_value, 0.0f);
    EXPECT_EQ(s->max_value, 1.0f);
    EXPECT_TRUE(s->clamp_to_range);

    int released = 0;
    s->on_change = [&](float) { panel.children.clear(); };
    s->on_release = [&](float) { ++released; };
    s->set_size(200, 30);
    ui_driver ui{220, 60};
    // Given in panel coordinates: with the slider at (4, 8) this is (67, 15) inside it, on the
    // track.
    ui.press(71, 23);
    ui.frame_of(*s);  // on_change destroys the slider; the release copy still runs
    EXPECT_TRUE(panel.children.empty());
    EXPECT_EQ(released, 0);

    // Through the value box's commit, inside the box's own update.
    gui::gui_slider* t = panel.add_slider(0, 0);
    t->set_size(200, 30);
    t->on_change = [&](float) { panel.children.clear(); };
    ui.press(30, 15);
    ui.mouse.double_clicked[0] = true;
    ui.frame_of(*t);
    // Must be an ASSERT: without an open entry the Return below would commit nothing, and the rest
    // of the test would lose its meaning.
    ASSERT_TRUE(t->editing);
    t->value_box.text = "0.75";
    ui.tap(runtime::key_code::return_key);
    // The slider and the value box are both destroyed while their own update is still on the call
    // stack, so neither may touch a member after the callback returns. The focus must be cleared
    // as well, or it would point at the destroyed box.
    ui.frame_of(*t);
    EXPECT_TRUE(panel.children.empty());
    EXPECT_EQ(gui::focused_input_box(), nullptr);
}

// The table loop has no expectations; it passes by running to its end through press, double click,
// drag, release and redraw in both orientations.
TEST(slider_values, hostile_numbers_and_sizes_draw_and_drag_without_fault) {
    struct row {
        float min, max, value, w, h;
    };
    const row rows[] = {
        {0, 1, nan_value, 100, 30},  {0, 1, inf, 100, 30},     {nan_value, 1, 0.5f, 100, 30},
        {0, inf, 0.5f, 100, 30},     {-3e38f, 3e38f, 1e38f, 100, 30}, {0, 1, 0.5f, nan_value, 30},
        {0, 1, 0.5f, 100, inf},      {0, 1, 0.5f, -50, -30},   {1, 0, 0.5f, 100, 30},
    };
    const core::font font = core::font::from_file(core::bundled_font_path(), 12.0f);
    for (int orientation : {0, 1}) {
        for (const row& r : rows) {
            ui_driver ui{64, 64};
            gui::gui_slider s;
            s.orientation = orientation;
            // The fields are written directly because set_range would repair some rows first: 1..0
            // would become 1..2. In the -3e38..3e38 row both ends are finite, but their difference
            // of 6e38 exceeds a float and becomes infinite.
            s.min_value = r.min;
            s.max_value = r.max;
            s.value = r.value;
            s.set_size(r.w, r.h);
            s.font = &font;
            ui.press(20, 15);
            ui.mouse.double_clicked[0] = true;
            ui.frame_of(s);
            ui.move(40, 20);
            ui.frame_of(s);
            ui.release(40, 20);
            ui.frame_of(s);
            s.set_value(r.value);
            ui.frame_of(s);
        }
    }
    // A drag repairs a NaN value.
    ui_driver ui{220, 40};
    gui::gui_slider s;
    s.set_size(200, 30);
    // Any ordered comparison with NaN is false, so a plain "moved further than the threshold" test
    // would ignore each drag and leave the slider stuck; the press has to store (71 - 10) / 122 =
    // 0.5 regardless.
    s.value = nan_value;
    ui.press(71, 15);
    ui.frame_of(s);
    EXPECT_FLOAT_EQ(s.value, 0.5f);
}

}  // namespace
