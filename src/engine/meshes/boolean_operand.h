#pragma once
// The operand mesh of a boolean recipe operator: a primitive with its own
// parameters and operand operators. Old projects placed the operand with nine
// transform parameters on the operator; those become operand operators on a
// copy, every time, so evaluation never rewrites the stored project.

#include <string>
#include <vector>

#include "engine/assets/resource_manager.h"
#include "engine/assets/template_registry.h"
#include "engine/project/object_asset.h"
#include "renderer/geometry/mesh.h"
#include "renderer/geometry/primitive_builder.h"

namespace velmar::gamedev::engine::assets {

// Throws for an unsupported primitive, an unknown template and any failure of
// the generator or the operand operators.
renderer::mesh resolve_boolean_operand(const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                       resource_manager& resources, const mesh_recipe_operator& op);
// `depth` is the boolean operator's own nesting level; its operand operators run one deeper.
renderer::mesh resolve_boolean_operand_at_depth(const TemplateRegistry& registry, renderer::primitive_builder& builder,
                                                resource_manager& resources, const mesh_recipe_operator& op,
                                                int depth);

// A copy whose legacy x/y/z, sx/sy/sz, rx/ry/rz became scale, rotate and translate operand operators.
mesh_recipe_operator migrate_boolean_operand(const mesh_recipe_operator& op);

// Appends "migrated_<type>_<n>" unless (a, b, c) is the type's identity within 0.0001.
void append_migrated_transform(std::vector<mesh_recipe_operator>& operators, const std::string& type, float a, float b,
                               float c);

}  // namespace velmar::gamedev::engine::assets
