// The cube-map sky's rows in sixteen lanes of AVX-512 registers. Only this file's own functions
// are compiled for that instruction set: every shared header is included before the target
// switch. Called only where the processor has it (renderer::vector_path).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/cubemap_sky_row.h"
#include "engine/effects/native_sky.h"

#include <immintrin.h>
#include "renderer/vector_pow_avx512.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "engine/effects/cubemap_sky_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Whole pixels in one gather.
struct avx512_gather {
    typedef unsigned u __attribute__((vector_size(64)));
    typedef int i __attribute__((vector_size(64)));
    static u gather(const std::uint8_t* base, i index) { return (u)_mm512_i32gather_epi32((__m512i)index, base, 4); }
};

}  // namespace

void cubemap_sky_row_avx512(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    cubemap_lanes::math<renderer::simd16::ops, avx512_gather>::row(view, sy, first, end, out);
}

void sky_view_directions_avx512(const sky_view_rays& rays, float sy, int first, int step, int count, float* x,
                                float* y, float* z) {
    cubemap_lanes::math<renderer::simd16::ops, avx512_gather>::directions(rays, sy, first, step, count, x, y, z);
}

void sky_view_directions_rows_avx512(const sky_view_rays& rays, const float* sy, int rows, int first, int step,
                                     int count, float* x, float* y, float* z) {
    cubemap_lanes::math<renderer::simd16::ops, avx512_gather>::directions_rows(rays, sy, rows, first, step, count, x, y,
                                                                               z);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
