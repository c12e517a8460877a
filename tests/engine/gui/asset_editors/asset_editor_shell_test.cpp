// The asset editor shell: layout of the row, list, status and edit space; command records and log lines
// only while the hooks are connected; editor callbacks set before or after build; silent selection.

#include "engine/gui/asset_editors/asset_editor_shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/components/editor_test_util.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_tree_view.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using namespace editor_test;

// Records what the shell asks of an edit space.
struct recording_space : eg::asset_edit_space {
    // Every call is appended, so back() gives the latest state and the size gives the number of
    // calls. Tests use the size to prove that something was called exactly once or not at all.
    std::vector<bool> shown;
    std::vector<eg::editor_rect> rects;
    int updates = 0;
    void set_visible(bool v) override { shown.push_back(v); }
    void layout(float x, float y, float w, float h) override { rects.push_back({x, y, w, h}); }
    void update() override { ++updates; }
};

// gtest creates a new fixture for each test, so the shell starts unbuilt and without hooks. The
// manager has to be declared before window, whose initializer adds a panel to it.
struct shell_fixture : ::testing::Test {
    ui_driver ui{1000, 600};
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::asset_editor_shell shell;
    recording_space space;
    std::vector<std::string> log;
    std::vector<std::string> calls;

    void SetUp() override {
        window->set_size(1000, 600);
        // Header and scrolling are turned off so that neither takes part in the exact positions
        // the tests expect.
        window->set_header_visible(false);
        window->set_scrollable(false);
        // Parks the pointer in the bottom right corner, away from the button row and the list.
        ui.move(990, 590);
    }
    // Labels go in before build, which creates the action buttons; 0 builds a shell without any.
    // Flags such as show_actions are left to the test, which then calls apply_layout for them to
    // take effect.
    void build(int actions) {
        std::vector<std::string> labels;
        for (int i = 0; i < actions; ++i) labels.push_back("A" + std::to_string(i));
        shell.set_editor_action_labels(labels);
        shell.build(*window, eg::editor_component_context{});
        // The shell gets a plain pointer to a member of the fixture.
        shell.edit_space = &space;
    }
    // Kept apart from build so that a test can click with and without hooks. A command is recorded
    // as type, asset and action, for example "command 3 audio/1 0"; an empty asset leaves two
    // spaces in a row.
    void connect_hooks() {
        shell.context.log = [this](const std::string& line) { log.push_back(line); };
        shell.on_command = [this](const eg::asset_editor_command& c) {
            calls.push_back("command " + std::to_string(c.type) + " " + c.asset + " " + std::to_string(c.action));
        };
    }
    void click_control(const gui::gui_control* c) { click_centre(ui, manager, c, window); }
    // The tree sits in the list panel, which sits in the window, so the helper is given the whole
    // chain to find the row on screen.
    void click_row(int row) { click_tree_row(ui, manager, shell.list.tree, shell.list.panel, window, row); }
    float child_x(const gui::gui_control* c) { return child_position(*window, c).first; }
};

