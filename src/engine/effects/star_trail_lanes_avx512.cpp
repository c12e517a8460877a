// The star trails' sample columns in sixteen lanes of AVX-512 registers. Only this file's own
// functions are compiled for that instruction set: every shared header is included before the
// target switch. Called only where the processor has it (renderer::vector_path).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>

#include "engine/effects/star_trail_lanes.h"

#include <immintrin.h>
#include "renderer/vector_pow_avx512.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "engine/effects/star_trail_lane_math.h"

namespace velmar::gamedev::engine::playback {

using avx512_math = star_trail_lanes::math<renderer::simd16::ops>;

void star_trail_row_samples_avx512(const star_trail_row& row, std::uint8_t* maybe) { avx512_math::samples(row, maybe); }

void star_trail_sample_columns_avx512(const star_trail_row& row, int x_begin, int count,
                                    const star_trail_columns& out) {
    avx512_math::columns(row, x_begin, count, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
