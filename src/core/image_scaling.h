#pragma once

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

// Whole-image copies and blends, resampled nearest-neighbour to dst's size.
// A null image or null pixels makes each call do nothing.

// Byte copy when sizes match, otherwise nearest-neighbour resampling.
void blit_scaled(const pixel_data* src, pixel_data* dst);
// Blends the resampled src over dst at opacity (limited to 1; <= 0 does nothing).
void blend_scaled(const pixel_data* src, pixel_data* dst, float opacity);
// dst = cross-fade of a and b (t limited to 0..1), each composited over black.
void crossfade_scaled(const pixel_data* a, const pixel_data* b, pixel_data* dst, float t);
// The same for dst's rows [first_row, end_row) alone: row bands that callers spread over threads.
void blit_scaled_rows(const pixel_data* src, pixel_data* dst, int first_row, int end_row);
void blend_scaled_rows(const pixel_data* src, pixel_data* dst, float opacity, int first_row, int end_row);
void crossfade_scaled_rows(const pixel_data* a, const pixel_data* b, pixel_data* dst, float t, int first_row,
                           int end_row);

struct float_rgba {
    float r;
    float g;
    float b;
    float a;
};
// Bilinear sample with coordinates clamped to the image; channels 0..255,
// unrounded. The image must be valid.
float_rgba sample_bilinear_clamped(const pixel_data& src, float x, float y);

}  // namespace velmar::gamedev::core
