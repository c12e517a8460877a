#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/project/editable_mesh.h"
#include "engine/project/object_asset.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

struct mesh_edit_result {
    bool changed = false;
    std::vector<std::uint64_t> unresolved_ids;  // sorted, without duplicates
    std::vector<std::string> diagnostics;       // in the order they arose
};

using operator_progress = std::function<void(float, const std::string&)>;

// Replays the "mesh_edit" operator's actions on the mesh by stable ids: id
// refresh, actions, one unresolved-targets message, normals, refresh, validation.
mesh_edit_result apply_mesh_edit(renderer::mesh& mesh, editable_mesh_topology& topology,
                                 const mesh_recipe_operator& op, operator_progress progress);

}  // namespace velmar::gamedev::engine::assets
