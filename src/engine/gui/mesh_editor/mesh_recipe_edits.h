#pragma once
// The modeler's edits of a recipe's operator lists, apart from the window so that each rule can be
// checked on a plain operator list. Every edit returns true when it changed the recipe; the window
// then refreshes its panels and rebuilds the preview. A false return means nothing was touched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine::gui {

// The selected recipe node: its index path (empty: no operator) and its tree id.
struct recipe_selection {
    std::vector<std::size_t> path;
    std::string node{k_source_node_id};
};

// The numbers that directly follow each "/operators/" of a node id, outermost first; reading stops
// at the first "/operators/" without digits after it, or at a number too large for an index.
std::vector<std::size_t> parse_node_path(std::string_view id);

// The operator the path leads to: the first index into the top-level list, each further one into
// the operands of the operator reached so far. Null for an empty path or an index out of range.
mesh_recipe_operator* find_operator(std::vector<mesh_recipe_operator>& operators, const std::vector<std::size_t>& path);
const mesh_recipe_operator* find_operator(const std::vector<mesh_recipe_operator>& operators,
                                          const std::vector<std::size_t>& path);

// Adds the default parameters of the operator's type that it lacks; the ones it has keep their
// value and kind. A boolean's older operand placement becomes operand operators first, with ids
// unique in `recipe` (the object's operator list, which may hold the operator).
void ensure_operator_defaults(mesh_recipe_operator& op, const std::vector<mesh_recipe_operator>& recipe = {});

// Appends a new top-level operator of the type with its defaults and an "op_N" id used nowhere in
// the tree. A "lod" with selected faces works on those faces only. Returns the new selection: the
// operator, or a boolean's operand source.
recipe_selection append_operator(std::vector<mesh_recipe_operator>& operators, std::string_view type,
                                 const std::vector<std::uint64_t>& selected_faces = {});

// Appends a new operand operator of the type, with its defaults and an "operand_op_N" id used nowhere in
// the tree, to the operator `parent_path` leads to; under a "mesh_edit" it is an edit action on the
// elements `targets` of the kind named `component`. False, with nothing changed, when the parent is gone
// or the recipe would not validate with it: a "mesh_edit" or "material_selector" below another
// operator, an edit action outside a "mesh_edit", or operands nested deeper than a project holds.
// Otherwise `selection` becomes the new operator, or a new boolean's operand source.
bool append_operand_operator(std::vector<mesh_recipe_operator>& operators, const std::vector<std::size_t>& parent_path,
                             std::string_view type, std::string_view component,
                             const std::vector<std::uint64_t>& targets, recipe_selection& selection);

// The index path of the operator with the id anywhere in the tree (the first in depth-first order);
// empty when none has it or the id is empty.
std::vector<std::size_t> operator_path_of(const std::vector<mesh_recipe_operator>& operators, std::string_view id);

// Ids in decimal joined by "," in the order given; "" for none.
std::string join_id_list(const std::vector<std::uint64_t>& ids);

// Removes the selected operator; its neighbour (the new last one when it was last) or, in an
// emptied list, the list's node becomes the selection.
bool remove_selected_operator(std::vector<mesh_recipe_operator>& operators, recipe_selection& selection);
// Swaps the selected operator with the one before (step -1) or after (step +1); the selection follows.
bool move_selected_operator(std::vector<mesh_recipe_operator>& operators, recipe_selection& selection, int step);
// Flips the operator's enabled flag.
bool toggle_operator_enabled(std::vector<mesh_recipe_operator>& operators, const std::vector<std::size_t>& path);

// Entry `index` of the operator panel's type list. A boolean only switches among the three boolean
// modes and keeps its parameters and operands; any other operator takes operator_types[index] with
// that type's defaults alone. An operand never becomes a "mesh_edit": the recipe would not validate.
bool change_operator_type(std::vector<mesh_recipe_operator>& operators, const std::vector<std::size_t>& path,
                          int index);

// A "slice" operator's "Keep Side" (entry 1 "negative", else "positive") and "Normals" (entry 1
// "inverted", else "preserve") choices.
bool set_slice_keep_side(std::vector<mesh_recipe_operator>& operators, const std::vector<std::size_t>& path,
                         int index);
bool set_slice_normal_direction(std::vector<mesh_recipe_operator>& operators, const std::vector<std::size_t>& path,
                                int index);

// The top-level "material_selector" the path names, else null.
mesh_recipe_operator* material_selector_at(std::vector<mesh_recipe_operator>& operators,
                                           const std::vector<std::size_t>& path);
// Adds the faces to (or removes them from) the selector's "triangles" list, kept ascending.
void edit_material_faces(mesh_recipe_operator& selector, const std::vector<std::uint64_t>& faces, bool add);

}  // namespace velmar::gamedev::engine::gui
