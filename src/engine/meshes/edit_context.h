#pragma once

#include <string>

#include "engine/meshes/component_ids.h"
#include "engine/meshes/mesh_edit.h"
#include "engine/project/editable_mesh.h"
#include "renderer/geometry/mesh.h"

namespace velmar::gamedev::engine::assets {

// What one action of a mesh edit run works on. The id lists have one entry
// per vertex, face and corner (the run refreshes them before the actions).
struct edit_context {
    renderer::mesh& mesh;
    editable_mesh_topology& topology;
    mesh_edit_result& result;
    component_id_source& ids;

    // False, with a diagnostic naming the action, when the mesh would pass the limits.
    bool fits(const std::string& action, std::size_t added_vertices, std::size_t added_faces);
};

}  // namespace velmar::gamedev::engine::assets
