#pragma once

#include <cstdint>

#include "core/fragment_input.h"
#include "core/pixel_data.h"
#include "renderer/material_state.h"

namespace velmar::gamedev::renderer {

// Environment reflection, bump relief and caustics of a material on one
// fragment. The four bytes hold the incoming colour and receive the result.
void execute_shader_descriptor(const material_state& material, const core::fragment_input& fragment,
                               std::uint8_t& r, std::uint8_t& g, std::uint8_t& b, std::uint8_t& a);

// Height 0..1 at (u, v), wrapped: from the cache when it is valid, else the
// luminance of the image's bilinear sample.
float sample_bump_height(const bump_height_cache* cache, const core::pixel_data* image, float u, float v);

}  // namespace velmar::gamedev::renderer
