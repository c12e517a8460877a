// Panels: placement, chrome, scrolling, dragging, resizing, Tab focus and child popups, as frame scripts.

#include "gui/gui_panel.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/rect_drawing.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_menu_bar.h"
#include "gui/keyboard_focus.h"
#include "gui/gui_test_util.h"

namespace {

using namespace gui_test;

struct block : gui::gui_control {
    bool blocks = true;
    float seen_origin_x = -1, seen_origin_y = -1;
    bool got_pointer = false;
    bool blocks_pointer() const override { return blocks; }
    void update_and_draw(const gui::frame_context& ctx) override {
        seen_origin_x = ctx.origin_x;
        seen_origin_y = ctx.origin_y;
        got_pointer = ctx.pointer != nullptr;
    }
};

struct panel_fixture : ::testing::Test {
    gui::gui_manager manager;
    ui_driver ui{400, 300};
    gui::gui_panel* panel = nullptr;
    void SetUp() override {
        panel = manager.add_panel();
        panel->x = 100, panel->y = 100;
        panel->set_size(120, 100);
    }
    void drag(float x0, float y0, float x1, float y1, int button = 0) {
        ui.move(x0, y0);
        ui.press(x0, y0, button);
        ui.frame(manager);
        ui.move(x1, y1);
        ui.frame(manager);
        ui.release(x1, y1, button);
        ui.frame(manager);
    }
};

TEST_F(panel_fixture, ChildPlacementFollowsPaddingHeaderAndScroll) {
    block* child = panel->add<block>(0, 0);
    block* fixed = panel->add<block>(0, 0);
    panel->set_child_fixed(fixed, true);
    child->set_size(10, 10), fixed->set_size(10, 10);
    ui.frame(manager);
    EXPECT_EQ(child->x + child->seen_origin_x, 106.0f);
    EXPECT_EQ(child->y + child->seen_origin_y, 132.0f);
    EXPECT_EQ(fixed->x + fixed->seen_origin_x, 106.0f);
    EXPECT_EQ(fixed->y + fixed->seen_origin_y, 106.0f);
    panel->set_child_position(child, -20, 5);
    ui.frame(manager);
    EXPECT_EQ(panel->content_min_x, -20.0f);
    EXPECT_EQ(child->x, 6.0f) << "negative content starts at the padding";
    panel->set_header_visible(false);
    ui.frame(manager);
    EXPECT_EQ(child->y, 6.0f + 5.0f) << "no header: content starts at the padding";
    panel->set_min_size(10, 10);
    EXPECT_EQ(panel->min_width, 40.0f);
    EXPECT_EQ(panel->min_height, 40.0f);
}

TEST_F(panel_fixture, DrawnWithoutFontMatchesTheGolden) {
    gui::gui_manager m;
    gui::gui_panel* p = m.add_panel();
    p->x = 2, p->y = 2;
    p->set_size(52, 44);
    p->resizable = true;
    p->header_height = 10;
    p->set_header_visible(true);
    block* tall = p->add<block>(0, 0);
    tall->set_size(20, 80);
    ui_driver small(64, 56);
    small.move(63, 55);
    small.frame(m);
    expect_golden(*small.surface, "06_panel_scrollable");
    // Spot pixel right of the body: shadow alpha 54 over nothing, then 38 over that:
    // (54 * 217 + 127) / 255 + 38 = 84.
    EXPECT_EQ(small.pixel(56, 20), (std::array<std::uint8_t, 4>{0, 0, 0, 84}));
}

TEST_F(panel_fixture, BorderAlphaZeroRemovesShadowAndEdges) {
    panel->border_color = {120, 120, 140, 0};
    ui.frame(manager);
    EXPECT_EQ(ui.pixel(100 + 120 + 3, 150)[3], 0);
    panel->border_color = {120, 120, 140, 255};
    ui.clear_surface();
    ui.frame(manager);
    EXPECT_NE(ui.pixel(100 + 120 + 3, 150)[3], 0);
}

TEST_F(panel_fixture, WheelAndRightDragScrollAndTheClampIsTheViewports) {
    block* big = panel->add<block>(0, 0);
    big->set_size(300, 300);  // both bars: the view is 6 narrower and lower than the area
    ui.move(150, 150);
    ui.mouse.wheel_y = -1;
    ui.frame(manager);
    EXPECT_EQ(panel->scroll_y, 25.0f);
    for (int i = 0; i < 40; ++i) {
        ui.mouse.wheel_y = -1;
        ui.frame(manager);
    }
    const auto v = panel->compute_viewport();
    EXPECT_EQ(panel->scroll_y, v.max_scroll_y);
    EXPECT_EQ(v.max_scroll_y, 300.0f - (100 - 12 - 26 - 6));
    ui.frame(manager);
    EXPECT_EQ(panel->scroll_y, v.max_scroll_y) << "no snap back by the bar's width";
    // Right drag: the content follows the pointer.
    panel->reset_scroll();
    ui.frame(manager);
    drag(150, 150, 140, 130, 1);
    EXPECT_EQ(panel->scroll_x, 10.0f);
    EXPECT_EQ(panel->scroll_y, 20.0f);
}

// Fills its box with one colour.
struct paint : gui::gui_control {
    std::uint8_t r = 0, g = 0, b = 0;
    void update_and_draw(const gui::frame_context& ctx) override {
        core::fill_rect(ctx.surface, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w),
                        static_cast<int>(y + h), r, g, b, 255);
    }
};

