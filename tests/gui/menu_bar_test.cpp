// Menu bar layout and its one open menu, without a font (widths from the defaults).

#include "gui/gui_menu_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui_test_util.h"

namespace {

using namespace gui_test;

TEST(MenuBar, WidthsWithoutFontAndLeftRightLayout) {
    gui::gui_menu_bar bar;
    bar.x = 10, bar.y = 0;
    bar.add_menu("File", {"New", "Open"}, nullptr);
    bar.add_label("Title");
    bar.add_button("A", [] {}, 0, true);
    bar.add_button("B", [] {}, 0, true);
    bar.add_button("Fixed", [] {}, 44);
    ui_driver ui(400, 100);
    ui.frame_of(bar);
    struct expected {
        float x, width;
    };
    const std::vector<expected> table = {
        {16, 120},           // menu: max(preferred width = its w 100, 120)
        {16 + 126, 120},     // label without font: 120
        {0, 30},             // A, right-aligned, placed below
        {0, 30},             // B
        {16 + 126 + 126, 44} // fixed width
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(bar.entries[i].width, table[i].width) << i;
        if (!bar.entries[i].right_aligned) {
            EXPECT_EQ(bar.entries[i].x, table[i].x) << i;
        }
    }
    // Auto width: both paddings, all widths, the gaps within each side.
    EXPECT_EQ(bar.w, 6 + (120 + 120 + 44 + 12) + (30 + 30 + 6) + 6);
    EXPECT_EQ(bar.entries[3].x + 30, bar.x + bar.w - 6) << "B hugs the right end";
    EXPECT_EQ(bar.entries[2].x + 30 + 6, bar.entries[3].x) << "A left of B with a gap";
    EXPECT_EQ(bar.entries[0].menu->x, 16.0f);
    EXPECT_FALSE(bar.contains(bar.x + 2, 5)) << "the outer padding is not an entry";
    EXPECT_TRUE(bar.contains(20, 5));
    EXPECT_EQ(bar.layer(), 100);
    // Fixed width (panel headers): right-aligned entries hug the owner's width.
    bar.auto_width = false;
    bar.w = 500;
    ui.frame_of(bar);
    EXPECT_EQ(bar.entries[3].x, 10 + 500 - 6 - 30);
}

TEST(MenuBar, OneMenuOpenAndButtonsIdleMeanwhile) {
    gui::gui_menu_bar bar;
    std::vector<std::string> log;
    gui::gui_dropdown* file = bar.add_menu("File", {"New", "Open"}, [&](int i) { log.push_back("file" + std::to_string(i)); });
    gui::gui_dropdown* edit = bar.add_menu("Edit", {"Undo"}, [&](int i) { log.push_back("edit" + std::to_string(i)); });
    bar.add_button("Go", [&] { log.push_back("go"); });
    ui_driver ui(400, 200);
    ui.frame_of(bar);
    const float file_x = bar.entries[0].x + 5, edit_x = bar.entries[1].x + 5, go_x = bar.entries[2].x + 5;
    const auto click = [&](float x, float y) {
        ui.press(x, y);
        ui.frame_of(bar);
        ui.release(x, y);
        ui.frame_of(bar);
    };
    click(file_x, 10);
    EXPECT_TRUE(file->open);
    EXPECT_EQ(bar.open_menu, file);
    EXPECT_TRUE(bar.has_overlay());
    ui.move(go_x, 10);
    ui.frame_of(bar);
    EXPECT_FALSE(bar.entries[2].hovered) << "no button reacts while a menu is open";
    EXPECT_TRUE(file->open);
    click(edit_x, 10);
    EXPECT_FALSE(file->open);
    EXPECT_FALSE(edit->open) << "a press on another title only closes the open menu";
    click(edit_x, 10);
    EXPECT_TRUE(edit->open);
    // Release on the first item (rows start one pixel above the bar's bottom).
    click(edit_x, 30 + 5);
    EXPECT_EQ(log, std::vector<std::string>{"edit0"}) << "menus report reselection too";
    EXPECT_FALSE(edit->open);
}

// The click that closes an open menu belongs to the menu: the button it lands on does not fire, in a
// quick click (press and release in one frame) or a slow one.
TEST(MenuBar, TheClickThatClosesAMenuFiresNoButton) {
    gui::gui_menu_bar bar;
    gui::gui_dropdown* file = bar.add_menu("File", {"New"}, [](int) {});
    int fired = 0;
    bar.add_button("Go", [&] { ++fired; });
    ui_driver ui(400, 200);
    ui.frame_of(bar);
    const float file_x = bar.entries[0].x + 5, go_x = bar.entries[1].x + 5;
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "slow");
        ui.press(file_x, 10);
        ui.frame_of(bar);
        ui.release(file_x, 10);
        ui.frame_of(bar);
        ASSERT_TRUE(file->open);
        ui.press(go_x, 10);
        if (!quick) ui.frame_of(bar);
        ui.release(go_x, 10);
        ui.frame_of(bar);
        EXPECT_FALSE(file->open);
        EXPECT_EQ(fired, 0);
    }
    ui.press(go_x, 10);
    ui.release(go_x, 10);
    ui.frame_of(bar);
    EXPECT_EQ(fired, 1) << "with no menu open the button fires";
}

