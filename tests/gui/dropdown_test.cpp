// Dropdown state rules, search, keys and popup layout, driven headless.

#include "gui/gui_dropdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui_test_util.h"

namespace {

using namespace gui_test;
using item = gui::gui_dropdown::item;

// A dropdown is driven without a window: setters, clicks and keys go in, and the tests read back
// its selection, search text, filtered rows and popup layout. The fixture's box covers 10..110 by
// 10..30, so a click at (20, 15) opens the popup, whose rows then start at y 30 and are 20 high.
// With more than twelve items a search row takes the first place. The callback records each
// reported index in calls, which separates changes the user makes from those made through setters.
// Generated labels such as "Item 0" serve where only the number of rows matters.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("Item " + std::to_string(i));
    return out;
}

struct dropdown_fixture : ::testing::Test {
    gui::gui_dropdown d;
    ui_driver ui{300, 400};
    std::vector<int> calls;
    void SetUp() override {
        d.x = 10, d.y = 10;
        d.set_size(100, 20);
        d.on_change = [this](int i) { calls.push_back(i); };
    }
    // Press and release get a frame each, so the dropdown sees them as separate steps.
    void click(float x, float y) {
        ui.press(x, y);
        ui.frame_of(d);
        ui.release(x, y);
        ui.frame_of(d);
    }
    void tap(std::uint16_t code, bool shift = false) {
        ui.tap(code, shift);
        ui.frame_of(d);
    }
};

TEST_F(dropdown_fixture, SettersClampAndNeverCallBack) {
    // With no items there is nothing to clamp to, and the index stays 0.
    d.set_selected_index(5);
    EXPECT_EQ(d.selected_index, 0);
    d.set_options({"a", "b", "c"});
    struct select_case {
        int asked, selected;
    };
    for (const select_case& c : std::vector<select_case>{{-3, 0}, {9, 2}, {1, 1}}) {
        d.set_selected_index(c.asked);
        EXPECT_EQ(d.selected_index, c.selected) << c.asked;
    }
    // The number is the kind of item: 0 plain, 1 check, 2 radio; the last field is the radio
    // group. Both r1 and r2 arrive checked, so loading has to settle on one of them.
    d.set_items({{"r0", 2, false, "g"}, {"r1", 2, true, "g"}, {"c", 1, false, ""}, {"r2", 2, true, "g"}});
    EXPECT_EQ(d.selected_index, 1) << "the first checked radio item is the selection";
    EXPECT_FALSE(d.is_item_checked(3)) << "the rest of its group is unchecked";
    // Checking a radio item does three things at once: it marks the item, moves the selection to
    // it and clears the others in its group.
    d.set_item_checked(3, true);
    EXPECT_EQ(d.selected_index, 3);
    EXPECT_FALSE(d.is_item_checked(1));
    d.set_item_checked(3, false);
    EXPECT_TRUE(d.is_item_checked(3)) << "radio items are only ever checked here";
    d.set_item_checked(2, true);
    EXPECT_TRUE(d.is_item_checked(2));
    EXPECT_FALSE(d.is_item_checked(99));
    EXPECT_TRUE(calls.empty());
}

TEST_F(dropdown_fixture, ActivationRules) {
    d.set_items({{"p0", 0, false, ""}, {"p1", 0, false, ""}, {"chk", 1, false, ""}, {"r", 2, false, "g"},
                 {"r2", 2, false, "g"}});
    // Rows of the open popup start at y + h; row i at 30 + 20 i.
    const auto pick = [&](int row) {
        // A pick leaves the popup closed, so each one first opens it again. Five items bring no
        // search row, so row 4 is clicked at 30 + 80 + 5 = 115.
        click(20, 15);
        ASSERT_TRUE(d.open);
        click(20, 30 + 20 * row + 5);
    };
    pick(0);
    EXPECT_TRUE(calls.empty()) << "reselecting a plain item is silent";
    d.notify_reselect = true;
    pick(0);
    EXPECT_EQ(calls, std::vector<int>{0});
    // The check item is toggled and reported as index 2 although the selection stays at 0, so a
    // callback cannot take the reported index for the selection.
    pick(2);
    EXPECT_TRUE(d.is_item_checked(2));
    EXPECT_EQ(d.selected_index, 0) << "a check item leaves the selection";
    pick(4);
    pick(4);
    EXPECT_EQ(d.selected_index, 4);
    EXPECT_EQ(calls, (std::vector<int>{0, 2, 4, 4})) << "an already checked radio item reports again";
}