// Scrolled content shows only in the view: never over the title bar or the edges above and below it,
// while a fixed child drawn there after it keeps its pixels.
TEST_F(panel_fixture, ScrolledChildrenStayInsideTheView) {
    paint* rows = panel->add<paint>(0, 0);
    rows->set_size(100, 300);
    rows->r = 255;
    paint* fixed = panel->add<paint>(0, 86);  // over the bottom edge, below the view
    fixed->set_size(40, 6);
    fixed->g = 255;
    panel->set_child_fixed(fixed, true);
    for (const float scroll : {0.0f, 60.0f, 1000.0f}) {
        panel->scroll_y = scroll;
        ui.frame(manager);
        const core::pixel_data& b = *panel->buffer;
        const int view_top = static_cast<int>(panel->padding + panel->content_top);
        const int view_bottom = view_top + static_cast<int>(panel->compute_viewport().view_h) + 1;  // inclusive
        ASSERT_LT(view_bottom, 96);
        const auto at = [&](int px, int py) {
            const std::uint8_t* p = b.pixels + (py * b.width + px) * 4;
            return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
        };
        const std::array<std::uint8_t, 4> red{255, 0, 0, 255};
        for (int py = 0; py < b.height; ++py) {
            if (py < view_top || py >= view_bottom) {
                EXPECT_NE(at(50, py), red) << scroll << ": row " << py;
            }
        }
        EXPECT_EQ(at(50, view_top), red) << scroll << ": the view's first row";
        EXPECT_EQ(at(50, view_top + 20), red) << scroll;
        EXPECT_EQ(at(20, 96), (std::array<std::uint8_t, 4>{0, 255, 0, 255})) << scroll << ": the fixed child below the view";
    }
}

TEST_F(panel_fixture, ThumbDragAndTrackPress) {
    block* tall = panel->add<block>(0, 0);
    tall->set_size(20, 500);
    ui.frame(manager);
    const auto v = panel->compute_viewport();
    ASSERT_TRUE(v.need_v);
    // Vertical track: x from panel x + 6 + view_w - 4 to + view_w; from y 132 to 132 + view_h.
    const float track_x = 100 + 6 + v.view_w - 2;
    const float thumb = std::max(12.0f, v.view_h * v.view_h / 500.0f);
    drag(track_x, 132 + 2, track_x, 132 + 2 + (v.view_h - thumb) / 2);
    EXPECT_NEAR(panel->scroll_y, v.max_scroll_y / 2, 0.01f);
    EXPECT_FALSE(panel->dragging) << "a press on the bar does not move the panel";
    EXPECT_EQ(panel->x, 100.0f);
    ui.press(track_x, 132 + v.view_h - 1);
    ui.frame(manager);
    ui.release(track_x, 132 + v.view_h - 1);
    ui.frame(manager);
    EXPECT_EQ(panel->scroll_y, v.max_scroll_y) << "a press on the track jumps";
}

