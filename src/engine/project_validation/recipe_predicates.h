#pragma once

#include <cstdint>
#include <string_view>

// Names the object asset and material checks accept. Exact and case-sensitive.
namespace velmar::gamedev::engine::project_validation {

// The 36 recipe operator types the mesh evaluator runs.
bool is_known_mesh_operator_type(std::string_view type);
// Any "edit_..." type is a mesh edit action, known or not.
bool is_mesh_edit_operator_type(std::string_view type);
// Items of a comma-separated list, empty items included; 0 for "".
std::uint64_t count_list_items(std::string_view list);
// "", "default", "env_mapped_reflection", "bump".
bool is_known_shader_id(std::string_view shader_id);
// "uv", "world_xz", "world_xy".
bool is_known_caustics_projection(std::string_view projection);

}  // namespace velmar::gamedev::engine::project_validation
