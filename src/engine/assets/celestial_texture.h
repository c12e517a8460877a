#pragma once

#include "engine/assets/celestial_shading.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::assets {

// Sky-model parameters of a celestial texture: record defaults overlaid with the texture's values, sanitised.
celestial::params read_celestial_params(const parameter_list& params);

}  // namespace velmar::gamedev::engine::assets
