/*
 * Edits a mesh recipe, a tree in which each operator holds its own list of operand operators.
 * Operators are addressed by index paths: {2, 0} is the first operand of the third top-level
 * operator. Node ids are parsed into paths, a path leads to an operator or to the list holding it,
 * and the edits that add, remove or move an operator hand back a selection with the new path and
 * node id. Edits returning false leave the tree as it was. Adding, removing or moving shifts
 * indices, so older paths and operator pointers must be looked up again, for instance by id with
 * operator_path_of.
 */
#include "engine/gui/mesh_editor/mesh_recipe_edits.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/legacy_operand_transforms.h"
#include "engine/gui/mesh_editor/mesh_primitive_component.h"
#include "engine/meshes/recipe_operators.h"

namespace velmar::gamedev::engine::gui {

namespace {

using operator_list = std::vector<mesh_recipe_operator>;
using value = std::variant<std::int32_t, float, std::string>;

// A present parameter is kept whatever its value or type, so defaults never overwrite what a
// recipe already stores.
void add_if_absent(parameter_list& params, std::string_view name, value v) {
    if (!find_parameter(params, name)) params.push_back(parameter{std::string(name), std::move(v)});
}

void add_floats(parameter_list& params, std::initializer_list<std::string_view> names, float v) {
    for (std::string_view name : names) add_if_absent(params, name, v);
}

// The list that holds the selected operator: the top-level list for a one-index path, else the
// operands of the operator the parent path leads to. Null when the path leads nowhere.
operator_list* holding_list(operator_list& operators, const std::vector<std::size_t>& path) {
    // For {2, 0, 1} this resolves {2, 0} and returns its operands. The last index is not checked
    // against the list, so callers do that themselves.
    if (path.empty()) return nullptr;
    if (path.size() == 1) return &operators;
    std::vector<std::size_t> parent_path = path;
    parent_path.pop_back();
    mesh_recipe_operator* parent = find_operator(operators, parent_path);
    return parent ? &parent->operand_operators : nullptr;
}

// The type check keeps the slice setters from writing their parameters into another kind of
// operator.
mesh_recipe_operator* slice_at(operator_list& operators, const std::vector<std::size_t>& path) {
    mesh_recipe_operator* op = find_operator(operators, path);
    return op && op->type == "slice" ? op : nullptr;
}

}  // namespace

// Collects the number after each marker: "mesh/operators/2/operators/0/source" gives {2, 0}, and
// an id without the marker gives an empty path, which find_operator treats as no operator.
std::vector<std::size_t> parse_node_path(std::string_view id) {
    constexpr std::string_view marker = "/operators/";
    std::vector<std::size_t> path;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = id.find(marker, pos);
        if (found == std::string_view::npos) break;
        std::size_t at = found + marker.size();
        std::size_t index = 0;
        const std::size_t digits_start = at;
        bool overflow = false;
        for (; at < id.size() && id[at] >= '0' && id[at] <= '9'; ++at) {
            const std::size_t digit = static_cast<std::size_t>(id[at] - '0');
            // Tests before multiplying, since unsigned arithmetic would wrap to a wrong but
            // plausible index. With a 64-bit size_t, 1844674407370955161 may still take the digit
            // 5, while 6 is an overflow.
            if (index > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
                overflow = true;
                break;
            }
            index = index * 10 + digit;
        }
        // A marker without a usable number ends the scan but keeps what came before:
        // "mesh/operators/3/operators/x" gives {3}.
        if (at == digits_start || overflow) break;
        path.push_back(index);
        // Leaves pos on the slash after the digits, because the next marker begins with that
        // slash.
        pos = at;
    }
    return path;
}

const mesh_recipe_operator* find_operator(const operator_list& operators, const std::vector<std::size_t>& path) {
    if (path.empty()) return nullptr;
    const operator_list* list = &operators;
    const mesh_recipe_operator* op = nullptr;
    for (std::size_t index : path) {
        // An index past the end at any level makes the whole path invalid; there is no fallback to
        // the nearest parent.
        if (index >= list->size()) return nullptr;
        op = &(*list)[index];
        list = &op->operand_operators;
    }
    return op;
}

