// Pieces of the benchmark projects that build many textures and meshes.
#pragma once

#include <string>
#include <utility>

#include "engine/project/project.h"

namespace load_bench {

// Five generators of different cost; asset i uses texture_templates[i % 5].
inline const char* const texture_templates[5] = {"texture.procedural.checkerboard", "texture.procedural.plasma",
                                                 "texture.procedural.marble_tileable", "texture.procedural.hex_grid",
                                                 "texture.procedural.wood_grain"};

inline velmar::gamedev::engine::mesh_recipe_operator op(const char* type,
                                                        velmar::gamedev::engine::parameter_list params) {
    velmar::gamedev::engine::mesh_recipe_operator o;
    o.id = type;
    o.type = type;
    o.params = std::move(params);
    return o;
}

}  // namespace load_bench
