#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/meshes/component_ids.h"
#include "engine/meshes/edit_context.h"
#include "engine/project/object_asset.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

// "edit_translate", "edit_rotate" or "edit_scale" on the selected vertices.
void apply_transform_action(renderer::mesh& mesh, const std::vector<std::uint64_t>& selected,
                            const mesh_recipe_operator& action);

// The mean of the listed positions; (0, 0, 0) for none.
std::array<float, 3> vertex_centroid(const renderer::mesh& mesh, const std::vector<std::uint64_t>& indices);

// The element actions as the mesh edit run calls them. Each returns false only
// where the run must skip its finishing report (split and weld with targets
// that did not all resolve).
void run_move_action(edit_context& ctx, const mesh_recipe_operator& action, const id_list& targets,
                     const std::string& component, id_list& unresolved);
void run_flip_action(edit_context& ctx, const id_list& targets, id_list& unresolved);
void run_delete_action(edit_context& ctx, const id_list& targets, id_list& unresolved);
void run_copy_action(edit_context& ctx, const std::string& type, const id_list& targets, id_list& unresolved);
void run_create_face_action(edit_context& ctx, const mesh_recipe_operator& action, const id_list& targets,
                            id_list& unresolved);
bool run_split_vertex_action(edit_context& ctx, const id_list& targets, id_list& unresolved);
bool run_weld_action(edit_context& ctx, const mesh_recipe_operator& action, const id_list& targets,
                     id_list& unresolved);

}  // namespace velmar::gamedev::engine::assets
