/*
 * Answers yes-or-no questions about recipe and material names and counts the items of a
 * comma-separated list. The table lookups share one exact linear search, while the edit test looks
 * at the prefix alone, so a type can count as an edit action without being a known operator.
 */
#include "engine/project_validation/recipe_predicates.h"

#include <algorithm>
#include <array>

namespace velmar::gamedev::engine::project_validation {

namespace {

// The length is spelled out: an extra name without raising it fails to compile, and a name removed
// without lowering it leaves an empty last entry, which would make "" a known type.
constexpr std::array<std::string_view, 36> k_mesh_operator_types = {
    "translate",
    "rotate",
    "scale",
    "normalize",
    "double_sided",
    "twist",
    "taper",
    "bend",
    "twirl",
    "material_selector",
    "inflate",
    "slice",
    "mirror",
    "subdivide",
    "extrude",
    "lod",
    "mesh_edit",
    "edit_translate",
    "edit_rotate",
    "edit_scale",
    "edit_delete",
    "edit_flip",
    "edit_duplicate",
    "edit_detach",
    "edit_create_face",
    "edit_weld",
    "edit_split_vertex",
    "edit_recalculate_normals",
    "edit_remove_degenerate",
    "edit_remove_orphans",
    "edit_subdivide",
    "edit_smooth",
    "edit_bevel",
    "boolean_union",
    "boolean_subtract",
    "boolean_intersect",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool is_known_mesh_operator_type(std::string_view type) { return contains(k_mesh_operator_types, type); }

// substr clamps to the length, so a type shorter than five characters just compares unequal.
// "mesh_edit" does not match.
bool is_mesh_edit_operator_type(std::string_view type) { return type.substr(0, 5) == "edit_"; }

std::uint64_t count_list_items(std::string_view list) {
    if (list.empty()) return 0;
    // One more than the commas: "a,,b" gives 3 and "," gives 2.
    return static_cast<std::uint64_t>(std::count(list.begin(), list.end(), ',')) + 1u;
}

bool is_known_shader_id(std::string_view shader_id) {
    constexpr std::array<std::string_view, 4> k_shaders = {"", "default", "env_mapped_reflection", "bump"};
    return contains(k_shaders, shader_id);
}

bool is_known_caustics_projection(std::string_view projection) {
    constexpr std::array<std::string_view, 3> k_projections = {"uv", "world_xz", "world_xy"};
    return contains(k_projections, projection);
}

}  // namespace velmar::gamedev::engine::project_validation
