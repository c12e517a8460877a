#pragma once
// One routine runs every kind of mesh recipe operator on the working mesh.

#include <cstdint>
#include <set>
#include <string>

#include "core/vec3.h"
#include "engine/assets/mesh_registry.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/meshes/mesh_edit.h"
#include "engine/project/editable_mesh.h"
#include "engine/project/object_asset.h"
#include "renderer/geometry/csg_records.h"
#include "renderer/geometry/mesh.h"
#include "renderer/geometry/primitive_builder.h"

namespace velmar::gamedev::engine::assets {

// Degrees to radians, in single precision as recipes have always used it.
inline constexpr float k_recipe_degrees = 0.017453292f;

// Runs one operator in place. A disabled operator leaves the mesh untouched; an
// unknown type only recomputes the bounds. An operator that changes the vertex
// or triangle count empties the topology's id lists (mesh_edit and lod keep
// their own). Errors of operands, CSG, Mesh Edit and LOD are thrown.
void apply_recipe_operator(renderer::mesh& mesh, const mesh_recipe_operator& op, const TemplateRegistry& registry,
                           renderer::primitive_builder& builder, resource_manager& resources,
                           object_asset_auxiliary_block* report, const renderer::csg::tuning_parameters* tuning,
                           editable_mesh_topology* topology, operator_progress progress);

// `depth` is the operator's nesting level (1 for a recipe's own operators);
// deeper than k_max_operator_depth throws.
void apply_recipe_operator_at_depth(renderer::mesh& mesh, const mesh_recipe_operator& op,
                                    const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                    resource_manager& resources, object_asset_auxiliary_block* report,
                                    const renderer::csg::tuning_parameters* tuning, editable_mesh_topology* topology,
                                    const operator_progress& progress, int depth);

// Scale, then rotate about X, Y, Z (radians), then translate; normals rotate and are
// renormalised. Base positions and normals stay; bounds are recomputed.
void transform_mesh(renderer::mesh& mesh, const core::vec3& translation, const core::vec3& rotation,
                    const core::vec3& scale);

// Comma-separated unsigned numbers read as strtoull reads them; pieces without a
// number or out of range are skipped.
std::set<std::uint64_t> parse_id_set(const std::string& text);

// Appends the boolean or slice's lists and adds its seven counters; warnings are dropped.
void append_csg_report(object_asset_auxiliary_block& report, const renderer::csg::diagnostics& result);

}  // namespace velmar::gamedev::engine::assets
