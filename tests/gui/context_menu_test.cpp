// The context menu opened, hovered and clicked through scripted frames, alone and under the manager.

#include "gui/gui_context_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/pixel_blend.h"
#include "gui/gui_button.h"
#include "gui/gui_test_util.h"

namespace {

using namespace gui_test;
using menu = gui::gui_context_menu;

// Scripted pointer frames check how the menu sizes and places itself, which row a press picks and
// when it closes. Row actions append their label to chosen, so a test sees what ran and in what
// order. A menu counts as just opened until a frame finds no button down, and during that time
// presses do not close it; open_by_right_press therefore also runs the release frame before
// left_click is used. The last test puts the menu in a manager above a button to see which of them
// gets the pointer.
struct menu_fixture : ::testing::Test {
    ui_driver ui{200, 150};
    menu m;
    std::vector<std::string> chosen;

    // The disabled row has a recording action too, so running it by mistake would show up in
    // chosen.
    std::vector<menu::item> three() {
        return {{"Cut", true, [this] { chosen.push_back("Cut"); }},
                {"Copy", false, [this] { chosen.push_back("Copy"); }},
                {"Paste", true, [this] { chosen.push_back("Paste"); }}};
    }
    // Opened at (20, 20) by a right press that is still down; 120 x (3 * 18 + 12).
    void open_by_right_press() {
        // The press comes before open_at so that the menu's first frame finds the right button
        // down, as when a real right click opens it.
        ui.press(20, 20, 1);
        m.open_at(three(), 20, 20);
        ui.frame_of(m);
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(m.visible);
        ui.release(20, 20, 1);
        ui.frame_of(m);
    }
    void left_click(float px, float py) {
        ui.press(px, py);
        ui.frame_of(m);
        ui.release(px, py);
        ui.frame_of(m);
    }
};

TEST_F(menu_fixture, SizeFromItems) {
    m.set_items(three());
    EXPECT_EQ(m.w, 120);
    EXPECT_EQ(m.h, 3 * 18 + 12);
    m.set_items({});
    EXPECT_EQ(m.h, 12);
    core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    // No frame runs in this test: set_items itself does the measuring, so the font has to be in
    // place before it is called.
    m.font = &font;
    const std::string wide(40, 'W');
    m.set_items({{wide, true, {}}});
    EXPECT_EQ(m.w, font.measure_text(wide).w + 12);
}

TEST_F(menu_fixture, OpeningPressDoesNotClose) {
    ui.press(20, 20, 1);
    m.open_at(three(), 20, 20);
    ui.frame_of(m);
    EXPECT_TRUE(m.visible);
    EXPECT_TRUE(m.just_opened) << "the right button is still down";
    // A left press outside while the right is held: still the opening.
    ui.press(190, 140);
    ui.frame_of(m);
    EXPECT_TRUE(m.visible);
    ui.release(190, 140);
    ui.release(20, 20, 1);
    ui.frame_of(m);
    EXPECT_FALSE(m.just_opened);
    for (int button : {0, 1}) {
        m.open_at(three(), 20, 20);
        // This frame is needed even though no button is down: it ends the opening, after which a
        // press outside the menu's 20..140 by 20..86 closes it.
        ui.frame_of(m);  // nothing down: the opening is over
        ui.press(190, 140, button);
        ui.frame_of(m);
        EXPECT_FALSE(m.visible) << "press outside with button " << button;
        // Without this release the next round would open with a button still held, and its press
        // would count as part of the opening.
        ui.release(190, 140, button);
        ui.frame_of(m);
    }
}

TEST_F(menu_fixture, RowsByTruncatedIndex) {
    struct row_case {
        const char* name;
        float py;
        std::vector<std::string> chosen;
        bool open_after;
    };
    // Menu at (20, 20): rows start at 26, 18 high; the bottom padding is 80..86.
    const std::vector<row_case> cases{
        {"top padding picks the first row", 21, {"Cut"}, false},
        {"first row", 30, {"Cut"}, false},
        {"disabled row closes without acting", 50, {}, false},
        {"third row", 79, {"Paste"}, false},
        {"bottom padding does nothing", 83, {}, true},
    };
    // The row is (py - 26) / 18 cut towards zero. At 21 that is -5 / 18, which becomes 0, where
    // rounding down would give -1. At 79 it is 53 / 18 = 2.9, row 2, and at 83 it is 57 / 18 =
    // 3.2, row 3, which does not exist, so the menu stays open.
    for (const row_case& c : cases) {
        chosen.clear();
        open_by_right_press();
        left_click(60, c.py);
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(m.visible, c.open_after) << c.name;
        m.visible = false;
    }
}

TEST_F(menu_fixture, EmptyMenuIgnoresPressesInside) {
    ui.press(20, 20, 1);
    m.open_at({}, 20, 20);
    ui.frame_of(m);
    ui.release(20, 20, 1);
    ui.frame_of(m);
    // The empty menu is 12 high, 20..32, so this press is inside. Its row, -1 / 18 cut to 0, names
    // an item that is not there, so the index must be checked against the item count.
    left_click(40, 25);
    EXPECT_TRUE(m.visible);
}

TEST_F(menu_fixture, ClampedTwoPixelsInside) {
    struct corner_case {
        const char* name;
        float ax, ay;
        float x, y;
    };
    // 200 x 150 surface, menu 120 x 66.
    const std::vector<corner_case> cases{
        {"top left", -10, 0, 2, 2},
        {"top right", 190, 1, 200 - 120 - 2, 2},
        {"bottom left", 0, 140, 2, 150 - 66 - 2},
        {"bottom right", 199, 149, 78, 82},
        {"fits", 30, 40, 30, 40},
    };
    for (const corner_case& c : cases) {
        m.open_at(three(), c.ax, c.ay);
        ui.frame_of(m);
        EXPECT_EQ(m.x, c.x) << c.name;
        EXPECT_EQ(m.y, c.y) << c.name;
        // Clamping moves x and y only; the anchor keeps the point that was asked for.
        EXPECT_EQ(m.anchor_x, c.ax) << c.name;
    }
    m.min_width = 300;  // wider than the surface: the right limit wins
    m.open_at(three(), 10, 10);
    ui.frame_of(m);
    // The limit is -102, left of the usual minimum of 2, so that minimum must not be applied after
    // it.
    EXPECT_EQ(m.x, 200 - 300 - 2);
}

TEST(context_menu, HoverHighlightsRow) {
    ui_driver ui(150, 90);
    menu m;
    m.open_at({{"Cut", true, {}}, {"Copy", false, {}}, {"Paste", true, {}}}, 20, 20);
    // This is the disabled row: hovering highlights it all the same.
    ui.move(60, 50);  // second row: 44..62
    ui.frame_of(m);
    // The menu is drawn plain, then again with the row highlighted.
    std::array<std::uint8_t, 4> expected{0, 0, 0, 0};
    // Using the library's own blend in drawing order gives the same rounding as the menu, so the
    // colours can be compared exactly.
    core::blend_over_integer(expected.data(), 25, 25, 30, 230);
    core::blend_over_integer(expected.data(), 25, 25, 30, 230);
    core::blend_over_integer(expected.data(), 60, 90, 150, 200);
    EXPECT_EQ(ui.pixel(60, 50), expected);
    expect_golden(*ui.surface.get(), "08_context_menu_hover");
}

TEST_F(menu_fixture, ActionMayRefillAndReopen) {
    open_by_right_press();
    // open_at replaces the items, including the action being run, so the menu must not rely on
    // that item afterwards, nor hide itself once the action returns. The click at (60, 30) also
    // lies outside the new menu at (50, 50).
    m.items[0].action = [this] { m.open_at({{"Again", true, {}}}, 50, 50); };
    left_click(60, 30);
    EXPECT_TRUE(m.visible) << "reopened by its own action";
    ASSERT_EQ(m.items.size(), 1u);
    EXPECT_EQ(m.items[0].label, "Again");
}

TEST(context_menu_manager, CreatedHiddenAndTakesPointerWhenShown) {
    ui_driver ui(200, 150);
    gui::gui_manager mgr;
    auto* b = mgr.add<gui::gui_button>();
    b->x = 100, b->y = 100;
    int clicks = 0;
    b->set_on_click([&] { ++clicks; });
    menu* m = mgr.add_context_menu();
    EXPECT_FALSE(m->visible) << "a fresh menu must not capture every input";
    EXPECT_FALSE(mgr.blocks_pointer_at(10, 10)) << "where the hidden menu lies";

    // Right press opens it; the next left press on the button closes the menu and does not click.
    ui.press(30, 30, 1);
    m->open_at({{"Only", true, {}}}, 30, 30);
    ui.frame(mgr);
    ui.release(30, 30, 1);
    // This frame, with no button down, ends the opening; otherwise the next left press would not
    // close the menu.
    ui.frame(mgr);
    EXPECT_EQ(mgr.controls.back().get(), m) << "raised to the front";
    EXPECT_TRUE(mgr.blocks_pointer_at(40, 40));
    // The menu covers 30..150 by 30..60, so this point is outside it and over the button. The
    // press that closes the menu is used up by it and must not reach the button.
    ui.press(150, 110);
    ui.frame(mgr);
    ui.release(150, 110);
    ui.frame(mgr);
    EXPECT_FALSE(m->visible);
    EXPECT_EQ(clicks, 0);
    ui.press(150, 110);
    ui.frame(mgr);
    ui.release(150, 110);
    ui.frame(mgr);
    EXPECT_EQ(clicks, 1) << "closed, the button gets the pointer again";
}

}  // namespace
