#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::gui {

// Every GUI rectangle: left and top rounded down, right and bottom rounded up, both corners inclusive.
// Non-finite or far-off coordinates are clamped before the int conversion.
void fill_rect_snapped(core::pixel_data* target, float x0, float y0, float x1, float y1, std::uint8_t r,
                       std::uint8_t g, std::uint8_t b, std::uint8_t a);

// A rectangle colour as the widgets' tables give it.
struct rgba {
    std::uint8_t r, g, b, a;
};
inline void fill_rect_snapped(core::pixel_data* target, float x0, float y0, float x1, float y1, rgba c) {
    fill_rect_snapped(target, x0, y0, x1, y1, c.r, c.g, c.b, c.a);
}

// Four snapped strips: top, bottom, left, right, each one pixel thick before snapping.
void draw_frame(core::pixel_data* target, float x0, float y0, float x1, float y1, std::uint8_t r, std::uint8_t g,
                std::uint8_t b, std::uint8_t a);

// Rounds to a whole pixel int with NaN as 0 and far values clamped (never undefined).
int pixel_floor(float v);
int pixel_ceil(float v);
int pixel_round(float v);
int pixel_trunc(float v);

}  // namespace velmar::gamedev::gui
