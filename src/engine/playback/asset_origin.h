#pragma once

#include <string>

#include "engine/project/parameter.h"

namespace velmar::gamedev::engine {

// What a built texture was made from, handed to the owner of the runtime.
struct TextureOrigin {
    parameter_list params;  // a copy of the texture record's parameters
};

// What a built mesh was made from.
struct MeshOrigin {
    parameter_list params;  // a copy of the object asset's parameters
    std::string shader_id;
};

}  // namespace velmar::gamedev::engine
