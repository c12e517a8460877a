#pragma once

#include "engine/project/object_transform.h"
#include "renderer/material_state.h"

#include <cstdint>
#include <functional>

namespace velmar::gamedev::engine {

// An object track sampled at one time: its transform and base material.
// The callback and material state are the runtime's to fill; sampling
// leaves them empty.
struct object_state {
    std::uint64_t mesh_asset_index = 0;
    object_transform transform;
    std::uint8_t alpha = 255;
    bool unlit = false;
    float glow_strength = 1.0f;
    bool double_sided = false;
    bool per_pixel_shading = false;
    std::function<void()> callback;
    renderer::material_state material;
};

}  // namespace velmar::gamedev::engine
