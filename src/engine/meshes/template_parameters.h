#pragma once
// The parameters an object asset hands to template resolution.

#include <string>
#include <string_view>

#include "engine/project/object_asset.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

// "cube", "torus", "cylinder", "cone", "sphere" -> "mesh.primitive.<name>"; anything else -> "".
std::string primitive_template_id(std::string_view primitive);

// A recipe asset: its primitive's "template_id", the recipe source parameters, then its own
// parameters not named yet (its own "template_id" skipped). Any other asset: its own parameters.
parameter_list collect_template_parameters(const object_asset& asset);

}  // namespace velmar::gamedev::engine::assets
