#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/pixel_data.h"
#include "renderer/bump_height_cache.h"

namespace velmar::gamedev::renderer {

// Environment, bump and caustics material of an object, copied into every
// triangle command of it.
struct material_state {
    std::int32_t shader_kind = 0;  // 0 none, 2 environment reflection, 3 bump
    std::shared_ptr<const core::pixel_data> env_texture;  // kind 2: environment; kind 3: bump source
    std::uint64_t env_texture_revision = 0;
    std::shared_ptr<const bump_height_cache> bump_heights;
    float mix = 1.0f;
    float bump_strength = 1.0f;
    bool caustics_enabled = false;
    std::shared_ptr<const core::pixel_data> caustics_texture;
    std::uint64_t caustics_texture_revision = 0;
    float caustics_mix = 1.0f;
    float caustics_intensity = 1.0f;
    float caustics_scale = 1.0f;
    float caustics_phase = 0.0f;
    std::int32_t caustics_projection = 0;  // 0 uv, 1 world_xz, 2 world_xy

    // Caustics are on and an image is there to draw them from.
    bool has_caustics() const { return caustics_enabled && caustics_texture != nullptr; }
    // A shader kind or caustics: the object's triangles go through material shading.
    bool applies() const { return shader_kind != 0 || has_caustics(); }
};

// Renderer code also names the image check renderer::has_pixels.
using core::has_pixels;

}  // namespace velmar::gamedev::renderer