TEST_F(shell_fixture, layout_table) {
    struct row {
        // The four flags are set anew for every row because one shell serves the whole table.
        // actions_from is the x of the first action button, which can differ from that of the edit
        // space.
        int editing, beside;
        bool enabled, reserve;
        float width;
        float space_x, actions_from;
        bool list_visible;
    };
    // With the list shown, both the edit space and the actions start at 418. Editing without
    // list_beside_editor hides the list and moves both to 0. A reserved column keeps the space at
    // 418 although the list is hidden, while the actions move up to 318. A narrow width does not
    // hide the list.
    const row rows[] = {
        {0, 0, true, false, 1000, 418, 418, true},  {1, 0, true, false, 1000, 0, 0, false},
        {1, 1, true, false, 1000, 418, 418, true},  {1, 0, true, true, 1000, 418, 318, false},
        {0, 0, false, true, 1000, 418, 318, false}, {0, 0, false, false, 300, 0, 0, false},
        {0, 0, true, false, 300, 418, 418, true},
    };
    build(3);
    shell.navigation.show_actions = true;
    for (const row& r : rows) {
        shell.editing = r.editing;
        shell.list_beside_editor = r.beside;
        shell.list_enabled = r.enabled;
        shell.reserve_list_column = r.reserve;
        // Cleared for each row so that the size check below counts the calls of this layout alone.
        // The record of visibility is not cleared, which is why only its last entry is read.
        space.rects.clear();
        shell.apply_layout(r.width, 500);
        const std::string where = "editing " + std::to_string(r.editing) + " beside " + std::to_string(r.beside) +
                                  " enabled " + std::to_string(r.enabled) + " reserve " + std::to_string(r.reserve);
        EXPECT_EQ(shell.edit_space_rect.x, r.space_x) << where;
        EXPECT_EQ(shell.edit_space_rect.y, 8.0f) << where;
        // Never negative: a width of 300 with the space at 418 gives 0, not -118. At 1000 the
        // result is 582.
        EXPECT_EQ(shell.edit_space_rect.w, std::max(r.width - r.space_x, 0.0f)) << where;
        // The height of 500 less the 8 above the edit space.
        EXPECT_EQ(shell.edit_space_rect.h, 492.0f) << where;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(child_x(shell.navigation.action_buttons[static_cast<std::size_t>(i)]), r.actions_from + 84.0f * i)
                << where;
        EXPECT_EQ(shell.list.panel->visible, r.list_visible) << where;
        EXPECT_EQ(shell.list.tree->visible, r.list_visible) << where;
        // Fatal, because the next line reads the first entry. It also proves that one apply_layout
        // places the edit space exactly once.
        ASSERT_EQ(space.rects.size(), 1u) << where;
        EXPECT_EQ(space.rects[0].x, r.space_x) << where;
        EXPECT_EQ(space.shown.back(), true) << where;
    }
}

TEST_F(shell_fixture, fixed_row_list_and_status_places) {
    build(6);
    shell.navigation.show_actions = true;
    shell.apply_layout(1000, 500);
    // The outer parentheses are needed: the comma between the template arguments would otherwise
    // split the macro's argument.
    EXPECT_EQ(child_position(*window, shell.navigation.title_button), (std::pair<float, float>{0, 8}));
    EXPECT_EQ(shell.navigation.title_button->w, 140.0f);
    EXPECT_EQ(child_position(*window, shell.navigation.browser_button), (std::pair<float, float>{318, 8}));
    // The secondary button gets its place even while hidden; this test never sets show_secondary.
    EXPECT_EQ(child_position(*window, shell.navigation.secondary_button), (std::pair<float, float>{238, 8}));
    EXPECT_FALSE(shell.navigation.secondary_button->visible);
    // Steps of 84 from 418: a button is 72 wide and is followed by a gap of 12.
    const float expected[6] = {418, 502, 586, 670, 754, 838};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(child_x(shell.navigation.action_buttons[i]), expected[i]);
        EXPECT_EQ(shell.navigation.action_buttons[i]->w, 72.0f);
        EXPECT_TRUE(shell.navigation.action_buttons[i]->visible);
    }
    EXPECT_EQ(child_position(*window, shell.list.panel), (std::pair<float, float>{0, 44}));
    EXPECT_EQ(shell.list.panel->w, 390.0f);
    // The height of 500 less the panel's top at 44 and 12 left free below. The tree is inset by 10
    // on each side, which gives 370 by 424.
    EXPECT_EQ(shell.list.panel->h, 444.0f);
    EXPECT_EQ(child_position(*shell.list.panel, shell.list.tree), (std::pair<float, float>{10, 10}));
    EXPECT_EQ(shell.list.tree->w, 370.0f);
    EXPECT_EQ(shell.list.tree->h, 424.0f);
    EXPECT_EQ(shell.list.tree->row_height, 24.0f);
    shell.apply_layout(1000, 100);  // the list keeps at least 220
    // 100 - 44 - 12 would leave only 44, so the minimum applies and the panel reaches past the
    // given height.
    EXPECT_EQ(shell.list.panel->h, 220.0f);

    struct status_row {
        float width, x, w;
    };
    // The status is 220 wide and aligned to the right edge: 300 puts it at 80 and 1000 at 780. A
    // width below 220 takes it all, so 150 starts at 0.
    for (const status_row& r : {status_row{300, 80, 220}, status_row{150, 0, 150}, status_row{1000, 780, 220}}) {
        shell.apply_layout(r.width, 500);
        EXPECT_EQ(shell.status_rect.x, r.x) << r.width;
        EXPECT_EQ(shell.status_rect.w, r.w) << r.width;
        EXPECT_EQ(child_position(*window, shell.status_label).first, r.x) << r.width;
    }
    // Hidden until there is something to say.
    EXPECT_FALSE(shell.status_label->visible);
    // The flag alone is enough to show the label, without any text, but it is applied by the next
    // layout.
    shell.status_flag = true;
    shell.apply_layout(1000, 500);
    EXPECT_TRUE(shell.status_label->visible);
    shell.set_visible(false);
    EXPECT_FALSE(shell.status_label->visible);
    EXPECT_FALSE(shell.navigation.title_button->visible);
    EXPECT_FALSE(shell.list.panel->visible);
    // Hiding the shell is passed on to the edit space as well, not just to the shell's own
    // controls.
    EXPECT_EQ(space.shown.back(), false);
    // Action buttons follow show_actions alone in a layout.
    shell.apply_layout(1000, 500);
    EXPECT_TRUE(shell.navigation.action_buttons[0]->visible);
}