mesh_recipe_operator* find_operator(operator_list& operators, const std::vector<std::size_t>& path) {
    // std::as_const selects the const overload; without it this function would call itself
    // forever. Casting const away is well defined because the caller's list is not const.
    return const_cast<mesh_recipe_operator*>(find_operator(std::as_const(operators), path));
}

void ensure_operator_defaults(mesh_recipe_operator& op, const operator_list& recipe) {
    parameter_list& p = op.params;
    const std::string& t = op.type;
    // These two tests stand outside the chain below, so edit_translate gets x, y and z here and
    // then component, target_ids and pivot there. Making them part of the chain would lose one of
    // the two sets.
    if (t == "translate" || t == "rotate" || t == "edit_translate" || t == "edit_rotate") add_floats(p, {"x", "y", "z"}, 0.0f);
    if (t == "scale" || t == "edit_scale") add_floats(p, {"x", "y", "z"}, 1.0f);
    if (t == "edit_translate" || t == "edit_rotate" || t == "edit_scale") {
        add_if_absent(p, "component", std::string("vertex"));
        add_if_absent(p, "target_ids", std::string());
        add_if_absent(p, "pivot", std::string("median"));
    } else if (t == "bend" || t == "twirl") {
        add_floats(p, {"center_x", "center_y", "center_z", "direction_x", "direction_z", "strength"}, 0.0f);
        // Together with the zeros above, the default direction is (0, 1, 0) and not a zero vector.
        add_if_absent(p, "direction_y", 1.0f);
    } else if (t == "slice") {
        add_floats(p, {"x", "y", "z", "rx", "ry", "rz"}, 0.0f);
        add_if_absent(p, "keep_side", std::string("positive"));
        add_if_absent(p, "normal_direction", std::string("preserve"));
    } else if (t == "material_selector") {
        for (std::string_view name : {"color_r", "color_g", "color_b"}) add_if_absent(p, name, std::int32_t{255});
        add_if_absent(p, "triangles", std::string());
        add_if_absent(p, "uv_mapping", std::string("cubic"));
        add_if_absent(p, "uv_axis", std::string("y"));
        add_floats(p, {"texture_size_x", "texture_size_y", "texture_size_z"}, 1.0f);
        add_floats(p, {"texture_shift_x", "texture_shift_y", "texture_shift_z"}, 0.0f);
    } else if (t == "edit_weld") {
        add_if_absent(p, "target_mode", std::string("average"));
    } else if (t == "edit_create_face") {
        add_if_absent(p, "material_slot", std::int32_t{0});
        add_if_absent(p, "flip_winding", std::int32_t{0});
    } else if (t == "edit_smooth") {
        add_if_absent(p, "depth", 0.5f);
    } else if (t == "edit_bevel") {
        add_if_absent(p, "width", 0.05f);
    } else if (t == "lod") {
        add_if_absent(p, "level", std::int32_t{1});
        add_if_absent(p, "scope", std::string("whole"));
    } else if (is_boolean_operator(t)) {
        // The sole use of recipe. The migration runs before the default below, so it sees the
        // operator without a filled-in "cube" when no primitive was stored.
        migrate_legacy_operand_transforms(op, recipe);
        add_if_absent(op.params, "primitive", std::string("cube"));
    }
}

recipe_selection append_operator(operator_list& operators, std::string_view type,
                                 const std::vector<std::uint64_t>& selected_faces) {
    mesh_recipe_operator op;
    // Unique over the whole tree, not only the top level: validation rejects a repeat anywhere.
    op.id = next_operator_id_in_tree(operators, "op");
    op.type = std::string(type);
    ensure_operator_defaults(op, operators);
    // Replaces the "whole" scope that the defaults just set. The std::set sorts the faces and
    // drops repeats, so 7, 3, 7 becomes 3 and 7.
    if (type == "lod" && !selected_faces.empty()) {
        set_parameter_string(op.params, "scope", "selection");
        set_parameter_string(op.params, "target_ids",
                             format_id_list(std::set<std::uint64_t>(selected_faces.begin(), selected_faces.end())));
    }
    operators.push_back(std::move(op));
    const std::size_t index = operators.size() - 1;
    recipe_selection selection;
    // A boolean is selected at its source node: appended after three operators, it gives
    // "mesh/operators/3/source". The path still names the operator itself.
    selection.path = {index};
    selection.node = is_boolean_operator(type) ? fmt::format("mesh/operators/{}/source", index)
                                               : operator_node_id(selection.path);
    return selection;
}

