#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

// Bresenham line, both ends included, pixels set without blending.
void draw_line(pixel_data* p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a);
// The same walk, each pixel blended (integer rule) at alpha 210.
void draw_line_translucent(pixel_data* p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
                           std::uint8_t b);
// Anti-aliased line (Wu) with full-strength end points, coverage blending.
void draw_line_antialiased(pixel_data* p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
                           std::uint8_t b, std::uint8_t a);

}  // namespace velmar::gamedev::core