TEST_F(shell_fixture, edit_space_hidden_when_not_wanted_and_no_layout) {
    build(1);
    shell.show_edit_space = false;
    shell.apply_layout(1000, 500);
    // Comparing the whole vector proves a single call with false. The space is told to hide but is
    // given no rectangle.
    EXPECT_EQ(space.shown, std::vector<bool>{false});
    EXPECT_TRUE(space.rects.empty());
    // Updates still reach an edit space that is hidden.
    shell.update();
    EXPECT_EQ(space.updates, 1);
    space.hide();
    EXPECT_EQ(space.shown.back(), false);
}

TEST_F(shell_fixture, commands_recorded_only_while_hooks_are_connected_then_callbacks) {
    // These callbacks are set before build, when no buttons exist yet, so the shell has to keep
    // them for the buttons it creates later.
    shell.set_on_navigation_action([this] { calls.push_back("navigation"); });
    shell.set_on_browser_action([this] { calls.push_back("browser"); });
    shell.set_on_editor_action(0, [this] { calls.push_back("action 0"); });
    shell.set_on_editor_action(3, nullptr);  // handled, without a callback or a type of its own
    shell.set_on_secondary_action([this] { calls.push_back("secondary"); });
    shell.set_editor_action_command(0, eg::asset_editor_command_type::delete_asset);
    shell.browser_command = eg::asset_editor_command_type::load_asset;
    shell.navigation.show_secondary = true;
    shell.navigation.show_actions = true;
    build(4);
    shell.apply_layout(1000, 500);
    shell.list.set_items({{"audio/0", "Zero", "a.wav"}, {"audio/1", "One", "b.wav"}});
    shell.set_on_list_item_selected([this](const std::string& id) { calls.push_back("selected " + id); });

    // Without hooks the callback still runs, but neither a command nor a log line is produced.
    click_control(shell.navigation.title_button);
    EXPECT_EQ(calls, std::vector<std::string>{"navigation"});
    EXPECT_TRUE(log.empty());

    connect_hooks();
    calls.clear();
    // Comes first because the selection supplies the asset for the commands that follow.
    click_row(1);
    click_control(shell.navigation.browser_button);
    click_control(shell.navigation.action_buttons[0]);
    click_control(shell.navigation.action_buttons[3]);  // no type of its own, no callback
    click_control(shell.navigation.secondary_button);
    click_control(shell.navigation.title_button);
    // A command is recorded before its callback runs. The secondary button produces no command at
    // all. Action 3 has no type of its own and gets 2, the general editor action, with its index
    // as the action number. The title button sends an empty asset although audio/1 is still
    // selected.
    const std::vector<std::string> expected_calls = {
        "command 3 audio/1 0", "selected audio/1", "command 5 audio/1 0", "browser", "command 6 audio/1 0",
        "action 0",            "command 2 audio/1 3", "secondary",      "command 0  0", "navigation"};
    EXPECT_EQ(calls, expected_calls);
    const std::vector<std::string> expected_log = {
        "[asset_editor] command type=select_asset asset=audio/1 action=0 property=",
        "[asset_editor] command type=load_asset asset=audio/1 action=0 property=",
        "[asset_editor] command type=delete_asset asset=audio/1 action=0 property=",
        "[asset_editor] command type=editor_action asset=audio/1 action=3 property=",
        "[asset_editor] command type=show_browser asset= action=0 property=",
    };
    EXPECT_EQ(log, expected_log);
    // Showing the browser does not clear the selection, despite the empty asset in its command.
    EXPECT_EQ(shell.selected_id, "audio/1");
}

