// The cloud layer's alpha in sixteen lanes of AVX-512 registers. Only this file's own functions are compiled for that
// instruction set: every shared header is included before the target switch. Called only where
// the processor has it (renderer::vector_path).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>

#include "engine/assets/celestial_cloud_lanes.h"
#include "renderer/vector_pow_avx512.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "engine/assets/cloud_lane_math.h"

namespace velmar::gamedev::engine::celestial {

namespace {

// The processor's floor of each lane.
struct avx512_floor {
    static renderer::simd16::v16f apply(renderer::simd16::v16f v) { return (renderer::simd16::v16f)_mm512_roundscale_ps((__m512)v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
};

}  // namespace

void cloud_alpha_row_avx512(const float* dx, const float* dy, const float* dz, int count,
                            const cloud_row_constants& c, float* alpha, cloud_cell_cache* cells) {
    cloud_lanes::math<renderer::simd16::ops, avx512_floor>::cloud_alpha_row(dx, dy, dz, count, c, alpha, cells);
}

void starless_row_avx512(const float* dx, const float* dy, const float* dz, int count,
                         const star_row_constants& c, int* starless) {
    cloud_lanes::math<renderer::simd16::ops>::starless_row(dx, dy, dz, count, c, starless);
}

void star_row_cells_avx512(int row, const star_row_constants& c, std::uint8_t* holds) {
    cloud_lanes::math<renderer::simd16::ops>::star_row_cells(row, c, holds);
}

void shade_starless_row_avx512(const float* dx, const float* dy, const float* dz, const float* gradient,
                               const float* cloud_alpha, int count, const sky_row_constants& c,
                               const sky_row_out& out) {
    cloud_lanes::math<renderer::simd16::ops>::shade_starless_row(dx, dy, dz, gradient, cloud_alpha, count, c, out);
}

void normalize_directions_row_avx512(const float* from_x, const float* from_y, const float* from_z, float* x,
                                  float* y, float* z, float* base, int count) {
    cloud_lanes::math<renderer::simd16::ops>::normalize_row(from_x, from_y, from_z, x, y, z, base, count);
}

void dust_row_avx512(const float* x, const float* y, const float* z, int count, float time_term,
                     std::uint32_t seed, float* dust) {
    cloud_lanes::math<renderer::simd16::ops>::dust_row(x, y, z, count, time_term, seed, dust);
}

}  // namespace velmar::gamedev::engine::celestial
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
