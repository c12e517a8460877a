#pragma once

#include <cstdint>

namespace velmar::gamedev::renderer::testing {

// The lit spans' lane helpers in eight AVX2 lanes, as the lit spans' AVX2 path runs them. Call
// only where vector_path_supported(vector_path::avx2).

// gather_lanes::word_pairs: the words at base + 4 * index[k] into lo[k] and the next ones into hi[k].
void word_pairs_avx2(const std::uint8_t* base, const int* index, int* lo, int* hi);

// lit_span_stages::floor_lanes of eight floats.
void floor_avx2(const float* x, float* out);

}  // namespace velmar::gamedev::renderer::testing