TEST_F(panel_fixture, DragFromBackgroundOrLabelButNotFromABlockingChild) {
    block* button = panel->add<block>(0, 0);
    button->set_size(30, 20);
    block* label = panel->add<block>(50, 0);
    label->set_size(30, 20);
    label->blocks = false;
    gui::gui_panel* other = manager.add_panel();
    other->x = 0, other->y = 0;
    ui.frame(manager);
    drag(110, 140, 150, 150);  // on the button
    EXPECT_EQ(panel->x, 100.0f);
    drag(160, 140, 170, 150);  // on the label
    EXPECT_EQ(panel->x, 110.0f);
    EXPECT_EQ(panel->y, 110.0f);
    EXPECT_EQ(manager.controls.back().get(), panel) << "a press raises the panel after the pass";
    // The title label drags as well; a drag keeps the pointer even outside the panel.
    ui.move(125, 120);
    ui.press(125, 120);
    ui.frame(manager);
    ui.move(395, 295);
    ui.frame(manager);
    EXPECT_TRUE(panel->captures_input());
    ui.release(395, 295);
    ui.frame(manager);
    EXPECT_EQ(panel->x, 380.0f);
}

TEST_F(panel_fixture, AChildOnTopHidesThePointerFromChildrenBeneathButNotFromADragBegunOnThem) {
    block* below = panel->add<block>(0, 0);
    below->set_size(60, 40);  // screen 106..166 x 132..172
    block* above = panel->add<block>(30, 20);
    above->set_size(60, 40);  // screen 136..196 x 152..192
    block* label = panel->add<block>(0, 0);
    label->set_size(100, 80);
    label->blocks = false;  // drawn last, yet lets the pointer through
    block* hidden = panel->add<block>(0, 0);
    hidden->set_size(100, 80);
    hidden->visible = false;
    struct where {
        float x, y;
        bool below_sees, above_sees;
    };
    const where cases[] = {
        {150, 160, false, true},  // the overlap
        {115, 140, true, true},   // the lower child alone: the one on top sees the pointer pass outside it
        {185, 185, true, true},   // the upper child alone
        {210, 110, true, true},   // the panel's background
    };
    for (const where& c : cases) {
        ui.move(c.x, c.y);
        ui.frame(manager);
        EXPECT_EQ(below->got_pointer, c.below_sees) << c.x << "," << c.y;
        EXPECT_EQ(above->got_pointer, c.above_sees) << c.x << "," << c.y;
        EXPECT_TRUE(label->got_pointer);
    }
    // A press on the lower child keeps its pointer while the drag crosses the child on top.
    ui.move(115, 140);
    ui.press(115, 140);
    ui.frame(manager);
    ui.move(150, 160);
    ui.frame(manager);
    EXPECT_TRUE(below->got_pointer);
    EXPECT_TRUE(above->got_pointer);
    ui.release(150, 160);
    ui.frame(manager);
    ui.frame(manager);
    EXPECT_FALSE(below->got_pointer) << "after the release the child on top hides it again";
    // A press that begins on the child on top gives nothing to the one beneath.
    ui.press(150, 160);
    ui.frame(manager);
    EXPECT_FALSE(below->got_pointer);
    ui.release(150, 160);
    ui.frame(manager);
}