TEST_F(shell_fixture, callbacks_set_after_build_reach_the_live_buttons) {
    shell.navigation.show_actions = true;
    build(2);
    shell.apply_layout(1000, 500);
    // Clicking buttons that have no callback yet must do nothing. The same buttons are clicked
    // again below, without a second build.
    click_control(shell.navigation.title_button);
    click_control(shell.navigation.action_buttons[1]);
    EXPECT_TRUE(calls.empty());
    shell.set_on_navigation_action([this] { calls.push_back("navigation"); });
    shell.set_on_editor_action(1, [this] { calls.push_back("action 1"); });
    shell.set_on_browser_action([this] { calls.push_back("browser"); });
    shell.set_on_secondary_action([this] { calls.push_back("secondary"); });
    shell.navigation.show_secondary = true;
    // The layout makes the secondary button visible after its flag was set; only then can it be
    // clicked.
    shell.apply_layout(1000, 500);
    click_control(shell.navigation.title_button);
    click_control(shell.navigation.action_buttons[1]);
    click_control(shell.navigation.browser_button);
    click_control(shell.navigation.secondary_button);
    // Hooks are never connected here, so the list holds callbacks only, without command records.
    EXPECT_EQ(calls, (std::vector<std::string>{"navigation", "action 1", "browser", "secondary"}));
}

TEST_F(shell_fixture, action_vectors_grow_with_editor_action_defaults) {
    // No build is needed. Index 5 grows both vectors to 6 entries, and the commands are filled
    // with 2, the general editor action.
    shell.set_on_editor_action(5, [] {});
    EXPECT_EQ(shell.editor_action_callbacks.size(), 6u);
    EXPECT_EQ(shell.editor_action_commands, std::vector<int>(6, 2));
    // Index 7 grows the commands to 8. The skipped entry 6 gets the default 2, and only entry 7
    // takes the given type.
    shell.set_editor_action_command(7, 13);
    EXPECT_EQ(shell.editor_action_commands.size(), 8u);
    EXPECT_EQ(shell.editor_action_commands[6], 2);
    EXPECT_EQ(shell.editor_action_commands[7], 13);
    EXPECT_STREQ(eg::asset_editor_command_name(13), "stop");
    EXPECT_STREQ(eg::asset_editor_command_name(9), "property_commit");
    // Values on both sides of the known range, 14 and -1, must give a name instead of reading
    // outside a table.
    EXPECT_STREQ(eg::asset_editor_command_name(14), "unknown");
    EXPECT_STREQ(eg::asset_editor_command_name(-1), "unknown");
}

