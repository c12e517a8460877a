#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine::gui {

// Fills from (floor(x0), floor(y0)) to (ceil(x1), ceil(y1)), corners inclusive and in any order, clipped;
// alpha 255 writes, 0 nothing, others blend. A corner that is not a number fills nothing; far-off corners
// are clamped before they become integers.
void fill_aligned_rect(core::pixel_data* target, float x0, float y0, float x1, float y1, std::uint8_t r,
                       std::uint8_t g, std::uint8_t b, std::uint8_t a);

}  // namespace velmar::gamedev::engine::gui