bool append_operand_operator(operator_list& operators, const std::vector<std::size_t>& parent_path,
                             std::string_view type, std::string_view component,
                             const std::vector<std::uint64_t>& targets, recipe_selection& selection) {
    mesh_recipe_operator* parent = find_operator(operators, parent_path);
    if (!parent || type.empty()) return false;
    // The rules a saved project is validated by: these would keep it from saving and loading.
    if (type == "mesh_edit" || type == "material_selector") return false;
    if (type.substr(0, 5) == "edit_" && parent->type != "mesh_edit") return false;
    // The new operator's path is one longer than its parent's, so the limit is the longest path
    // allowed: below {1, 0} it would have length 3 and needs a limit of at least 3.
    if (parent_path.size() >= static_cast<std::size_t>(k_max_operator_depth)) return false;
    mesh_recipe_operator op;
    op.id = next_operator_id_in_tree(operators, "operand_op");
    op.type = std::string(type);
    ensure_operator_defaults(op, operators);
    // Comes after the defaults so that the caller's component and targets replace "vertex" and the
    // unset target list, whatever type the child has.
    if (parent->type == "mesh_edit") {
        set_parameter_string(op.params, "component", std::string(component));
        set_parameter_string(op.params, "target_ids", join_id_list(targets));
    }
    // Growing the parent's operand list does not move the parent, so the pointer found at the
    // start still holds here.
    parent->operand_operators.push_back(std::move(op));
    // The selection changes on success alone. parent_path may be selection.path itself, as it is
    // not read again after this line.
    selection.path = parent_path;
    selection.path.push_back(parent->operand_operators.size() - 1);
    selection.node = operator_node_id(selection.path);
    if (is_boolean_operator(type)) selection.node += "/source";
    return true;
}

std::vector<std::size_t> operator_path_of(const operator_list& operators, std::string_view id) {
    // Without this, an empty id would match the first operator that has no id. An empty result
    // means not found.
    if (id.empty()) return {};
    // Depth first with an explicit stack of (list, next index) so a deep tree needs no deep recursion.
    std::vector<std::pair<const operator_list*, std::size_t>> stack{{&operators, 0}};
    std::vector<std::size_t> path;
    while (!stack.empty()) {
        // At this point path has one entry fewer than the stack, the root list having none. If
        // operator 0 holds A and B, a search for B goes {0}, {0, 0}, back to {0}, then {0, 1}.
        auto& [list, next] = stack.back();
        if (next >= list->size()) {
            stack.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const mesh_recipe_operator& op = (*list)[next];
        path.push_back(next);
        // Must come before the push_back below, which can reallocate the stack and leave list and
        // next dangling; op refers into the tree and is unaffected.
        ++next;
        if (op.id == id) return path;
        stack.push_back({&op.operand_operators, 0});
    }
    return {};
}

// Keeps the caller's order and repeats: 7, 3, 7 gives "7,3,7", unlike the lists that pass through
// a std::set.
std::string join_id_list(const std::vector<std::uint64_t>& ids) {
    std::string out;
    for (std::uint64_t id : ids) {
        if (!out.empty()) out += ',';
        out += std::to_string(id);
    }
    return out;
}

bool remove_selected_operator(operator_list& operators, recipe_selection& selection) {
    operator_list* list = holding_list(operators, selection.path);
    // holding_list returns null for an empty path, so back() is reached with at least one index
    // present.
    if (!list || selection.path.back() >= list->size()) return false;
    const std::size_t last = selection.path.back();
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(last));
    // Leaves the parent's path, which names the list node to select when no sibling remains.
    selection.path.pop_back();
    if (list->empty()) {
        selection.node = selection.path.empty() ? std::string(k_operators_node_id) : operand_list_node_id(selection.path);
    } else {
        // Selects the operator that slid into the gap, or the new last one. With three operators,
        // removing index 1 keeps 1 selected, and removing index 2 selects 1.
        selection.path.push_back(std::min(last, list->size() - 1));
        selection.node = operator_node_id(selection.path);
    }
    return true;
}

