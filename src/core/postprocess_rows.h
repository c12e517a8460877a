#pragma once

#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::core {

// Row bodies of the final post chain: each handles rows [first_row, end_row)
// and writes only those rows of its destination. Images must hold pixels and
// share the frame's size.

// Pixels whose integer channel average is above threshold copy to
// destination with alpha 255, the rest become (0, 0, 0, 0). Returns whether every source pixel
// had alpha 255 (the pass reads them all anyway).
bool bloom_threshold_rows(const pixel_data& source, pixel_data& destination, std::uint8_t threshold,
                          int first_row, int end_row);

// 5x5 Gaussian of every channel; neighbours outside the image are skipped
// without renormalising, so edges darken slightly.
void gaussian_blur_rows(const pixel_data& source, pixel_data& destination, int first_row, int end_row);

// frame colour += blurred * strength (capped at 255); alpha = max(frame, blurred * strength).
void bloom_add_rows(pixel_data& frame, const pixel_data& blurred, float strength, int first_row, int end_row);

// One row of w pixels of the passes above, for callers that keep their rows elsewhere (a band
// running the bloom's passes row by row while the rows are in cache).
bool bloom_threshold_row(const std::uint8_t* source, std::uint8_t* destination, int w, std::uint8_t threshold);
// Rows y to y + rows - 1 of the blur of an image h rows high: `centre` is source row y, the source
// rows lie `stride` bytes apart (those outside the image are never read); `destination` is
// destination row y, its rows `d_stride` bytes apart.
// `saturated` (may be null) holds bloom_saturated_groups of each of the rows, `saturated_stride`
// bytes apart: the blur may write 255 throughout a group whose bit is set (its bloom cannot tell).
void gaussian_blur_rows_at(const std::uint8_t* centre, std::size_t stride, int w, int h, int y, int rows,
                           std::uint8_t* destination, std::size_t d_stride, const std::uint8_t* saturated = nullptr,
                           std::size_t saturated_stride = 0);
// Bit j of `saturated` (bloom_saturated_bytes(w) bytes, low bit first) set where the bloom added
// at `strength` to row y of the frame (`frame_row`, before the add) takes every colour channel of
// the eight pixels from column 2 + 8j to 255 and they are opaque, whatever the blur gives them:
// with m a channel's least value over a pixel's 5x5 neighbourhood of bright rows y - 2 .. y + 2
// (from `top`, `stride` bytes apart) the blur is at least m - 1, and frame + (m - 1) * strength
// already reaches 255. Only whole groups inside columns [2, w - 2) get a bit, and a row whose
// blur cannot use them gets none: false then, nothing written.
bool bloom_saturated_groups(const std::uint8_t* frame_row, const std::uint8_t* top, std::size_t stride, int w,
                            float strength, std::uint8_t* saturated);
std::size_t bloom_saturated_bytes(int w);
// Groups whose bit is set in `saturated` (bloom_saturated_groups of the row; may be null) become
// 255 throughout.
void bloom_add_row(std::uint8_t* frame, const std::uint8_t* blurred, int w, float strength,
                   const std::uint8_t* saturated = nullptr);

// Each colour channel v becomes channel_byte(keep * v + add[c]) (add holds three values); alpha 255.
void fade_rows(pixel_data& frame, float keep, const float* add, int first_row, int end_row);
// fade_rows of source's rows written to destination's (an image of its size; source stays as it
// is): a copy and a fade in one pass.
void fade_rows_into(const pixel_data& source, pixel_data& destination, float keep, const float* add, int first_row,
                    int end_row);

// Average of `samples` edge-clamped bilinear taps along the line from each
// pixel towards the image centre, shortened by up to `strength`.
void zoom_blur_rows(const pixel_data& source, pixel_data& destination, float strength, int samples,
                    int first_row, int end_row);

}  // namespace velmar::gamedev::core
