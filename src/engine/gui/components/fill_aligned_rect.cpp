/*
 * Fills a rectangle given in floats by rounding it outwards to whole pixels, so a partly covered
 * pixel is filled fully: 2.3 to 4.1 becomes 2 to 5.
 */
#include "engine/gui/components/fill_aligned_rect.h"

#include <algorithm>
#include <cmath>

#include "core/rect_drawing.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Far outside any image, yet an int: clipping gives the same pixels.
constexpr float coordinate_limit = 1073741824.0f;

int to_int(float v) { return static_cast<int>(std::clamp(v, -coordinate_limit, coordinate_limit)); }

}  // namespace

void fill_aligned_rect(core::pixel_data* target, float x0, float y0, float x1, float y1, std::uint8_t r,
                       std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (!target || !target->pixels) return;
    // Infinities are clamped later, but NaN would pass through clamp into an undefined conversion.
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
    core::fill_rect(target, to_int(std::floor(x0)), to_int(std::floor(y0)), to_int(std::ceil(x1)),
                    to_int(std::ceil(y1)), r, g, b, a);
}

}  // namespace velmar::gamedev::engine::gui