TEST(MenuBar, ButtonFiresOnlyWhenReleasedOverIt) {
    gui::gui_menu_bar bar;
    int fired = 0;
    bar.add_button("Go", [&] { ++fired; });
    ui_driver ui(200, 60);
    ui.frame_of(bar);
    const float bx = bar.entries[0].x + 5;
    ui.press(bx, 5);
    ui.frame_of(bar);
    EXPECT_TRUE(bar.entries[0].pressed);
    ui.move(150, 50);
    ui.frame_of(bar);
    ui.release(150, 50);
    ui.frame_of(bar);
    EXPECT_EQ(fired, 0);
    ui.press(bx, 5);
    ui.frame_of(bar);
    ui.move(150, 50);
    ui.frame_of(bar);
    ui.move(bx, 5);
    ui.frame_of(bar);
    ui.release(bx, 5);
    ui.frame_of(bar);
    EXPECT_EQ(fired, 1);
}

// A menu item that rebuilds the whole bar (as a workspace switch does) runs on a copy and nothing of the
// old entries is touched afterwards; the sanitizer build catches any use after free.
TEST(MenuBar, CallbackMayRebuildItsOwnBar) {
    gui::gui_menu_bar bar;
    int rebuilt = 0;
    std::function<void()> build = [&] {
        bar.clear();
        bar.add_menu("Workspace", {"One", "Two"}, [&](int) {
            ++rebuilt;
            build();
        });
        bar.add_button("X", [&] {
            ++rebuilt;
            build();
        });
    };
    build();
    ui_driver ui(300, 200);
    for (int round = 0; round < 3; ++round) {
        ui.frame_of(bar);
        const float mx = bar.entries[0].x + 5;
        ui.press(mx, 5);
        ui.frame_of(bar);
        ui.release(mx, 5);
        ui.frame_of(bar);
        ui.press(mx, 35);
        ui.frame_of(bar);
        ui.release(mx, 35);
        ui.frame_of(bar);
        ui.frame_of(bar);  // lays the rebuilt entries out
        const float bx = bar.entries[1].x + 5;
        ui.press(bx, 5);
        ui.frame_of(bar);
        ui.release(bx, 5);
        ui.frame_of(bar);
    }
    EXPECT_EQ(rebuilt, 6);
}

TEST(MenuBar, DrawnWithoutFontMatchesTheGolden) {
    gui::gui_menu_bar bar;
    bar.set_size(60, 12);
    bar.menu_width = 20;
    bar.add_menu("M", {"a"}, nullptr, 16);
    const int active = bar.add_button("B", [] {}, 10);
    bar.entries[active].active = true;
    bar.add_button("R", [] {}, 8, true);
    ui_driver ui(48, 16);
    ui.frame_of(bar);
    expect_golden(*ui.surface, "03_menu_bar");
}

}  // namespace
