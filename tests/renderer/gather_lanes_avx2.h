#pragma once

#include <cstdint>

namespace velmar::gamedev::renderer::testing {

// gather_lanes::word_pairs in eight AVX2 lanes, as the lit spans' AVX2 path runs it: the words at
// base + 4 * index[k] into lo[k] and the next ones into hi[k]. Call only where
// vector_path_supported(vector_path::avx2).
void word_pairs_avx2(const std::uint8_t* base, const int* index, int* lo, int* hi);

}  // namespace velmar::gamedev::renderer::testing
