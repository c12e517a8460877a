#pragma once
// The parameters an object asset hands to template resolution.

#include <string>
#include <string_view>

#include "engine/project/object_asset.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

class TemplateRegistry;

// "cube", "torus", "cylinder", "cone", "sphere" -> "mesh.primitive.<name>"; anything else -> "".
std::string primitive_template_id(std::string_view primitive);

// A recipe asset: its primitive's "template_id", the recipe source parameters, then its own
// parameters not named yet (its own "template_id" skipped). Any other asset: its own parameters.
parameter_list collect_template_parameters(const object_asset& asset);

// What a primitive's builder reads: the stored parameters over the defaults of the primitive's template.
// With nothing stored, the values it builds a row with that a mesh leaves out. Throws std::runtime_error
// (as TemplateRegistry::resolve_mesh_parameters) when the registry has no template for the primitive.
parameter_list resolve_primitive_parameters(const TemplateRegistry& registry, std::string_view primitive,
                                            const parameter_list& stored);

}  // namespace velmar::gamedev::engine::assets
