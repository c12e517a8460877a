#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

// Row bodies of the final post chain: each handles rows [first_row, end_row)
// and writes only those rows of its destination. Images must hold pixels and
// share the frame's size.

// Pixels whose integer channel average is above threshold copy to
// destination with alpha 255, the rest become (0, 0, 0, 0).
void bloom_threshold_rows(const pixel_data& source, pixel_data& destination, std::uint8_t threshold,
                          int first_row, int end_row);

// 5x5 Gaussian of every channel; neighbours outside the image are skipped
// without renormalising, so edges darken slightly.
void gaussian_blur_rows(const pixel_data& source, pixel_data& destination, int first_row, int end_row);

// frame colour += blurred * strength (capped at 255); alpha = max(frame, blurred * strength).
void bloom_add_rows(pixel_data& frame, const pixel_data& blurred, float strength, int first_row, int end_row);

// Each colour channel v becomes channel_byte(keep * v + add[c]) (add holds three values); alpha 255.
void fade_rows(pixel_data& frame, float keep, const float* add, int first_row, int end_row);

// Average of `samples` edge-clamped bilinear taps along the line from each
// pixel towards the image centre, shortened by up to `strength`.
void zoom_blur_rows(const pixel_data& source, pixel_data& destination, float strength, int samples,
                    int first_row, int end_row);

}  // namespace velmar::gamedev::core
