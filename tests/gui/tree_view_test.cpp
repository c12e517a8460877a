// The tree view: expanded state by id across set_nodes, clicks, double clicks and toggles, the revision
// check after callbacks, keys and the single keyboard focus, wheel, context requests, and its drawing.

#include "gui/gui_tree_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gui/gui_context_menu.h"
#include "gui/gui_input_box.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"
#include "gui/keyboard_focus.h"
#include "gui/snapped_drawing.h"
#include "platform/font.h"

namespace {

using namespace gui_test;
using node = gui::gui_tree_view::tree_node;
using px = std::array<std::uint8_t, 4>;

node make(const std::string& id, std::vector<node> children = {}, bool expanded = true) {
    node n;
    n.id = id;
    n.label = id;
    n.expanded = expanded;
    n.children = std::move(children);
    return n;
}

// a (a1, a2), b, c (c1): six rows of 22 when all are open.
std::vector<node> forest() { return {make("a", {make("a1"), make("a2")}), make("b"), make("c", {make("c1")})}; }

std::vector<std::string> row_ids(const gui::gui_tree_view& t) {
    std::vector<std::string> ids;
    for (const auto& r : t.rows) ids.push_back(r.node->id);
    return ids;
}

TEST(tree_rows, set_nodes_keeps_the_expanded_state_by_id) {
    gui::gui_tree_view t;
    t.selected_id = "b";
    t.set_nodes({make("a", {make("a1")}, false), make("b")});
    EXPECT_EQ(row_ids(t), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.revision, 1u);
    EXPECT_FALSE(t.rows_dirty);
    EXPECT_EQ(t.last_click_time, -1.0);

    // "a" is known (collapsed) and wins over the new node's flag; "d" is new and keeps and stores its own.
    t.set_nodes({make("a", {make("a1")}, true), make("d", {make("d1")}, false), make("b")});
    EXPECT_EQ(row_ids(t), (std::vector<std::string>{"a", "d", "b"}));
    EXPECT_FALSE(t.nodes[0].expanded);
    ASSERT_EQ(t.expanded_state.count("d"), 1u);
    EXPECT_FALSE(t.expanded_state.at("d"));
    EXPECT_EQ(t.selected_id, "b");
    EXPECT_EQ(t.revision, 2u);

    // Rows: depth first, children of open nodes at depth + 1, icon rows max(40 + 8, 22) high.
    core::owned_pixels image(2, 2);
    t.expanded_state["a"] = true;
    std::vector<node> next = forest();
    next[1].icon = image.get();
    t.set_nodes(std::move(next));
    EXPECT_EQ(row_ids(t), (std::vector<std::string>{"a", "a1", "a2", "b", "c", "c1"}));
    std::vector<float> tops, heights;
    std::vector<int> depths;
    for (const auto& r : t.rows) {
        tops.push_back(r.y);
        heights.push_back(r.height);
        depths.push_back(r.depth);
    }
    EXPECT_EQ(tops, (std::vector<float>{0, 22, 44, 66, 114, 136}));
    EXPECT_EQ(heights, (std::vector<float>{22, 22, 22, 48, 22, 22}));
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 1, 0, 0, 1}));
    EXPECT_EQ(t.content_height, 158.0f);
}

// A 180 x 100 view at the origin over the forest; row i spans 22 i .. 22 i + 22.
struct tree_fixture : ::testing::Test {
    ui_driver ui{200, 160};
    gui::gui_tree_view tree;
    std::vector<std::string> selected, activated;

    void SetUp() override {
        ui.frame_seconds = 1.0 / 60.0;
        tree.set_size(180, 100);
        tree.set_nodes(forest());
        tree.on_select = [this](const node& n) { selected.push_back(n.id); };
        tree.on_activate = [this](const node& n) { activated.push_back(n.id); };
        ui.move(190, 150);  // off the view
    }
    void TearDown() override { gui::drop_tree_focus(&tree); }

    void frame() { ui.frame_of(tree); }
    void click(float x, float y, bool double_flag = false) {
        ui.press(x, y);
        ui.mouse.double_clicked[0] = double_flag;
        frame();
        ui.release(x, y);
        frame();
    }
    void idle(int frames) {
        for (int i = 0; i < frames; ++i) frame();
    }
    static float row_y(int i) { return 22.0f * static_cast<float>(i) + 11.0f; }
};

