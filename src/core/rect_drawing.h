#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

// Fills the rectangle with inclusive corners given in any order, clipped.
// Alpha 0 does nothing, 255 writes (r, g, b, 255), others blend (integer rule).
void fill_rect(pixel_data* p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a);

// Places src with its top-left pixel at (x, y) in dst, clipped: source alpha
// 0 is skipped, 255 copies, others blend (integer rule).
void blit_alpha(const pixel_data* src, pixel_data* dst, int x, int y);

}  // namespace velmar::gamedev::core
