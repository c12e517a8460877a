#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/object_asset.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::gui {
class gui_manager;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// The mesh recipe of the modelled object as a tree: the object, its source and its
// operators with their operands and edit actions, addressed by the recipe's node ids.
// Clicks and right clicks are reported; the editor answers a right click with a menu
// shown here.
struct mesh_recipe_tree_component {
    toolkit::gui_manager* manager = nullptr;
    toolkit::gui_tree_view* tree = nullptr;
    toolkit::gui_context_menu* context_menu = nullptr;
    std::function<void(const std::string&)> on_node_selected;
    std::function<void(const toolkit::gui_tree_view::tree_node&, float, float)> on_node_context_menu;

    void build(toolkit::gui_manager& gui, toolkit::gui_panel& panel);
    void set_on_node_selected(std::function<void(const std::string&)> callback);
    void set_on_node_context_menu(std::function<void(const toolkit::gui_tree_view::tree_node&, float, float)> callback);
    // Rebuilds the whole tree for the object and selects the node.
    void set_recipe(const object_asset& object, const std::string& selected_id);
    // The object's name and source written into the rows that show them (a rename, a primitive picked);
    // the rest of the tree, its selection and its clicks stay as they are.
    void show_name_and_source(const object_asset& object);
    // Shows the items at (x, y) in front of everything; an empty list shows nothing.
    void show_context_menu(std::vector<toolkit::gui_context_menu::item> items, float x, float y);
};

// The tree's root ("mesh") for the object, every node expanded.
toolkit::gui_tree_view::tree_node make_recipe_tree(const object_asset& object);

}  // namespace velmar::gamedev::engine::gui
