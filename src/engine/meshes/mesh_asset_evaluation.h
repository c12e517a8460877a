#pragma once
// An object asset's geometry, evaluated from its linked source, its editable
// snapshot or its template's generator, followed by its recipe operators.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/meshes/mesh_edit.h"
#include "engine/project/object_asset.h"
#include "engine/project/project.h"
#include "renderer/geometry/mesh.h"
#include "renderer/geometry/primitive_builder.h"

namespace velmar::gamedev::engine::assets {

// The scratch state of one build (a rebuild, a load or a preview build).
struct mesh_build_cache {
    std::unordered_map<std::string, renderer::mesh> built;  // by asset id
    std::unordered_set<std::string> in_progress;             // the current chain of links
    std::uint64_t evaluations = 0;
    std::uint64_t cache_hits = 0;
};

// Evaluates with a cache of its own when none is given.
renderer::mesh build_object_asset_mesh(const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                       resource_manager& resources, object_asset& asset,
                                       const project_resources* sources, mesh_build_cache* cache,
                                       operator_progress progress);

// Writes the evaluated mesh, the derived topology and the report into the asset
// and returns the mesh. Throws on failure; the evaluated mesh and derived
// topology are then unchanged and the asset is off the cache's chain. A link
// source is evaluated on a copy (the project's list is read only).
renderer::mesh evaluate_object_asset_mesh(const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                          resource_manager& resources, object_asset& asset,
                                          const project_resources* sources, mesh_build_cache& cache,
                                          operator_progress progress);

}  // namespace velmar::gamedev::engine::assets