TEST_F(panel_fixture, ResizeFromTheTopKeepsTheBottomAndTheMinimum) {
    panel->resizable = true;
    panel->resize_top = true;
    ui.frame(manager);
    drag(150, 102, 150, 160);
    EXPECT_EQ(panel->h, 80.0f);
    EXPECT_EQ(panel->y + panel->h, 200.0f);
    drag(150, 122, 150, 42);
    EXPECT_EQ(panel->y, 40.0f);
    EXPECT_EQ(panel->h, 160.0f);
    // Corner grip.
    drag(100 + 120 - 15, 40 + 160 - 15, 100 + 120 - 15 + 30, 40 + 160 - 15 + 10);
    EXPECT_EQ(panel->w, 150.0f);
    EXPECT_EQ(panel->h, 170.0f);
}

TEST_F(panel_fixture, CloseButtonCallsOnCloseOrHides) {
    ui.frame(manager);
    const gui::gui_menu_bar::entry& close = panel->header->entries[panel->close_entry];
    const float cx = 100 + close.x + 5, cy = 100 + 6 + 5;
    int closed = 0;
    panel->set_on_close([&] { ++closed; });
    drag(cx, cy, cx, cy);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(panel->visible);
    panel->set_on_close(nullptr);
    drag(cx, cy, cx, cy);
    EXPECT_FALSE(panel->visible);
}

TEST_F(panel_fixture, HostileSizesKeepTheBufferBounded) {
    panel->w = std::numeric_limits<float>::quiet_NaN();
    panel->h = 1e30f;
    ui.frame(manager);
    EXPECT_EQ(panel->buffer->width, 1);
    EXPECT_EQ(panel->buffer->height, 16384);
    panel->set_size(0.2f, -5);
    ui.frame(manager);
    EXPECT_EQ(panel->buffer->width, 1);
    EXPECT_EQ(panel->buffer->height, 1);
}

// Tab order by tab index: non-negative ascending, negatives after, ties in child order.
TEST_F(panel_fixture, TabOrderTable) {
    panel->set_size(300, 200);
    gui::gui_input_box* b2 = panel->add_input_box(0, 0);
    gui::gui_input_box* bn = panel->add_input_box(0, 40);
    gui::gui_input_box* b0 = panel->add_input_box(0, 80);
    b2->tab_index = 2, bn->tab_index = -1, b0->tab_index = 0;
    struct tab_case {
        bool shift;
        gui::gui_input_box* expected;
    };
    const std::vector<tab_case> forward = {{false, b0}, {false, b2}, {false, bn}, {false, b0}};
    for (const tab_case& c : forward) {
        ui.tap(48, c.shift);
        ui.frame(manager);
        EXPECT_EQ(gui::focused_input_box(), c.expected);
        EXPECT_TRUE(c.expected->focused);
    }
    const std::vector<tab_case> backward = {{true, bn}, {true, b2}, {true, b0}};
    for (const tab_case& c : backward) {
        ui.tap(48, c.shift);
        ui.frame(manager);
        EXPECT_EQ(gui::focused_input_box(), c.expected);
    }
    gui::drop_keyboard_focus(b0);
    b0->focused = false;
    ui.tap(48, true);
    ui.frame(manager);
    EXPECT_EQ(gui::focused_input_box(), bn) << "Shift+Tab without focus takes the last";
}

// One frame may hold a whole burst of typing: what came before a Tab stays in the box it leaves (committed
// there), what came after goes to the box it moves to.
TEST_F(panel_fixture, KeysTypedBeforeATabInOneFrameStayInTheBoxItLeaves) {
    panel->set_size(300, 200);
    gui::gui_input_box* a = panel->add_input_box(0, 0);
    gui::gui_input_box* b = panel->add_input_box(0, 40);
    a->set_text("1");
    b->set_text("x");
    std::vector<std::string> commits;
    a->on_commit = [&](const std::string& s) { commits.push_back(s); };
    a->gain_focus();
    ui.type("0.2");
    ui.tap(51);  // Backspace
    ui.type("25");
    ui.tap(48);
    ui.type("7");
    ui.frame(manager);
    EXPECT_EQ(a->text, "10.25");
    EXPECT_EQ(commits, std::vector<std::string>{"10.25"});
    EXPECT_TRUE(b->focused);
    EXPECT_EQ(b->text, "x7") << "only what came after the Tab, the Backspace before it not again";
    gui::drop_keyboard_focus(b);
}