// An idle editor draws seldom: a word typed at an ordinary pace reaches the list several keys a frame. The
// search takes them in the order they went down, twice where a key went down twice.
TEST_F(dropdown_fixture, SearchTakesTheKeysOfAFrameInTheOrderTyped) {
    // Thirteen labels, one more than twelve, so that the popup has a search row.
    const std::vector<std::string> labels = {"3D Blobs", "Image Breakup", "Image Glitch", "Kaleidoscope", "Lens",
                                             "Noise",    "Plasma",        "Ripple",       "Scanlines",    "Sphere",
                                             "Tunnel",   "VHS",           "Wave"};
    // Key codes by the character they type.
    struct key {
        // The enum is unscoped, so its values convert to the key code type without casts.
        enum : std::uint16_t { a = 0, s = 1, d = 2, g = 5, b = 11, e = 14, r = 15, three = 20, o = 31, u = 32,
                               i = 34, p = 35, l = 37, k = 40, n = 45, m = 46, blank = 49, del = 51 };
    };
    struct typing {
        const char* what;
        std::vector<std::vector<std::uint16_t>> frames;  // the keys of each frame, in order
        std::string search;
        // Indices into the full list of options, not positions among the matches.
        std::vector<int> found;
    };
    using k = key;
    const std::vector<typing> cases = {
        {"a few keys a frame", {{k::three, k::d, k::blank}, {k::b, k::l, k::o}, {k::b, k::s}}, "3d blobs", {0}},
        {"a whole name in one frame, letters repeated",
         {{k::i, k::m, k::a, k::g, k::e, k::blank, k::b, k::r, k::e, k::a, k::k, k::u, k::p}},
         "image breakup",
         {1}},
        {"a key twice in one frame, then Delete", {{k::i, k::m, k::m}, {k::del, k::a}}, "ima", {1, 2}},
        {"Delete between letters of one frame", {{k::l, k::e, k::n, k::del, k::n, k::s}}, "lens", {4}},
    };
    for (const typing& c : cases) {
        SCOPED_TRACE(c.what);
        d.set_options(labels);
        click(20, 15);
        ASSERT_TRUE(d.open);
        ASSERT_TRUE(d.has_search_row());
        for (const std::vector<std::uint16_t>& keys : c.frames) {
            // Each key goes down and up before the frame runs, so by then none is held. Only the
            // recorded order of events can tell the search that m was typed twice: "imm" less one
            // letter is "im", then a gives "ima".
            for (const std::uint16_t code : keys) {
                runtime::key_down(ui.keys, code, 0);
                runtime::key_up(ui.keys, code, 0);
            }
            ui.frame_of(d);
        }
        // Typed in lower case, "3d blobs" still finds "3D Blobs". Each case expects only its own
        // letters, so reopening must start with an empty search.
        EXPECT_EQ(d.search_text, c.search);
        EXPECT_EQ(d.filtered, c.found);
        // Left open, the popup would take the next round's click instead of being opened by it.
        d.close_popup();
    }
}

TEST_F(dropdown_fixture, SearchRowAboveTwelveItemsAndKeys) {
    d.set_options(numbered(12));
    click(20, 15);
    EXPECT_FALSE(d.has_search_row());
    EXPECT_EQ(d.visible_rows, 12);
    d.close_popup();
    std::vector<std::string> labels = numbered(12);
    labels.push_back("Table");
    d.set_options(labels);
    click(20, 15);
    ASSERT_TRUE(d.has_search_row());
    // Only "Table" contains "ab", so the list shrinks to index 12 and the hover moves there.
    tap(0, true);   // a, Shift ignored
    tap(11, true);  // b
    tap(83);        // keypad 1: not used
    EXPECT_EQ(d.search_text, "ab");
    EXPECT_EQ(d.filtered, std::vector<int>{12});
    EXPECT_EQ(d.hover_index, 12);
    tap(51);
    tap(51);
    // The third Delete finds the search already empty and must do no harm.
    tap(51);
    EXPECT_EQ(d.search_text, "");
    tap(7);  // x: nothing matches
    EXPECT_TRUE(d.filtered.empty());
    tap(36);
    EXPECT_TRUE(d.open) << "Return with nothing to choose does nothing";
    EXPECT_TRUE(calls.empty());
    // Deleting the x brings all the rows back, which the arrow keys below rely on.
    tap(51);
    // Keys: Down twice from the selection, Page Down, Return.
    tap(125);
    tap(125);
    EXPECT_EQ(d.hover_index, 2);
    tap(121);
    EXPECT_EQ(d.hover_index, 12) << "a page is the visible rows, clamped to the end";
    tap(36);
    EXPECT_EQ(calls, std::vector<int>{12});
    EXPECT_FALSE(d.open);
    click(20, 15);
    // The calls were checked before this reopening; Escape is tested only for closing.
    tap(53);
    EXPECT_FALSE(d.open) << "Escape closes";
}

