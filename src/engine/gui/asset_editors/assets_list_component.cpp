/*
 * Shows a flat list of assets in a tree view inside its own borderless-to-drag panel and forwards
 * the tree's events to replaceable callbacks. build creates both controls and connects the tree
 * once; the forwarders look up the callbacks at event time, so these can be set before or after
 * build. set_items needs the tree, while layout and set_visible keep panel and tree shown or
 * hidden together.
 */
#include "engine/gui/asset_editors/assets_list_component.h"

#include <algorithm>

#include "engine/gui/components/control_placement.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void assets_list_component::build(toolkit::gui_panel& host, const editor_component_context& context) {
    parent = &host;
    panel = host.add_panel(0.0f, 0.0f);
    panel->set_header_visible(false);
    panel->movable = false;
    panel->resizable = false;
    panel->set_scrollable(false);
    panel->padding = 0.0f;
    panel->background = {10, 10, 15, 0};
    panel->border_color = {90, 90, 120, 255};
    tree_parent = panel;
    tree = panel->add_tree_view(0.0f, 0.0f);
    tree->font = context.font;
    tree->fill_width = false;
    tree->row_height = 24.0f;
    tree->rows_dirty = true;
    // Each forwarder copies the id and the callback first: the callback may replace the nodes or itself.
    tree->on_select = [this](const toolkit::gui_tree_view::tree_node& node) {
        // Code that selects a row raises suppress_selection, so only selections made outside that
        // span are reported.
        if (suppress_selection || !on_item_selected) return;
        const std::string id = node.id;
        const auto callback = on_item_selected;
        callback(id);
    };
    tree->on_activate = [this](const toolkit::gui_tree_view::tree_node& node) {
        if (!on_item_activated) return;
        const std::string id = node.id;
        const auto callback = on_item_activated;
        callback(id);
    };
    tree->set_on_context_menu([this](const toolkit::gui_tree_view::tree_node& node, float x, float y) {
        if (!on_context_menu) return;
        // The callback receives the whole node, so all of it is copied, not just the id.
        const toolkit::gui_tree_view::tree_node copy = node;
        const auto callback = on_context_menu;
        callback(copy, x, y);
    });
}

void assets_list_component::layout(const editor_rect& rect) {
    // 56 is the 44 above the panel plus 12 below: a height of 600 gives a panel of 544 ending at
    // 588, and a tree of 524 with margins of 10. Heights under 276 keep the 220 minimum.
    panel_rect = {0.0f, 44.0f, 390.0f, std::max(rect.h - 56.0f, 220.0f)};
    tree_rect = {10.0f, 10.0f, 370.0f, panel_rect.h - 20.0f};
    place_control(parent, panel, panel_rect.x, panel_rect.y, panel_rect.w, panel_rect.h);
    show_control(panel, visible);
    place_control(tree_parent, tree, tree_rect.x, tree_rect.y, tree_rect.w, tree_rect.h);
    show_control(tree, visible);
}

void assets_list_component::set_visible(bool v) {
    visible = v;
    show_control(panel, v);
    show_control(tree, v);
}

// Forgets the controls without deleting them; afterwards set_items returns early.
void assets_list_component::detach() {
    parent = nullptr;
    panel = nullptr;
    tree_parent = nullptr;
    tree = nullptr;
}

void assets_list_component::set_items(const std::vector<asset_list_item>& items) {
    // Without a tree the items are dropped, not kept for later, so fill the list after build.
    if (!tree) return;
    std::vector<toolkit::gui_tree_view::tree_node> nodes(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        nodes[i].id = items[i].id;
        nodes[i].label = items[i].label;
        nodes[i].detail = items[i].detail;
        nodes[i].expanded = true;
    }
    tree->set_nodes(std::move(nodes));
}

}  // namespace velmar::gamedev::engine::gui
