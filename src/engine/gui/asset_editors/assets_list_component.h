#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/components/asset_list_item.h"
#include "engine/gui/components/editor_component.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {

// The asset list on the left of an editor: a child panel holding a tree view of one flat level. Clicks
// reach on_item_selected unless suppress_selection is raised; double clicks on_item_activated.
class assets_list_component : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    // Uses the height only: the list column is fixed.
    void layout(const editor_rect& rect) override;
    void set_visible(bool visible) override;
    void detach() override;

    void set_items(const std::vector<asset_list_item>& items);

    toolkit::gui_panel* panel = nullptr;
    toolkit::gui_panel* tree_parent = nullptr;
    toolkit::gui_tree_view* tree = nullptr;
    std::function<void(const std::string& id)> on_item_selected;
    std::function<void(const std::string& id)> on_item_activated;
    std::function<void(const toolkit::gui_tree_view::tree_node&, float, float)> on_context_menu;
    bool suppress_selection = false;
    bool visible = true;
    editor_rect panel_rect;
    editor_rect tree_rect;
};

}  // namespace velmar::gamedev::engine::gui