TEST_F(shell_fixture, select_item_and_set_items_fire_nothing) {
    connect_hooks();
    shell.set_on_list_item_selected([this](const std::string& id) { calls.push_back("selected " + id); });
    shell.set_on_list_item_activated([this](const std::string& id) { calls.push_back("activated " + id); });
    build(0);
    shell.apply_layout(1000, 500);
    shell.list.set_items({{"audio/0", "Zero", ""}, {"audio/1", "One", "x"}});
    shell.select_item("audio/9");  // not in the list: stored all the same
    EXPECT_EQ(shell.selected_id, "audio/9");
    EXPECT_EQ(shell.list.tree->selected_id, "audio/9");
    // The guard has to be down again after a silent selection, since the clicks at the end of this
    // test must be reported.
    EXPECT_FALSE(shell.list.suppress_selection);
    shell.list.set_items({{"audio/0", "Zero", ""}});
    // Replacing the items leaves the selected id alone, even though the new list does not contain
    // it.
    EXPECT_EQ(shell.list.tree->selected_id, "audio/9");
    // Frames are run before the check so that a notification delivered only while drawing would be
    // caught too.
    ui.frame(manager);
    ui.frame(manager);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.empty());
    // Fatal, because the following lines read the first node.
    ASSERT_EQ(shell.list.tree->nodes.size(), 1u);
    EXPECT_EQ(shell.list.tree->nodes[0].label, "Zero");
    EXPECT_TRUE(shell.list.tree->nodes[0].expanded);
    EXPECT_TRUE(shell.list.tree->nodes[0].children.empty());
    // A double click: the first click of the pair selects, the second selects and activates; no command
    // for the activation.
    {
        // Limited to this block, so that only the two clicks of the pair run under it.
        const quick_frames quick(ui);
        click_row(0);
        click_row(0);
    }
    // The second click selects again although the row is already selected, so command and callback
    // come twice. The activation follows the second selection.
    EXPECT_EQ(calls, (std::vector<std::string>{"command 3 audio/0 0", "selected audio/0", "command 3 audio/0 0",
                                               "selected audio/0", "activated audio/0"}));
}

TEST_F(shell_fixture, context_click_forwards_the_node_and_position) {
    build(0);
    shell.apply_layout(1000, 500);
    shell.list.set_items({{"audio/0", "Zero", ""}});
    std::string got;
    shell.set_on_list_item_context_menu([&](const gui::gui_tree_view::tree_node& n, float, float) { got = n.id; });
    ui.frame(manager);
    // Adds up the positions from the tree through its panel to the window, because the press needs
    // screen coordinates.
    auto [x, y] = screen_position({shell.list.tree, shell.list.panel, window});
    // With rows 24 high, an offset of 12 lands in the middle of the first row. The last argument
    // picks the button that opens the context menu instead of selecting.
    ui.press(x + 20, y + 12, 1);
    ui.frame(manager);
    EXPECT_EQ(got, "audio/0");
}

TEST_F(shell_fixture, detach_forgets_and_later_calls_change_nothing) {
    shell.navigation.show_actions = true;
    build(2);
    shell.apply_layout(1000, 500);
    // Kept here because the button belongs to the window and outlives the shell's hold on it; the
    // checks after detach read it through this pointer.
    gui::gui_button* title = shell.navigation.title_button;
    shell.detach();
    EXPECT_EQ(shell.parent, nullptr);
    EXPECT_EQ(shell.status_label, nullptr);
    EXPECT_EQ(shell.edit_space, nullptr);
    EXPECT_EQ(shell.list.tree, nullptr);
    EXPECT_TRUE(shell.navigation.action_buttons.empty());
    // These calls would hide, move or restyle the controls if the shell still reached them. They
    // must neither touch the window nor follow a null pointer.
    shell.set_visible(false);
    shell.apply_layout(500, 300);
    shell.select_item("x");
    shell.set_font(nullptr);
    // Still visible, so the set_visible(false) made after detach did not reach the button.
    EXPECT_TRUE(title->visible);
    EXPECT_EQ(child_position(*window, title), (std::pair<float, float>{0, 8}));
    // Never built: every call is a no-op.
    eg::asset_editor_shell unbuilt;
    // Here the pointers were never set, unlike above, where detach cleared them. Even detach and
    // filling the list have to cope with that.
    unbuilt.apply_layout(800, 600);
    unbuilt.set_visible(false);
    unbuilt.update();
    unbuilt.detach();
    unbuilt.list.set_items({{"a", "b", "c"}});
}

}  // namespace
