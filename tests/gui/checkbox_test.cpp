// The switch checkbox: geometry, the flip on the press, golden images of its four looks, spot pixels
// from the colour table and its caption against draw_text of the bundled face.

#include "gui/gui_checkbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "platform/font.h"

namespace {

using namespace gui_test;
using px = std::array<std::uint8_t, 4>;

// Each test scripts pointer input through a ui_driver, runs the checkbox for one or more frames,
// then checks its state, the values sent to on_change or the pixels left on the driver's surface.
// The fixture's box keeps its default place and 100 x 30 size unless a test changes them, and its
// callback appends to changes, so a flip and its report can be checked apart. Input is set before
// the frame that reads it. Tests that compare several looks on one surface clear it between them.
TEST(checkbox_geometry, switch_size_follows_the_control_height_and_width) {
    struct row {
        float w, h;
        float height, width, top;
    };
    // The height follows the control between 16 and 24, and the width is 1.9 times it, at least 42
    // but no more than the control's width. For 100 x 60 that gives 24 and 45.6, with top (60 -
    // 24) / 2 = 18. At height 10 the switch is taller than the control, so centring puts its top
    // at -3.
    const row rows[] = {
        {100, 30, 22, 42, 4},    // 1.9 * 22 = 41.8 -> 42
        {100, 60, 24, 45.6f, 18},
        {100, 10, 16, 42, -3},   // under the 16 floor
        {30, 30, 22, 30, 4},     // narrower than the switch: cut to the width
    };
    for (const row& r : rows) {
        gui::gui_checkbox box;
        box.set_size(r.w, r.h);
        const auto g = box.geometry(false);
        EXPECT_FLOAT_EQ(g.height, r.height) << r.w << "x" << r.h;
        EXPECT_FLOAT_EQ(g.width, r.width) << r.w << "x" << r.h;
        EXPECT_FLOAT_EQ(g.top, r.top) << r.w << "x" << r.h;
        // The box lies at x 0, so the right edge equals the width.
        EXPECT_FLOAT_EQ(g.right, r.width) << r.w << "x" << r.h;
    }
}

// The callback captures this, which is sound because box and changes live in the same fixture
// object.
struct checkbox_fixture : ::testing::Test {
    ui_driver ui{120, 40};
    gui::gui_checkbox box;
    std::vector<bool> changes;

