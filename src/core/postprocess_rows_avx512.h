#pragma once

#include <cstddef>
#include <cstdint>

// Row kernels of the post chain in AVX-512 registers, for postprocess_rows.cpp and the blend path
// that runs them (call only when active_blend_path() is avx512). Each gives the bytes of the
// one-pixel code with the same float operations in the same order.
namespace velmar::gamedev::core {

// The inside pixels [2, w - 2) of `rows` rows of the 5x5 blur (w at least 5), each with its whole
// neighbourhood inside the image: `s` is the source row two above the first at column 0, `stride`
// the source row length in bytes, `kernel` the 5x5 table, `d` the first destination row at column
// 0 and `d_stride` the destination row length in bytes.
void gaussian_blur_inside_rows_avx512(const std::uint8_t* s, std::size_t stride, int w, int rows, const float* kernel,
                                      std::uint8_t* d, std::size_t d_stride);

// The kernels below handle the first count / 16 * 16 pixels of a row and return how many they
// did; the caller finishes the rest its own way.

// bloom_threshold_rows over one row; `opaque_source` tells whether the pixels it did all had alpha 255.
int bloom_threshold_row_avx512(const std::uint8_t* s, std::uint8_t* d, int count, std::uint8_t threshold,
                               bool& opaque_source);
// bloom_add_rows over one row.
int bloom_add_row_avx512(std::uint8_t* f, const std::uint8_t* b, int count, float strength);
// fade_rows_into over one row, from s into d (the same row or another): each colour channel v
// becomes channel_byte(keep * v + add[c]), alpha 255.
int fade_row_avx512(const std::uint8_t* s, std::uint8_t* d, int count, float keep, const float* add);
// blend_scaled_rows of two images of one size over one row, at coverage c (0..1).
int blend_same_size_row_avx512(const std::uint8_t* s, std::uint8_t* d, int count, float c);
// crossfade_scaled_rows of three images of one size over one row: b at t, a at u = 1 - t.
int crossfade_same_size_row_avx512(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int count, float t,
                                   float u);

}  // namespace velmar::gamedev::core