TEST_F(tree_fixture, clicks_and_double_clicks_on_a_leaf) {
    struct step {
        int idle_before;     // frames of 1/60 s drawn before the click
        double rest_before;  // seconds the loop waited, drawing nothing, before the click
        bool double_flag;
        std::vector<std::string> selected, activated;
    };
    // A click selects; a second one whose press comes within 0.5 s of the first's (two frames of 1/60 s here)
    // is a double click; more than 0.5 s later it is not, however few frames were drawn in between (a resting
    // editor draws none); the pointer's double-click flag counts whatever the time.
    const step steps[] = {
        {0, 0.0, false, {"b"}, {}},
        {0, 0.0, false, {"b", "b"}, {"b"}},
        {31, 0.0, false, {"b", "b", "b"}, {"b"}},
        {0, 20.0, false, {"b", "b", "b", "b"}, {"b"}},
        {0, 0.45, false, {"b", "b", "b", "b", "b"}, {"b", "b"}},
        {31, 0.0, true, {"b", "b", "b", "b", "b", "b"}, {"b", "b", "b"}},
    };
    for (const step& s : steps) {
        idle(s.idle_before);
        ui.clock += s.rest_before;
        click(100, row_y(3), s.double_flag);
        EXPECT_EQ(selected, s.selected);
        EXPECT_EQ(activated, s.activated);
    }
    EXPECT_EQ(tree.selected_id, "b");
    EXPECT_EQ(tree.last_click_id, "b");
    EXPECT_EQ(tree.last_click_row, 3);
    EXPECT_EQ(row_ids(tree).size(), 6u);
}