bool move_selected_operator(operator_list& operators, recipe_selection& selection, int step) {
    operator_list* list = holding_list(operators, selection.path);
    if (!list || (step != -1 && step != 1)) return false;
    const std::size_t index = selection.path.back();
    if (index >= list->size()) return false;
    // Moves stop at either end of the list and do not wrap, and an operator stays within its own
    // list.
    if (step < 0 ? index == 0 : index + 1 >= list->size()) return false;
    const std::size_t neighbour = step < 0 ? index - 1 : index + 1;
    // The whole operator moves with its operands, and the selection follows it: index 2 with step
    // -1 becomes index 1.
    std::swap((*list)[index], (*list)[neighbour]);
    selection.path.back() = neighbour;
    selection.node = operator_node_id(selection.path);
    return true;
}

bool toggle_operator_enabled(operator_list& operators, const std::vector<std::size_t>& path) {
    mesh_recipe_operator* op = find_operator(operators, path);
    if (!op) return false;
    op->enabled = !op->enabled;
    return true;
}

bool change_operator_type(operator_list& operators, const std::vector<std::size_t>& path, int index) {
    mesh_recipe_operator* op = index < 0 ? nullptr : find_operator(operators, path);
    if (!op) return false;
    // The index has two meanings. On a boolean it picks among the three boolean types, with 2 and
    // above meaning intersect, and keeps parameters and operands. On other operators it is a
    // position in operator_types and resets both.
    if (is_boolean_operator(op->type)) {
        op->type = index == 0 ? "boolean_union" : index == 1 ? "boolean_subtract" : "boolean_intersect";
        return true;
    }
    if (static_cast<std::size_t>(index) >= operator_types.size()) return false;
    const std::string_view type = operator_types[static_cast<std::size_t>(index)].id;
    // A mesh edit below another operator is a validation error that keeps the project from saving.
    if (path.size() > 1 && type == "mesh_edit") return false;
    op->type = std::string(type);
    // Cleared before the defaults are added, because those fill gaps only: a translate turned into
    // a scale would otherwise keep x, y and z at 0 instead of 1. The id and the enabled flag stay.
    op->params.clear();
    op->operand_operators.clear();
    ensure_operator_defaults(*op, operators);
    return true;
}

bool set_slice_keep_side(operator_list& operators, const std::vector<std::size_t>& path, int index) {
    mesh_recipe_operator* op = slice_at(operators, path);
    if (!op) return false;
    // Index 1 means negative; any other index, -1 included, means positive.
    set_parameter_string(op->params, "keep_side", index == 1 ? "negative" : "positive");
    return true;
}

bool set_slice_normal_direction(operator_list& operators, const std::vector<std::size_t>& path, int index) {
    mesh_recipe_operator* op = slice_at(operators, path);
    if (!op) return false;
    set_parameter_string(op->params, "normal_direction", index == 1 ? "inverted" : "preserve");
    return true;
}

mesh_recipe_operator* material_selector_at(operator_list& operators, const std::vector<std::size_t>& path) {
    // Finds selectors in the top-level list alone, matching append_operand_operator, which refuses
    // to place one below another operator.
    if (path.size() != 1) return nullptr;
    mesh_recipe_operator* op = find_operator(operators, path);
    return op && op->type == "material_selector" ? op : nullptr;
}

void edit_material_faces(mesh_recipe_operator& selector, const std::vector<std::uint64_t>& faces, bool add) {
    const parameter* stored = find_parameter(selector.params, "triangles");
    // A missing parameter, or one that holds a number, counts as no faces selected.
    const std::string* text = stored ? std::get_if<std::string>(&stored->value) : nullptr;
    std::set<std::uint64_t> ids = assets::parse_id_set(text ? *text : std::string());
    // Adding a present face or removing an absent one changes nothing. With 3 and 5 stored, adding
    // 5 and 9 gives 3, 5, 9, and removing 5 from that leaves 3 and 9.
    for (std::uint64_t face : faces) {
        if (add)
            ids.insert(face);
        else
            ids.erase(face);
    }
    set_parameter_string(selector.params, "triangles", format_id_list(ids));
}

}  // namespace velmar::gamedev::engine::gui
