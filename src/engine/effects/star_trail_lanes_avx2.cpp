// The star trails' sample columns in eight lanes of AVX2 registers. Only this file's own functions
// are compiled for that instruction set: every shared header is included before the target
// switch. Called only where the processor has it (renderer::vector_path).

#include <cstdint>

#include "engine/effects/star_trail_lanes.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/effects/star_trail_lane_math.h"

namespace velmar::gamedev::engine::playback {

using avx2_math = star_trail_lanes::math<renderer::simd8::ops>;

void star_trail_row_samples_avx2(const star_trail_row& row, std::uint8_t* maybe) { avx2_math::samples(row, maybe); }

void star_trail_sample_columns_avx2(const star_trail_row& row, int x_begin, int count,
                                  const star_trail_columns& out) {
    avx2_math::columns(row, x_begin, count, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
