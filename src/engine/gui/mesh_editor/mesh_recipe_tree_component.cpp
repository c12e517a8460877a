/*
 * Turns an object's recipe into a tree of rows and passes the user's clicks on those rows to
 * callbacks. make_recipe_tree walks the operator list depth first and builds each operator row's
 * id from its index path, so the id a click reports can be traced back to its operator. build has
 * to run first: set_recipe, show_name_and_source and show_context_menu return without effect until
 * it has created the widgets. The recipe is only read here; changing it is left to whoever
 * receives the callbacks.
 */
#include "engine/gui/mesh_editor/mesh_recipe_tree_component.h"

#include <utility>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "gui/callback_copy.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

using tree_node = toolkit::gui_tree_view::tree_node;

tree_node make_node(std::string id, std::string label, std::string detail) {
    tree_node node;
    node.id = std::move(id);
    node.label = std::move(label);
    node.detail = std::move(detail);
    node.expanded = true;
    return node;
}

std::string source_detail(const object_asset& object) {
    switch (object.source_kind) {
        case object_source_kind::snapshot: return "editable mesh";
        case object_source_kind::linked_object: return fmt::format("linked: {}", object.source_object_id);
        // A primitive without a name reads as "cube", the same fallback a boolean's source row
        // uses.
        default: return object.recipe.source.primitive.empty() ? "cube" : object.recipe.source.primitive;
    }
}

// A boolean's row names its mode instead of "on" or "off", so a disabled boolean is told apart
// only by the grey label add_operator_node gives it.
std::string operator_detail(const mesh_recipe_operator& op) {
    if (op.type == "boolean_union") return "union";
    if (op.type == "boolean_subtract") return "subtract";
    if (op.type == "boolean_intersect") return "common";
    return op.enabled ? "on" : "off";
}

// These types get their holder and list rows even with no operands, which leaves an empty list a
// row of its own to click. Operands held by another type get no rows.
bool takes_operands(const std::string& type) {
    return type == "boolean_union" || type == "boolean_subtract" || type == "boolean_intersect" ||
           type == "mesh_edit";
}

// `path` is the operator's own; it grows and shrinks back as the walk goes down.
void add_operator_node(const mesh_recipe_operator& op, std::vector<std::size_t>& path, std::size_t index,
                       tree_node& parent) {
    // The id counts from zero while the label counts from one: path {2, 0} gives
    // "mesh/operators/2/source/operators/0" with a label starting "1 ".
    const std::string id = operator_node_id(path);
    tree_node node = make_node(id, fmt::format("{} {}", index + 1, operator_display_label(op.type)),
                               operator_detail(op));
    if (!op.enabled) {
        node.has_label_color = true;
        node.label_color = {155, 155, 165};
    }
    if (takes_operands(op.type)) {
        const bool edit = op.type == "mesh_edit";
        const std::string count = fmt::format("{}", op.operand_operators.size());
        // An edit's holder shows how many actions it has; a boolean's shows the primitive named in
        // its own parameters.
        std::string holder_detail = edit ? count : parameter_string(op.params, "primitive", "cube");
        tree_node holder = make_node(id + "/source", edit ? "Actions" : "Source", std::move(holder_detail));
        tree_node list = make_node(operand_list_node_id(path), edit ? "Edit Actions" : "Operators", count);
        list.children.reserve(op.operand_operators.size());
        for (std::size_t j = 0; j < op.operand_operators.size(); ++j) {
            // The child's index must be on the path before the call, since the child derives its
            // id from the whole path, and off it afterwards, or the next sibling would get an id
            // one level too deep.
            path.push_back(j);
            add_operator_node(op.operand_operators[j], path, j, list);
            path.pop_back();
        }
        // Moved in only once the list is filled; rows added to `list` after this would not reach
        // the tree.
        holder.children.push_back(std::move(list));
        node.children.push_back(std::move(holder));
    }
    parent.children.push_back(std::move(node));
}

}  // namespace

tree_node make_recipe_tree(const object_asset& object) {
    tree_node root = make_node("mesh", "Mesh Recipe", object.name);
    // The source row has to stay the first child, because show_name_and_source finds it by
    // position.
    root.children.push_back(make_node(std::string(k_source_node_id), "Source", source_detail(object)));
    const std::vector<mesh_recipe_operator>& operators = object.recipe.operators;
    tree_node list =
        make_node(std::string(k_operators_node_id), "Operators", fmt::format("{}", operators.size()));
    list.children.reserve(operators.size());
    std::vector<std::size_t> path;
    for (std::size_t i = 0; i < operators.size(); ++i) {
        path.assign(1, i);
        add_operator_node(operators[i], path, i, list);
    }
    root.children.push_back(std::move(list));
    return root;
}

void mesh_recipe_tree_component::build(toolkit::gui_manager& gui, toolkit::gui_panel& panel) {
    manager = &gui;
    tree = panel.add_tree_view(0.0f, 96.0f);
    tree->set_size(360.0f, 170.0f);
    tree->row_height = 22.0f;
    tree->background = 12u | (12u << 8) | (18u << 16) | (235u << 24);
    tree->rows_dirty = true;
    // The callback is looked up at click time, so it may be set after build. The lambdas hold
    // `this`, so the component must stay at its address while the tree can still call them.
    tree->on_select = [this](const tree_node& node) { toolkit::fire_copy(on_node_selected, node.id); };
    tree->set_on_context_menu(
        [this](const tree_node& node, float x, float y) { toolkit::fire_copy(on_node_context_menu, node, x, y); });
    context_menu = gui.add_context_menu();
    context_menu->visible = false;
}

void mesh_recipe_tree_component::set_on_node_selected(std::function<void(const std::string&)> callback) {
    on_node_selected = std::move(callback);
}

void mesh_recipe_tree_component::set_on_node_context_menu(
    std::function<void(const toolkit::gui_tree_view::tree_node&, float, float)> callback) {
    on_node_context_menu = std::move(callback);
}

void mesh_recipe_tree_component::set_recipe(const object_asset& object, const std::string& selected_id) {
    if (!tree) return;
    std::vector<tree_node> top;
    top.push_back(make_recipe_tree(object));
    tree->set_nodes(std::move(top));
    // This is a plain field write, so the assignment itself does not run on_select and report the
    // selection back to the editor.
    tree->selected_id = selected_id;
}

void mesh_recipe_tree_component::show_name_and_source(const object_asset& object) {
    // A tree that set_recipe has not filled yet has no root or source row to write to.
    if (!tree || tree->nodes.empty() || tree->nodes[0].children.empty()) return;
    tree_node& root = tree->nodes[0];
    root.detail = object.name;
    root.children[0].detail = source_detail(object);
}

void mesh_recipe_tree_component::show_context_menu(std::vector<toolkit::gui_context_menu::item> items, float x,
                                                   float y) {
    if (!context_menu || items.empty()) return;
    context_menu->open_at(std::move(items), x, y);
    if (manager) manager->bring_to_front(context_menu);
}

}  // namespace velmar::gamedev::engine::gui