TEST_F(tree_fixture, double_click_on_a_parent_activates_and_toggles_unless_the_nodes_were_replaced) {
    click(100, row_y(0));
    click(100, row_y(0));
    EXPECT_EQ(selected, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(activated, std::vector<std::string>{"a"});
    EXPECT_FALSE(tree.nodes[0].expanded);
    EXPECT_FALSE(tree.expanded_state.at("a"));
    EXPECT_TRUE(tree.rows_dirty);
    frame();
    EXPECT_EQ(row_ids(tree), (std::vector<std::string>{"a", "b", "c", "c1"}));

    // on_activate replaces the nodes: no toggle.
    tree.on_activate = [this](const node& n) {
        activated.push_back(n.id);
        tree.set_nodes(forest());
    };
    click(100, row_y(2));
    click(100, row_y(2));
    EXPECT_EQ(activated, (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(tree.nodes[2].expanded);
    EXPECT_FALSE(tree.rows_dirty);
}

TEST_F(tree_fixture, the_toggle_square_only_toggles_and_starts_no_double_click) {
    click(100, row_y(0));  // a click on "a" first
    ui.press(9, row_y(0));  // the square spans x 0..18 at depth 0
    frame();
    EXPECT_FALSE(tree.nodes[0].expanded);
    EXPECT_TRUE(tree.rows_dirty);
    EXPECT_TRUE(tree.press_on_toggle);
    ui.release(9, row_y(0));
    frame();
    EXPECT_EQ(row_ids(tree), (std::vector<std::string>{"a", "b", "c", "c1"}));
    EXPECT_EQ(selected, std::vector<std::string>{"a"});
    EXPECT_TRUE(tree.last_click_id.empty());
    click(100, row_y(0));  // right after the toggle: a single click
    EXPECT_TRUE(activated.empty());

    // The square of a depth-1 parent lies one indent further; a leaf has none.
    tree.set_nodes({make("p", {make("q", {make("r")})})});
    ui.press(27, row_y(1));
    frame();
    EXPECT_FALSE(tree.nodes[0].children[0].expanded);
    ui.release(27, row_y(1));
    frame();
    ui.press(9, row_y(0));  // "p" is still open: its square collapses it
    frame();
    ui.release(9, row_y(0));
    frame();
    EXPECT_FALSE(tree.nodes[0].expanded);
    click(9, row_y(1));  // row 1 no longer exists: empty area, nothing happens
    EXPECT_EQ(row_ids(tree), std::vector<std::string>{"p"});
}

TEST_F(tree_fixture, press_and_release_must_be_on_the_same_row) {
    tree.set_nodes(forest());  // setters call nothing
    EXPECT_TRUE(selected.empty());
    ui.press(100, row_y(1));
    frame();
    ui.release(100, row_y(2));
    frame();
    EXPECT_TRUE(selected.empty());

    // A press, then the release outside the view clears the pending press.
    ui.press(100, row_y(1));
    frame();
    ui.release(190, 150);
    frame();
    EXPECT_EQ(tree.press_row, -1);
    EXPECT_TRUE(selected.empty());
}

TEST_F(tree_fixture, arrow_keys_move_the_selection_while_focused) {
    ui.tap(runtime::key_code::down);  // not focused yet
    frame();
    EXPECT_TRUE(selected.empty());

    ui.press(190, 150);  // outside: no focus
    frame();
    EXPECT_FALSE(tree.focused);
    ui.release(190, 150);
    ui.press(50, 50, 1);  // inside, with the right button
    frame();
    EXPECT_TRUE(tree.focused);
    EXPECT_EQ(gui::focused_tree_view(), &tree);
    EXPECT_TRUE(selected.empty());
    ui.release(50, 50, 1);
    ui.move(190, 150);

    ui.tap(runtime::key_code::down);  // no selection: the first row
    frame();
    EXPECT_EQ(selected, std::vector<std::string>{"a"});
    tree.selected_id.clear();
    ui.tap(runtime::key_code::up);  // no selection: the last row, scrolled into view
    frame();
    EXPECT_EQ(selected.back(), "c1");
    EXPECT_EQ(tree.scroll, 32.0f);  // bottom 132 - height 100
    ui.tap(runtime::key_code::down);  // the last row: nothing
    frame();
    EXPECT_EQ(selected.size(), 2u);
    for (int i = 0; i < 5; ++i) {
        ui.tap(runtime::key_code::up);
        frame();
    }
    EXPECT_EQ(selected.back(), "a");
    EXPECT_EQ(tree.scroll, 0.0f);
    ui.tap(runtime::key_code::up);  // the first row: nothing
    frame();
    EXPECT_EQ(selected.size(), 7u);

    ui.press(190, 150);  // a press outside takes the focus away
    frame();
    EXPECT_FALSE(tree.focused);
    EXPECT_EQ(gui::focused_tree_view(), nullptr);
}

TEST(tree_focus, one_view_or_box_holds_the_keyboard_focus) {
    gui::gui_manager manager;
    gui::gui_tree_view* views[2];
    std::vector<std::string> selected[2];
    for (int i = 0; i < 2; ++i) {
        gui::gui_panel* panel = manager.add_panel();
        panel->x = 10.0f + 150.0f * static_cast<float>(i);
        panel->y = 10;
        panel->set_size(140, 150);
        views[i] = panel->add_tree_view(0, 0);
        views[i]->set_size(120, 100);
        views[i]->set_nodes(forest());
        views[i]->on_select = [&selected, i](const node& n) { selected[i].push_back(n.id); };
    }
    ui_driver ui{320, 200};
    const auto press_at = [&](float x, float y) {
        ui.press(x, y);
        ui.frame(manager);
        ui.release(x, y);
        ui.frame(manager);
    };
    press_at(60, 120);   // left view, below its rows (the panel places it at 16, 42)
    press_at(210, 120);  // right view: the left one gets no pointer, yet loses the focus
    EXPECT_FALSE(views[0]->focused);
    EXPECT_TRUE(views[1]->focused);
    EXPECT_EQ(selected[0], std::vector<std::string>{"b"});  // each press also clicked row 3
    EXPECT_EQ(selected[1], std::vector<std::string>{"b"});
    ui.tap(runtime::key_code::down);
    ui.frame(manager);
    EXPECT_EQ(selected[0], std::vector<std::string>{"b"});
    EXPECT_EQ(selected[1], (std::vector<std::string>{"b", "c"}));

    // An input box taking the focus takes it from the view; the view taking it back commits the box.
    gui::gui_input_box box;
    std::vector<std::string> commits;
    box.on_commit = [&](const std::string& t) { commits.push_back(t); };
    box.gain_focus();
    EXPECT_FALSE(views[1]->focused);
    EXPECT_EQ(gui::focused_tree_view(), nullptr);
    box.text = "typed";
    press_at(210, 120);
    EXPECT_TRUE(views[1]->focused);
    EXPECT_FALSE(box.focused);
    EXPECT_EQ(commits, std::vector<std::string>{"typed"});
    gui::drop_tree_focus(views[1]);
}

TEST_F(tree_fixture, wheel_scrolls_four_tenths_of_a_row_per_notch) {
    ui.move(100, 50);
    ui.mouse.wheel_y = -1.0f;  // toward the bottom
    frame();
    EXPECT_FLOAT_EQ(tree.scroll, 8.8f);
    ui.mouse.wheel_y = -10.0f;
    frame();
    EXPECT_EQ(tree.scroll, 32.0f);  // clamped to content 132 - height 100
    ui.mouse.wheel_y = 1.0f;
    frame();
    EXPECT_FLOAT_EQ(tree.scroll, 23.2f);

    // Rows shorter than the view: no scrolling at all.
    tree.set_nodes({make("x")});
    ui.mouse.wheel_y = -3.0f;
    frame();
    EXPECT_EQ(tree.scroll, 0.0f);
}

TEST_F(tree_fixture, right_press_asks_for_a_context_menu_in_screen_coordinates) {
    std::vector<std::string> ids;
    std::vector<std::array<float, 2>> spots;
    tree.set_on_context_menu([&](const node& n, float sx, float sy) {
        ids.push_back(n.id);
        spots.push_back({sx, sy});
    });
    gui::frame_context ctx = ui.context();
    ctx.origin_x = 300;
    ctx.origin_y = 40;
    ui.press(100, row_y(4), 1);
    tree.update_and_draw(ctx);
    ui.end_frame();
    ui.release(100, row_y(4), 1);
    tree.update_and_draw(ctx);
    ui.end_frame();
    tree.set_nodes({make("x")});
    ui.press(100, 50, 1);  // inside the view, below the only row
    tree.update_and_draw(ctx);
    ui.end_frame();
    EXPECT_EQ(ids, std::vector<std::string>{"c"});
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_EQ(spots[0][0], 400.0f);
    EXPECT_EQ(spots[0][1], 40.0f + row_y(4));
    EXPECT_TRUE(selected.empty());
}

TEST(tree_context_menu, a_right_press_in_a_panel_opens_the_menu_at_the_pointer_until_a_press_outside) {
    gui::gui_manager manager;
    gui::gui_panel* panel = manager.add_panel();
    panel->x = 20;
    panel->y = 10;
    panel->set_size(200, 150);
    gui::gui_tree_view* view = panel->add_tree_view(0, 0);  // at (26, 42) on the screen
    view->set_size(180, 100);
    view->set_nodes(forest());
    gui::gui_context_menu* menu = manager.add_context_menu();
    std::vector<std::string> actions;
    view->set_on_context_menu([&](const node& n, float sx, float sy) {
        menu->open_at({{"Rename " + n.id, true, [&actions, id = n.id] { actions.push_back(id); }}}, sx, sy);
    });
    ui_driver ui{320, 200};
    ui.press(60, 42 + 22 * 3 + 5, 1);  // row 3, "b"
    ui.frame(manager);
    ASSERT_TRUE(menu->visible);
    EXPECT_EQ(menu->x, 60.0f);
    EXPECT_EQ(menu->y, 42.0f + 22 * 3 + 5);
    EXPECT_EQ(menu->items.at(0).label, "Rename b");
    ui.release(60, 42 + 22 * 3 + 5, 1);
    ui.frame(manager);
    EXPECT_TRUE(menu->visible);
    EXPECT_EQ(manager.controls.back().get(), menu);  // raised after the pass

    // The menu now takes the pointer alone: a press outside it closes it and reaches nothing else.
    ui.press(300, 190);
    ui.frame(manager);
    EXPECT_FALSE(menu->visible);
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(view->selected_id.empty());
}

TEST_F(tree_fixture, callbacks_may_replace_the_nodes_or_destroy_the_view) {
    // The context request replaces the nodes in the frame that also has a left press and release.
    tree.set_on_context_menu([&](const node&, float, float) { tree.set_nodes({make("only")}); });
    ui.press(100, row_y(4), 1);
    ui.press(100, row_y(4));
    ui.release(100, row_y(4));
    frame();
    EXPECT_EQ(row_ids(tree), std::vector<std::string>{"only"});
    EXPECT_TRUE(selected.empty());

    // on_select replaces the nodes and its own callbacks; a later double click still works.
    tree.set_nodes(forest());
    tree.on_select = [&](const node& n) {
        selected.push_back(n.id);
        tree.set_nodes(forest());
        tree.on_select = [&](const node& m) { selected.push_back("again " + m.id); };
    };
    click(100, row_y(3));
    click(100, row_y(3));
    EXPECT_EQ(selected, (std::vector<std::string>{"b", "again b"}));
    EXPECT_EQ(activated, std::vector<std::string>{"b"});

    gui::gui_panel panel;
    gui::gui_tree_view* owned = panel.add_tree_view(0, 0);
    owned->set_size(180, 100);
    owned->set_nodes(forest());
    int calls = 0;
    owned->on_select = [&](const node&) {
        ++calls;
        panel.children.clear();
    };
    owned->on_activate = [&](const node&) { ++calls; };
    ui.press(100, row_y(0));
    ui.mouse.double_clicked[0] = true;
    ui.frame_of(*owned);
    ui.release(100, row_y(0));
    ui.frame_of(*owned);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(panel.children.empty());
}

TEST(tree_drawing, golden_image_and_exact_pixels) {
    ui_driver ui{130, 80};
    gui::gui_tree_view t;
    t.set_size(120, 70);
    t.x = 5;
    t.y = 5;
    core::owned_pixels icon(2, 2);
    const std::uint8_t icon_pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    std::copy(icon_pixels, icon_pixels + 16, icon->pixels);
    t.icon_size = 4;
    std::vector<node> nodes = {make("a", {make("a1"), make("a2")}), make("b", {make("b1")}, false)};
    nodes[0].children[0].has_marker = true;
    nodes[0].children[0].marker_color = {200, 100, 50};
    nodes[0].children[1].icon = icon.get();
    t.set_nodes(std::move(nodes));
    t.selected_id = "a2";
    ui.move(60, 5 + 11);  // hovering row 0
    ui.frame_of(t);
    expect_golden(*ui.surface.get(), "tree_01_rows");

    // Chevrons are drawn as exact lines: row 0 open at (5 + 16, 5 + 11) at full alpha (hovered).
    EXPECT_EQ(ui.pixel(17, 14), (px{176, 190, 235, 255}));
    EXPECT_EQ(ui.pixel(21, 18), (px{176, 190, 235, 255}));
    // Row 3 runs off the list's bottom (y 75): cut at its edge, nothing of it below.
    for (int y = 76; y < 80; ++y)
        for (int x = 0; x < 130; ++x) EXPECT_EQ(ui.pixel(x, y), (px{0, 0, 0, 0})) << x << "," << y;
    // The marker of row 1: a disc of 12 from (125 - 20 - 12, 5 + 22 + 5), centre (99, 38), darker rim.
    EXPECT_EQ(ui.pixel(99, 38), (px{200, 100, 50, 255}));
    EXPECT_EQ(ui.pixel(104, 40), (px{120, 60, 30, 255}));
    // The icon of row 2: 4 x 4 from (125 - 20 - 4, 5 + 44 + 9), its first row and column under the inner
    // frame; the last column and row sample the image's second ones.
    EXPECT_EQ(ui.pixel(102, 59), (px{255, 0, 0, 255}));
    EXPECT_EQ(ui.pixel(104, 59), (px{0, 255, 0, 255}));
    EXPECT_EQ(ui.pixel(102, 61), (px{0, 0, 255, 255}));
    EXPECT_EQ(ui.pixel(104, 61), (px{255, 255, 0, 255}));
}

TEST(tree_drawing, scroll_bar_only_for_content_taller_than_the_view) {
    const auto draw = [](int roots, float scroll) {
        ui_driver ui{60, 60};
        gui::gui_tree_view t;
        t.set_size(60, 60);
        std::vector<node> nodes;
        for (int i = 0; i < roots; ++i) nodes.push_back(make("n" + std::to_string(i)));
        t.set_nodes(std::move(nodes));
        t.scroll = scroll;
        gui::frame_context ctx = ui.context();
        ctx.pointer = nullptr;
        t.update_and_draw(ctx);
        EXPECT_EQ(t.scroll, roots * 22 > 60 ? std::min(scroll, roots * 22.0f - 60.0f) : 0.0f);
        return ui;
    };
    const ui_driver short_list = draw(2, 30);
    const ui_driver long_list = draw(10, 1000);  // clamped to 160
    // Thumb: height max(52 * 60 / 220, 18) = 18, at the bottom of the track (y 38..56) when scrolled fully.
    EXPECT_NE(short_list.pixel(55, 50), long_list.pixel(55, 50));
    EXPECT_NE(long_list.pixel(55, 38), long_list.pixel(55, 37));
    EXPECT_NE(long_list.pixel(55, 40), long_list.pixel(55, 38));  // below the thumb's top line
}

TEST(tree_drawing, texts_are_draw_text_at_their_spots) {
    const core::font font = core::font::from_file(core::bundled_font_path(), 13.0f);
    const auto render = [&](const core::font* f, std::vector<node> nodes) {
        ui_driver ui{200, 80};
        gui::gui_tree_view t;
        t.font = f;
        t.set_size(200, 80);
        t.set_nodes(std::move(nodes));
        gui::frame_context ctx = ui.context();
        ctx.pointer = nullptr;
        t.update_and_draw(ctx);
        return ui;
    };
    const auto same = [](const ui_driver& a, const ui_driver& b) {
        return std::equal(a.surface->pixels, a.surface->pixels + 200 * 80 * 4, b.surface->pixels);
    };

    ui_driver empty = render(nullptr, {});
    const core::text_size none = font.measure_text("No items");
    font.draw_text(empty.surface.get(), "No items", (200 - none.w) / 2, (80 - none.h) / 2, 0.48f, 0.52f, 0.66f, 1.0f);
    EXPECT_TRUE(same(render(&font, {}), empty));

    std::vector<node> nodes = {make("root", {make("child")}), make("tinted")};
    nodes[0].children[0].detail = "3 s";
    nodes[1].has_label_color = true;
    nodes[1].label_color = {255, 0, 51};
    ui_driver expected = render(nullptr, nodes);
    const float th = font.measure_text("root").h;
    const float ty = std::max((22 - th) / 2, 2.0f);
    font.draw_text(expected.surface.get(), "root", 28, ty, 0.82f, 0.88f, 1.0f, 1.0f);
    font.draw_text(expected.surface.get(), "child", 46, 22 + ty, 1.0f, 1.0f, 1.0f, 1.0f);
    // Detail: right-aligned at 180, on its dark back.
    const float dw = font.measure_text("3 s").w;
    const float dx = std::max(180 - dw, 28.0f + 18 + 40);
    core::pixel_data* s = expected.surface.get();
    gui::fill_rect_snapped(s, dx - 5, 22 + 4, 183, 44 - 4, 8, 10, 18, 42);
    font.draw_text(s, "3 s", dx, 22 + ty, 0.70f, 0.74f, 0.86f, 1.0f);
    font.draw_text(s, "tinted", 28, 44 + ty, 1.0f, 0.0f, 0.2f, 1.0f);
    EXPECT_TRUE(same(render(&font, nodes), expected));
}

TEST(tree_values, hostile_sizes_and_times_draw_without_fault) {
    constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct row {
        float w, h, row_height, icon_size, delta, wheel;
    };
    const row rows[] = {
        {nan_value, 100, 22, 40, 0.016f, 1},   {180, inf, 22, 40, 0.016f, 1}, {180, 100, nan_value, 40, 0.016f, 1},
        {180, 100, -22, 40, 0.016f, 1},        {180, 100, 22, 1e9f, 0.016f, 1}, {180, 100, 22, 40, nan_value, 1},
        {180, 100, 22, 40, -5, nan_value},     {180, 100, 1e30f, -40, inf, -inf},
    };
    core::owned_pixels icon(3, 3);
    for (const row& r : rows) {
        ui_driver ui{64, 64};
        gui::gui_tree_view t;
        t.set_size(r.w, r.h);
        t.row_height = r.row_height;
        t.icon_size = r.icon_size;
        std::vector<node> nodes = forest();
        nodes[0].icon = icon.get();
        nodes[1].has_marker = true;
        t.set_nodes(std::move(nodes));
        gui::frame_context ctx = ui.context();
        ctx.delta_time = r.delta;
        ui.press(20, 15);
        ui.mouse.wheel_y = r.wheel;
        t.update_and_draw(ctx);
        ui.end_frame();
        ui.release(20, 15);
        t.update_and_draw(ctx);
        ui.end_frame();
        ui.tap(runtime::key_code::up);
        t.update_and_draw(ctx);
        ui.end_frame();
        gui::drop_tree_focus(&t);
    }
}

}  // namespace
