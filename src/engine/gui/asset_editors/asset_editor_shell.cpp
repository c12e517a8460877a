/*
 * Joins the navigation row, the asset list, the status label and an optional edit space into one
 * editor frame, and turns clicks on them into command records. build creates the controls, the
 * set_on_ methods hook into navigation and list, and apply_layout positions the parts. A recorded
 * click passes through record to the log and on_command, and only then reaches the editor's own
 * callback. The visible flag, list_shown and status_shown decide what is seen, in set_visible as
 * well as in apply_layout.
 */
#include "engine/gui/asset_editors/asset_editor_shell.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/gui/components/control_placement.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void asset_editor_shell::build(toolkit::gui_panel& host, const editor_component_context& ctx) {
    parent = &host;
    context = ctx;
    navigation.build(host, context);
    list.build(host, context);
    status_label = host.add_label(0.0f, 0.0f);
    status_label->font = context.font;
    status_label->draw_background = true;
    status_label->background = {12, 12, 18, 220};
    status_label->set_text_color(0.8f, 0.86f, 1.0f, 1.0f);
    status_label->padding_x = 6.0f;
    status_label->padding_y = 3.0f;
    // Stays hidden until set_visible or apply_layout finds status_flag or status_text set.
    status_label->visible = false;
}

void asset_editor_shell::set_visible(bool v) {
    visible = v;
    navigation.set_visible(v);
    list.set_visible(v && list_shown());
    show_control(status_label, status_shown());
    if (edit_space) edit_space->set_visible(v && show_edit_space);
}

void asset_editor_shell::update() {
    navigation.update();
    list.update();
    if (edit_space) edit_space->update();
}

// Drops the pointers and deletes nothing. edit_space is cleared too, so it must be assigned again
// before the shell can lay out or show the editor's block.
void asset_editor_shell::detach() {
    navigation.detach();
    list.detach();
    parent = nullptr;
    status_label = nullptr;
    edit_space = nullptr;
}

void asset_editor_shell::record(const asset_editor_command& command) {
    if (context.log) {
        // Called through a copy, so the hook may replace or clear context.log without destroying
        // the function that is running.
        const auto log = context.log;
        log(fmt::format("[asset_editor] command type={} asset={} action={} property={}",
                        asset_editor_command_name(command.type), command.asset, command.action, command.property));
    }
    if (on_command) {
        const auto callback = on_command;
        callback(command);
    }
}

// Existing entries are kept: with six command types already stored, growing for button 0 leaves
// all six and gives the callbacks one slot.
void asset_editor_shell::grow_actions(std::size_t count) {
    if (editor_action_callbacks.size() < count) editor_action_callbacks.resize(count);
    if (editor_action_commands.size() < count) editor_action_commands.resize(count, editor_action);
}

void asset_editor_shell::set_editor_action_command(std::size_t index, int type) {
    if (editor_action_commands.size() < index + 1) editor_action_commands.resize(index + 1, editor_action);
    editor_action_commands[index] = type;
}

void asset_editor_shell::set_on_editor_action(std::size_t index, std::function<void()> callback) {
    grow_actions(index + 1);
    editor_action_callbacks[index] = std::move(callback);
    navigation.set_on_action_click(index, [this, index] {
        // The type and selected_id are read at click time, so later changes to either apply
        // without hooking the button again.
        const int type = index < editor_action_commands.size() ? editor_action_commands[index] : editor_action;
        record({type, selected_id, index, {}});
        if (index < editor_action_callbacks.size() && editor_action_callbacks[index]) {
            const auto callback = editor_action_callbacks[index];
            callback();
        }
    });
}

void asset_editor_shell::set_on_navigation_action(std::function<void()> callback) {
    on_navigation_action = std::move(callback);
    navigation.set_on_title_click([this] {
        record({show_browser, {}, 0, {}});
        if (on_navigation_action) {
            const auto callback = on_navigation_action;
            callback();
        }
    });
}

void asset_editor_shell::set_on_browser_action(std::function<void()> callback) {
    on_browser_action = std::move(callback);
    navigation.set_on_browser_click([this] {
        record({browser_command, selected_id, 0, {}});
        if (on_browser_action) {
            const auto callback = on_browser_action;
            callback();
        }
    });
}

void asset_editor_shell::set_on_secondary_action(std::function<void()> callback) {
    navigation.set_on_secondary_click(std::move(callback));
}

void asset_editor_shell::set_on_list_item_selected(std::function<void(const std::string&)> callback) {
    on_list_item_selected = std::move(callback);
    list.on_item_selected = [this](const std::string& id) {
        // Updated before the record, so a command handler already sees the new selection.
        selected_id = id;
        record({select_asset, id, 0, {}});
        if (on_list_item_selected) {
            const auto callback = on_list_item_selected;
            callback(id);
        }
    };
}

// Handed straight to the list: an activation records no command and leaves the shell's selected_id
// as it is.
void asset_editor_shell::set_on_list_item_activated(std::function<void(const std::string&)> callback) {
    list.on_item_activated = std::move(callback);
}

void asset_editor_shell::set_on_list_item_context_menu(
    std::function<void(const toolkit::gui_tree_view::tree_node&, float, float)> callback) {
    list.on_context_menu = std::move(callback);
}

void asset_editor_shell::set_font(const core::font* font) {
    navigation.set_font(font);
    if (list.tree) list.tree->font = font;
    if (status_label) status_label->font = font;
}

void asset_editor_shell::select_item(const std::string& id) {
    selected_id = id;
    if (!list.tree) return;
    // While this is raised, the list's forwarder drops any selection the tree reports. The shell's
    // own selected_id was stored before the tree check, so commands name the asset even without a
    // tree.
    list.suppress_selection = true;
    list.tree->selected_id = id;
    list.suppress_selection = false;
}

void asset_editor_shell::apply_layout(float width, float height) {
    const bool shown = list_shown();
    // 418 is the 390 wide list panel plus a gap of 28; at a width of 1000 the edit space starts at
    // 418 and is 582 wide.
    const float column = shown || reserve_list_column ? 418.0f : 0.0f;
    edit_space_rect = {column, 8.0f, std::max(width - column, 0.0f), std::max(height - 8.0f, 0.0f)};
    status_rect = {std::max(width - 220.0f, 0.0f), 8.0f, std::min(width, 220.0f), 24.0f};
    // Has to precede list.layout below, which shows or hides the panel by the flag set here.
    list.set_visible(visible && shown);
    navigation.layout();
    // With the list hidden but its column reserved, the buttons start at 318 instead of 418. Each
    // step of 84 is a 72 wide button and a gap of 12, giving 318, 402, 486.
    const float start = !shown && reserve_list_column ? 318.0f : column;
    for (std::size_t i = 0; i < navigation.action_buttons.size(); ++i) {
        toolkit::gui_button* b = navigation.action_buttons[i];
        place_control(parent, b, start + 84.0f * static_cast<float>(i), 8.0f, 72.0f, 24.0f);
        show_control(b, navigation.show_actions);
    }
    list.layout(editor_rect{0.0f, 0.0f, width, height});
    place_control(parent, status_label, status_rect.x, status_rect.y, status_rect.w, status_rect.h);
    show_control(status_label, status_shown());
    if (!edit_space) return;
    const bool space_shown = visible && show_edit_space;
    edit_space->set_visible(space_shown);
    if (space_shown) edit_space->layout(edit_space_rect.x, edit_space_rect.y, edit_space_rect.w, edit_space_rect.h);
}

}  // namespace velmar::gamedev::engine::gui