// The same for a press on another box: the frame's keys belong to the box that had them; none runs again in the box
// the press focuses.
TEST_F(panel_fixture, KeysTypedInTheFrameOfAPressOnAnotherBoxActOnlyInTheFirst) {
    panel->set_size(300, 200);
    gui::gui_input_box* a = panel->add_input_box(0, 0);
    gui::gui_input_box* b = panel->add_input_box(0, 40);
    a->set_size(200, 24);
    b->set_size(200, 24);
    a->set_text("1");
    b->set_text("keep");
    ui.frame(manager);
    a->gain_focus();
    ui.type("23");
    ui.tap(51);  // Backspace
    const float bx = panel->x + b->x + 100.0f, by = panel->y + b->y + 12.0f;
    ui.move(bx, by);
    ui.press(bx, by);
    ui.frame(manager);
    ui.release(bx, by);
    ui.frame(manager);
    EXPECT_EQ(a->text, "12");
    EXPECT_EQ(a->committed_text, "12");
    EXPECT_TRUE(b->focused);
    EXPECT_EQ(b->text, "keep") << "the Backspace acted once, in the box that had the keys";
    gui::drop_keyboard_focus(b);
}

TEST_F(panel_fixture, TabStaysInThePanelHoldingTheFocus) {
    gui::gui_input_box* a1 = panel->add_input_box(0, 0);
    gui::gui_panel* top = manager.add_panel();
    top->x = 250, top->y = 0;
    top->set_size(140, 120);
    gui::gui_input_box* t1 = top->add_input_box(0, 0);
    gui::gui_input_box* t2 = top->add_input_box(0, 40);
    ui.tap(48);
    ui.frame(manager);
    EXPECT_EQ(gui::focused_input_box(), t1) << "no focus: the topmost panel with boxes";
    std::vector<std::string> commits;
    t1->on_commit = [&](const std::string& s) { commits.push_back(s); };
    ui.type("q");
    ui.frame(manager);
    ui.tap(48);
    ui.frame(manager);
    EXPECT_EQ(gui::focused_input_box(), t2);
    EXPECT_EQ(commits, std::vector<std::string>{"q"}) << "losing the focus commits";
    a1->gain_focus();
    EXPECT_FALSE(t2->focused);
    ui.tap(48);
    ui.frame(manager);
    EXPECT_EQ(gui::focused_input_box(), a1) << "the only box of its panel keeps it";
    EXPECT_FALSE(t1->focused || t2->focused);
    gui::drop_keyboard_focus(a1);
}

// A dropdown in a nested panel: the outer panel owns the overlay, the popup draws last at the summed
// origin, and the keys pick an item.
TEST_F(panel_fixture, DropdownInANestedPanelPickedByKeys) {
    panel->set_size(200, 160);
    gui::gui_panel* inner = panel->add_panel(0, 0);
    inner->set_size(150, 100);
    gui::gui_dropdown* d = inner->add_dropdown(0, 0);
    d->set_size(80, 16);
    d->set_options({"one", "two", "three"});
    int chosen = -1;
    d->on_change = [&](int i) { chosen = i; };
    block* cover = manager.add<block>();  // a later top-level control under the popup
    cover->x = 0, cover->y = 0;
    cover->set_size(1, 1);
    ui.frame(manager);
    // The dropdown's box: outer (100, 100) + padding 6 + header 26 + inner padding 6 + inner header 26.
    const float bx = 100 + 6 + 6 + 20, by = 100 + 32 + 32 + 4;
    ui.move(bx, by);
    ui.press(bx, by);
    ui.frame(manager);
    ui.release(bx, by);
    ui.frame(manager);
    ASSERT_TRUE(d->open);
    EXPECT_EQ(manager.overlay_owner, panel);
    EXPECT_TRUE(inner->has_overlay());
    ui.tap(125);
    ui.frame(manager);
    ui.tap(125);
    ui.frame(manager);
    ui.tap(36);
    ui.frame(manager);
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(d->open);
    ui.frame(manager);
    EXPECT_EQ(manager.overlay_owner, nullptr);
}

