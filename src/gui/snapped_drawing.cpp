/*
 * Turns float GUI coordinates into whole pixels before core::fill_rect draws them, each conversion
 * passing through limited first.
 */
#include "gui/snapped_drawing.h"

#include <algorithm>
#include <cmath>

#include "core/rect_drawing.h"

namespace velmar::gamedev::gui {

namespace {
// Beyond any image side, yet far inside int.
constexpr float coordinate_limit = 1.0e8f;

// NaN is tested first because std::clamp would hand it back unchanged, and converting NaN to int
// is undefined.
float limited(float v) {
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -coordinate_limit, coordinate_limit);
}
}  // namespace

int pixel_floor(float v) { return static_cast<int>(std::floor(limited(v))); }
int pixel_ceil(float v) { return static_cast<int>(std::ceil(limited(v))); }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int pixel_round(float v) { return static_cast<int>(std::lround(limited(v))); }
int pixel_trunc(float v) { return static_cast<int>(limited(v)); }

void fill_rect_snapped(core::pixel_data* target, float x0, float y0, float x1, float y1, std::uint8_t r,
                       std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (!target) return;
    core::fill_rect(target, pixel_floor(x0), pixel_floor(y0), pixel_ceil(x1), pixel_ceil(y1), r, g, b, a);
}

void draw_frame(core::pixel_data* target, float x0, float y0, float x1, float y1, std::uint8_t r, std::uint8_t g,
                std::uint8_t b, std::uint8_t a) {
    // With y0 = 2 the strip covers rows 2 and 3, as both corners count; with y0 = 2.5 it covers 2
    // to 4.
    fill_rect_snapped(target, x0, y0, x1, y0 + 1, r, g, b, a);
    fill_rect_snapped(target, x0, y1 - 1, x1, y1, r, g, b, a);
    fill_rect_snapped(target, x0, y0, x0 + 1, y1, r, g, b, a);
    fill_rect_snapped(target, x1 - 1, y0, x1, y1, r, g, b, a);
}

}  // namespace velmar::gamedev::gui
