#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/assets/texture_factory.h"

namespace velmar::gamedev::engine::assets {

// A registry entry: reads its parameters from the context and stores the texture; true when stored.
using texture_generator = std::function<bool(const TextureBuildContext&)>;

// Generator id -> entry; built once on first use, never changed.
const std::unordered_map<std::string, texture_generator>& texture_registry();

// The name a generated texture is stored under: the id of the texture being built.
const std::string& texture_id_of(const TextureBuildContext& context);

bool build_checkerboard_texture(const TextureBuildContext& context);
bool build_marble_texture(const TextureBuildContext& context);
bool build_wood_grain_texture(const TextureBuildContext& context);
bool build_hex_grid_texture(const TextureBuildContext& context);
bool build_plasma_texture(const TextureBuildContext& context);
bool build_sandstone_texture(const TextureBuildContext& context);
bool build_granite_texture(const TextureBuildContext& context);
bool build_phong_lut_texture(const TextureBuildContext& context);
bool build_caustics_texture(const TextureBuildContext& context);
bool build_sky_texture(const TextureBuildContext& context);
bool build_starfield_texture(const TextureBuildContext& context);
bool build_nebula_texture(const TextureBuildContext& context);
bool build_cloud_layer_texture(const TextureBuildContext& context);

}  // namespace velmar::gamedev::engine::assets