TEST_F(dropdown_fixture, PopupLayoutOnTheSurface) {
    d.set_options(numbered(30));
    ui_driver low(300, 100);
    d.y = 10;
    // The popup is never opened in this test: an ordinary frame works out its layout even while
    // closed.
    low.frame_of(d);
    EXPECT_EQ(d.visible_rows, 4) << "floor(100 / 20) - 1 for the search row";
    // The box now covers 85..105 on a surface 100 high, leaving nothing below, while the 85 above
    // hold the three rows of 20.
    d.y = 85;
    d.set_options(numbered(3));
    low.frame_of(d);
    EXPECT_TRUE(d.opens_upward) << "less room below than above";
    d.y = 40;
    low.frame_of(d);
    EXPECT_FALSE(d.opens_upward) << "3 rows do not fit below (40), and above there is no more room (40)";
    ui_driver narrow(60, 400);
    d.x = 30;
    narrow.frame_of(d);
    // The popup would be 100 wide from x 30. It is first cut to the 60 of the surface, then moved
    // left to 0 so that it fits.
    EXPECT_EQ(d.popup_width, 60.0f);
    EXPECT_EQ(d.popup_x, 0.0f);
}

TEST_F(dropdown_fixture, WheelScrollsOneRowANotchWithinTheEnds) {
    d.set_options(numbered(20));
    click(20, 15);
    ASSERT_TRUE(d.open);
    // Read after opening, since the rows that fit depend on the layout.
    const int max_scroll = 20 - d.visible_rows;
    // Thirty notches are more than the twenty options can scroll, so the end has to hold.
    for (int i = 0; i < 30; ++i) {
        ui.move(20, 100);
        // The wheel is set again before each frame, so that each one gets a notch of its own.
        ui.mouse.wheel_y = -1;
        ui.frame_of(d);
    }
    EXPECT_EQ(d.scroll, max_scroll);
    ui.mouse.wheel_y = 1;
    ui.frame_of(d);
    EXPECT_EQ(d.scroll, max_scroll - 1);
}

TEST_F(dropdown_fixture, RowHeightBelowOneCountsAsOne) {
    d.set_options(numbered(20));
    // A row height of 0 would otherwise mean dividing by zero when rows are counted or a point is
    // turned into a row.
    d.h = 0;
    ui.frame_of(d);
    d.open_popup();
    ui.move(20, 12);
    ui.frame_of(d);
    EXPECT_GE(d.visible_rows, 1);
    EXPECT_GE(d.item_at(20, 11), 0);
    d.h = std::numeric_limits<float>::quiet_NaN();
    ui.frame_of(d);
    // NaN has no expected layout; updating and drawing the popup only have to finish.
    d.draw_overlay(ui.context());
}

TEST_F(dropdown_fixture, DrawnWithoutFontMatchesTheGolden) {
    ui_driver small(48, 56);
    d.x = 2, d.y = 2;
    // Three rows of 12 below the box end at 14 + 36 = 50, inside the 56 of the surface. The
    // checked radio item "c" becomes the selection.
    d.set_size(40, 12);
    d.set_items({{"a", 0, false, ""}, {"b", 1, true, ""}, {"c", 2, true, "g"}});
    small.frame_of(d);
    expect_golden(*small.surface, "04_dropdown_closed");
    d.open_popup();
    // Without this the open image would be blended over the closed one.
    small.clear_surface();
    small.frame_of(d);
    // The popup is drawn in a step of its own after the control, so the test calls it by hand.
    d.draw_overlay(small.context());
    expect_golden(*small.surface, "05_dropdown_open");
}

// An action that refills its own list runs on a copy; the control touches nothing of itself afterwards.
TEST_F(dropdown_fixture, CallbackMayRefillItsOwnList) {
    d.set_options({"a", "b"});
    d.on_change = [this](int) { d.set_options(numbered(40)); };
    click(20, 15);
    // (55 - 30) / 20 gives row 1. It must differ from the selected row 0, since picking a selected
    // plain item again calls nothing and the refill would not run.
    click(20, 55);
    EXPECT_EQ(d.items.size(), 40u);
    EXPECT_FALSE(d.open);
}

}  // namespace
