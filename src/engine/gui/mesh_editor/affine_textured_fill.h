#pragma once

#include <cstdint>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "core/vec3.h"
#include "core/viewport_rect.h"

namespace velmar::gamedev::engine::gui {

// A corner of a textured triangle in an orthographic view: screen x, y and depth, lit colour and uv.
struct textured_corner {
    core::vec3 p;
    std::uint8_t rgb[3];
    float u, v;
};

// Textured, Gouraud-coloured triangle of an orthographic view: colour, uv and depth vary linearly over
// the screen (no perspective divide, so negative depths work); depth-tested against `depth` (the
// surface's size) and written, pixels opaque, cut to `clip`. The colour is the vertex colour times the
// wrapping bilinear texture sample, as the perspective fill makes it.
void fill_affine_textured_triangle(core::pixel_data* surface, core::float_data& depth, const textured_corner& a,
                                   const textured_corner& b, const textured_corner& c, const core::pixel_data* texture,
                                   const core::viewport_rect& clip);

}  // namespace velmar::gamedev::engine::gui
