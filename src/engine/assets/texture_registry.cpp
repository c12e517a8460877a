/*
 * Maps generator ids to the functions that build their textures, in one table filled on the first
 * call and constant afterwards.
 */
#include "engine/assets/texture_registry.h"

namespace velmar::gamedev::engine::assets {

const std::unordered_map<std::string, texture_generator>& texture_registry() {
    // Initialisation of a local static is thread-safe, so several build threads may make the first
    // call at once, and later lookups in the const map need no lock.
    static const std::unordered_map<std::string, texture_generator> registry = [] {
        std::unordered_map<std::string, texture_generator> map;
        // emplace keeps the existing entry when an id is repeated, so a second line with the same
        // id would have no effect.
        map.emplace("texture.checkerboard", build_checkerboard_texture);
        map.emplace("texture.marble_tileable", build_marble_texture);
        map.emplace("texture.wood_grain", build_wood_grain_texture);
        map.emplace("texture.hex_grid", build_hex_grid_texture);
        map.emplace("texture.plasma", build_plasma_texture);
        map.emplace("texture.sandstone", build_sandstone_texture);
        map.emplace("texture.granite", build_granite_texture);
        map.emplace("texture.phong_lut", build_phong_lut_texture);
        map.emplace("texture.caustics", build_caustics_texture);
        map.emplace("texture.sky", build_sky_texture);
        map.emplace("texture.starfield", build_starfield_texture);
        map.emplace("texture.nebula", build_nebula_texture);
        map.emplace("texture.cloud_layer", build_cloud_layer_texture);
        return map;
    }();
    return registry;
}

}  // namespace velmar::gamedev::engine::assets