    void SetUp() override {
        box.on_change = [this](bool v) { changes.push_back(v); };
    }
};

TEST_F(checkbox_fixture, press_flips_once_and_holding_or_releasing_does_not) {
    ui.press(20, 15);
    ui.frame_of(box);
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(changes, std::vector<bool>{true});
    // Only the frame that sees the press may flip; a control that read the held state would flip
    // back here.
    ui.frame_of(box);  // still held
    ui.release(20, 15);
    ui.frame_of(box);
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(changes.size(), 1u);

    ui.press(100, 30);  // bottom-right corner is inside
    ui.frame_of(box);
    EXPECT_FALSE(box.checked);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(checkbox_fixture, presses_that_do_not_count) {
    ui.press(101, 15);  // outside
    ui.frame_of(box);
    ui.release(101, 15);
    ui.frame_of(box);
    ui.press(20, 15, 1);  // right button
    ui.frame_of(box);
    ui.release(20, 15, 1);
    ui.move(20, 15);
    ui.frame_of(box);  // hovered, no press
    ui.press(20, 15);
    // The context is a copy, so clearing its pointer leaves the driver's own untouched. The press
    // is pending, yet without a pointer the box has nothing to read and must not flip.
    gui::frame_context no_pointer = ui.context();
    no_pointer.pointer = nullptr;
    box.update_and_draw(no_pointer);
    // The control was updated directly here instead of through frame_of, so the driver's frame is
    // ended by hand.
    ui.end_frame();
    box.set_visible(false);
    ui.press(20, 15);
    ui.frame_of(box);
    EXPECT_FALSE(box.checked);
    // An even number of wrong flips would leave checked false again; the empty list rules that
    // out.
    EXPECT_TRUE(changes.empty());
}

TEST_F(checkbox_fixture, disabled_still_flips_and_setters_call_nothing) {
    box.enabled = false;  // the switch does not read it
    ui.press(20, 15);
    ui.frame_of(box);
    EXPECT_TRUE(box.checked);
    // This does change the value, from true to false, yet changes still holds just the entry from
    // the press.
    box.set_checked(false);
    box.set_label("x");
    EXPECT_FALSE(box.checked);
    EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(checkbox_fixture, callback_may_replace_itself) {
    int later = 0;
    box.on_change = [&](bool) {
        // The assignment replaces the function that is running at that moment, so the control must
        // not depend on the stored on_change outliving the call. The first press installs the
        // counter and the second runs it, which leaves later at 1 and the box unchecked again.
        box.on_change = [&](bool) { ++later; };
    };
    ui.press(20, 15);
    ui.frame_of(box);
    ui.release(20, 15);
    ui.frame_of(box);
    ui.press(20, 15);
    ui.frame_of(box);
    EXPECT_EQ(later, 1);
    EXPECT_FALSE(box.checked);
}

TEST(checkbox_owner, panel_adds_it_with_its_defaults_and_a_callback_may_delete_it) {
    gui::gui_panel panel;
    gui::gui_checkbox* added = panel.add_checkbox(7, 9);
    ASSERT_FALSE(panel.children.empty());
    // The panel owns the control; the returned pointer only refers to it.
    EXPECT_EQ(panel.children.back().control.get(), added);
    EXPECT_EQ(added->x, 7.0f);
    EXPECT_EQ(added->y, 9.0f);
    EXPECT_EQ(added->w, 100.0f);
    EXPECT_EQ(added->h, 30.0f);
    EXPECT_FALSE(added->checked);
    EXPECT_TRUE(added->label.empty());
    EXPECT_EQ(added->font, nullptr);

    ui_driver ui{120, 40};
    bool called = false;
    auto* alone = new gui::gui_checkbox();
    alone->on_change = [&](bool v) {
        // The result is stored before the delete, since destroying the control also destroys its
        // on_change and nothing captured should be needed after that.
        called = v;
        delete alone;  // the control must not touch itself afterwards (ASan)
    };
    ui.press(20, 15);
    // The direct call makes this the test's last use of the control, which no longer exists when
    // it returns.
    alone->update_and_draw(ui.context());
    EXPECT_TRUE(called);
}

// Control at (0, 0), 100 x 30: SH 22, ST 4, knob at x 11 (off) or 31 (on), y 15, half height 7.7.
TEST_F(checkbox_fixture, knob_pixels_from_the_colour_table) {
    // The knob's centre follows from the switch: x is 22 / 2 = 11 when off and 42 - 11 = 31 when
    // on, y is 4 + 11 = 15. Its half width is 7, so the off knob's rim falls on columns 4 and 18.
    const px body{38, 45, 70, 255}, face_off{92, 108, 162, 255}, face_on{120, 145, 255, 255};
    ui.move(110, 35);
    ui.frame_of(box);
    EXPECT_EQ(ui.pixel(11, 15), face_off);
    EXPECT_EQ(ui.pixel(4, 15), body);   // KX - KW = 4
    EXPECT_EQ(ui.pixel(18, 15), body);  // KX + KW = 18
    EXPECT_EQ(ui.pixel(11, 7), body);   // floor(KY - KH) = 7
    EXPECT_EQ(ui.pixel(11, 23), body);  // ceil(KY + KH) = 23
    EXPECT_EQ(ui.pixel(6, 9), face_off);
    EXPECT_EQ(ui.pixel(16, 21), face_off);
    // Column 3 is outside the plain knob but becomes its rim once hovered, 11 - 8 = 3, so the two
    // checks together pin the widening.
    EXPECT_NE(ui.pixel(3, 15), body);

    ui.clear_surface();
    ui.move(50, 15);  // hovered: half width 8
    ui.frame_of(box);
    EXPECT_EQ(ui.pixel(3, 15), body);
    EXPECT_EQ(ui.pixel(19, 15), body);

    ui.clear_surface();
    box.set_checked(true);
    ui.move(110, 35);
    ui.frame_of(box);
    EXPECT_EQ(ui.pixel(31, 15), face_on);
    EXPECT_EQ(ui.pixel(24, 15), body);
    EXPECT_EQ(ui.pixel(38, 15), body);
    // The knob has moved, not been drawn a second time: its old centre no longer shows the off
    // face.
    EXPECT_NE(ui.pixel(11, 15), face_off);
}

TEST_F(checkbox_fixture, golden_images_of_the_four_looks) {
    struct look {
        bool checked, hovered;
        const char* name;
    };
    const look looks[] = {
        {false, false, "checkbox_01_off"},
        {false, true, "checkbox_02_off_hovered"},
        {true, false, "checkbox_03_on"},
        {true, true, "checkbox_04_on_hovered"},
    };
    ui_driver small{56, 32};
    for (const look& l : looks) {
        gui::gui_checkbox c;
        // The control covers 2..52 by 2.5..29.5, so the pointer at (20, 10) hovers it and at (55,
        // 31) does not. A new control for each look keeps state from passing between images.
        c.x = 2, c.y = 2.5f;
        c.set_size(50, 27);
        c.set_checked(l.checked);
        small.clear_surface();
        small.move(l.hovered ? 20.0f : 55.0f, l.hovered ? 10.0f : 31.0f);
        small.frame_of(c);
        expect_golden(*small.surface.get(), l.name);
    }
}

TEST_F(checkbox_fixture, caption_is_draw_text_after_the_switch) {
    const core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    box.x = 3, box.y = 4;
    box.set_size(110, 30);
    // With no font or label yet, this frame draws the switch alone. The test adds the caption to
    // that surface itself, while with_caption gets both from the control, and the two must agree
    // byte for byte.
    ui.frame_of(box);
    box.font = &font;
    box.set_label("Loop");
    ui_driver with_caption{120, 40};
    with_caption.frame_of(box);
    // Switch 42 wide from x 3: caption at 55, centred by its measured height.
    const float th = font.measure_text("Loop").h;
    // The x of 55 is 3 + 42 for the end of the switch plus a gap of 10.
    font.draw_text(ui.surface.get(), "Loop", 55.0f, 4.0f + (30.0f - th) / 2.0f, 0.86f, 0.90f, 1.0f, 1.0f);
    const std::size_t n = 120 * 40 * 4;
    EXPECT_TRUE(std::equal(ui.surface->pixels, ui.surface->pixels + n, with_caption.surface->pixels));
    // Two surfaces without text would also be equal, so some pixel right of the switch must have
    // been painted.
    bool any_text = false;
    for (int yy = 0; yy < 40; ++yy)
        for (int xx = 55; xx < 120; ++xx) any_text |= with_caption.pixel(xx, yy)[3] != 0;
    EXPECT_TRUE(any_text);
}

TEST(checkbox_values, non_finite_sizes_draw_without_fault) {
    ui_driver ui{40, 20};
    // 1.0e30 is finite but far beyond int, where converting a float is undefined just as for NaN
    // and infinity. There is nothing to expect: the test passes if the frames finish without a
    // crash or sanitizer report.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1.0e30f};
    for (float v : bad) {
        gui::gui_checkbox c;
        c.x = v;
        c.set_size(v, v);
        ui.frame_of(c);
        c.x = 0;
        c.y = v;
        ui.frame_of(c);
    }
}

}  // namespace
