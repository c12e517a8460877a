#pragma once
// The words the modeler's parts share about a mesh recipe: operator types and their
// order, tree labels, node ids and index paths, primitives, parameter setters and the
// text form of an index list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::gui {

// An operator type the editor offers, with the operator panel's caption.
struct mesh_operator_type {
    std::string_view id;
    std::string_view caption;
};

// The editor's operator types, in the order it offers them.
inline constexpr std::array<mesh_operator_type, 13> operator_types{{
    {"translate", "Translate"},
    {"rotate", "Rotate"},
    {"scale", "Scale"},
    {"normalize", "Normalize"},
    {"bend", "Bend"},
    {"twirl", "Twirl"},
    {"slice", "Slice"},
    {"lod", "LOD"},
    {"double_sided", "Double Sided"},
    {"mesh_edit", "Mesh Edit"},
    {"boolean_union", "Merge"},
    {"boolean_subtract", "Subtract"},
    {"boolean_intersect", "Intersect"},
}};

// The sixteen action types a "mesh_edit" operator holds as its operand operators.
inline constexpr std::array<std::string_view, 16> mesh_edit_action_types{
    "edit_translate", "edit_rotate",       "edit_scale",          "edit_subdivide",
    "edit_smooth",    "edit_bevel",        "edit_delete",         "edit_flip",
    "edit_duplicate", "edit_detach",       "edit_create_face",    "edit_weld",
    "edit_split_vertex", "edit_recalculate_normals", "edit_remove_degenerate", "edit_remove_orphans",
};

// The primitive names, in the order of the primitive panel's list.
inline constexpr std::array<std::string_view, 5> primitive_names{"cube", "torus", "cylinder", "cone", "sphere"};

// The recipe tree's label of an operator type; exact comparison, an unknown type is its own label.
std::string operator_display_label(std::string_view type);

// "mesh.primitive.<name>" of the five primitives gives the name; anything else "".
std::string primitive_from_template_id(std::string_view template_id);

// Node ids of the recipe tree.
inline constexpr std::string_view k_source_node_id = "mesh/source";
inline constexpr std::string_view k_operators_node_id = "mesh/operators";

// "mesh/operators" for an empty path, else "mesh/operators/i" then "/source/operators/j" per further index.
std::string operator_node_id(const std::vector<std::size_t>& path);
// operator_node_id(path) + "/source/operators".
std::string operand_list_node_id(const std::vector<std::size_t>& path);

// Ascending decimal numbers joined by single commas; "" for the empty set.
std::string format_id_list(const std::set<std::uint64_t>& ids);

// The first parameter of the name takes the value and its kind, else one is appended.
void set_parameter_int(parameter_list& params, std::string_view name, std::int32_t value);
void set_parameter_float(parameter_list& params, std::string_view name, float value);
void set_parameter_string(parameter_list& params, std::string_view name, std::string value);
// Removes every parameter of the name; the others keep their order.
void remove_parameter(parameter_list& params, std::string_view name);

}  // namespace velmar::gamedev::engine::gui
