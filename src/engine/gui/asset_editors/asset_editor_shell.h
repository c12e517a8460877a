#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/asset_editor_command.h"
#include "engine/gui/asset_editors/assets_list_component.h"
#include "engine/gui/asset_editors/navigation_component.h"
#include "engine/gui/components/asset_edit_space.h"
#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::gui {
class gui_label;
}

namespace velmar::gamedev::engine::gui {

// The frame of every resource editor: navigation row on top, asset list on the left, status label top
// right and the editor's edit space right of the list. Each click becomes a command record (logged and
// handed to on_command while those hooks are connected), then the editor's own callback runs. Filling the
// list or selecting in it from code fires nothing.
class asset_editor_shell : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    void layout(const editor_rect& rect) override { apply_layout(rect.w, rect.h); }
    void set_visible(bool visible) override;
    void update() override;
    void detach() override;

    void set_browser_action_label(const std::string& label) { navigation.browser_label = label; }
    void set_editor_action_labels(const std::vector<std::string>& labels) { navigation.action_labels = labels; }
    void set_editor_action_command(std::size_t index, int type);
    void set_on_editor_action(std::size_t index, std::function<void()> callback);
    void set_on_navigation_action(std::function<void()> callback);
    void set_on_browser_action(std::function<void()> callback);
    // No command is recorded for the secondary button.
    void set_on_secondary_action(std::function<void()> callback);
    void set_on_list_item_selected(std::function<void(const std::string&)> callback);
    void set_on_list_item_activated(std::function<void(const std::string&)> callback);
    void set_on_list_item_context_menu(
        std::function<void(const toolkit::gui_tree_view::tree_node&, float, float)> callback);
    void set_font(const core::font* font);
    // Selects the id in the list without any callback.
    void select_item(const std::string& id);
    // Places everything for a window content of width x height.
    void apply_layout(float width, float height);
    // The list is wanted now: enabled, and beside the editor or no asset open.
    bool list_shown() const { return list_enabled && (list_beside_editor == 1 || editing != 1); }

    navigation_component navigation;
    assets_list_component list;
    toolkit::gui_label* status_label = nullptr;
    asset_edit_space* edit_space = nullptr;
    int editing = 0;
    std::string selected_id;
    bool status_flag = false;
    std::string status_text;
    editor_component_context context;
    std::function<void(const asset_editor_command&)> on_command;
    std::function<void(const std::string&)> on_list_item_selected;
    std::function<void()> on_navigation_action;
    std::function<void()> on_browser_action;
    std::vector<std::function<void()>> editor_action_callbacks;
    int browser_command = browser_action;
    std::vector<int> editor_action_commands;
    bool visible = true;
    int list_beside_editor = 0;
    bool list_enabled = true;
    bool show_edit_space = true;
    bool reserve_list_column = false;
    editor_rect edit_space_rect;
    editor_rect status_rect;

private:
    void record(const asset_editor_command& command);
    void grow_actions(std::size_t count);
    bool status_shown() const { return visible && (status_flag || !status_text.empty()); }
};

}  // namespace velmar::gamedev::engine::gui