// An open list takes the click that picks from it or closes it: no other child, nor the panel's own
// dragging and scroll bar, gets that frame's pointer, whether the press and release come in one frame (a
// quick click) or in two.
TEST_F(panel_fixture, AClickAnOpenListTakesReachesNothingElseInThePanel) {
    panel->set_size(300, 200);  // content from (106, 132); a vertical bar on x 384..388
    gui::gui_dropdown* list = panel->add_dropdown(160, 0);
    list->set_size(120, 20);  // box 266..386 x 132..152; rows "one" 152.., "two" 172.., "three" 192..212
    list->set_options({"one", "two", "three"});
    gui::gui_dropdown* under = panel->add_dropdown(160, 24);
    under->set_size(60, 20);  // 266..326 x 156..176, under "one" and "two"
    under->set_options({"a", "b"});
    gui::gui_dropdown* beside = panel->add_dropdown(0, 0);
    beside->set_size(80, 20);  // 106..186 x 132..152
    beside->set_options({"a", "b"});
    block* tall = panel->add<block>(0, 300);
    tall->set_size(10, 10);
    struct click_case {
        const char* what;
        float x0, y0, x1, y1;  // press, release
        bool one_frame;
        int picked;
    };
    const click_case cases[] = {
        {"an item over a list beneath, quickly", 290, 165, 290, 165, true, 0},
        {"an item over a list beneath", 290, 165, 290, 165, false, 0},
        {"an item over the panel's background, moved a little", 350, 180, 354, 184, false, 1},
        {"an item over the scroll bar, quickly", 385, 180, 385, 180, true, 1},
        {"a list beside, quickly", 140, 140, 140, 140, true, 2},
        {"a list beside", 140, 140, 140, 140, false, 2},
    };
    for (const click_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (gui::gui_dropdown* d : {list, under, beside}) d->close_popup();
        list->set_selected_index(2);
        panel->x = 100, panel->y = 100;
        panel->scroll_y = 0;
        drag(300, 140, 300, 140);  // a click on the list's box opens it
        ASSERT_TRUE(list->open);
        ui.move(c.x0, c.y0);
        ui.press(c.x0, c.y0);
        if (!c.one_frame) {
            ui.frame(manager);
            ui.move(c.x1, c.y1);
        }
        ui.release(c.x1, c.y1);
        ui.frame(manager);
        ui.frame(manager);
        EXPECT_FALSE(list->open);
        EXPECT_EQ(list->selected_index, c.picked);
        EXPECT_FALSE(under->open);
        EXPECT_FALSE(beside->open);
        EXPECT_EQ(panel->x, 100.0f);
        EXPECT_EQ(panel->y, 100.0f);
        EXPECT_EQ(panel->scroll_y, 0.0f);
    }
}

TEST_F(panel_fixture, ChildrenAddedDuringTheirPassRunNextFrame) {
    struct adder : gui::gui_control {
        gui::gui_panel* owner = nullptr;
        int runs = 0;
        void update_and_draw(const gui::frame_context&) override {
            ++runs;
            if (runs == 1 && owner)
                for (int i = 0; i < 40; ++i) owner->add<adder>(0, 0);
            if (owner) owner->bring_child_to_front(this);
        }
    };
    adder* first = panel->add<adder>(0, 0);
    first->owner = panel;
    ui.frame(manager);
    EXPECT_EQ(panel->children.size(), 42u);
    EXPECT_EQ(panel->children.back().control.get(), first) << "moved after the children ran";
}

}  // namespace
