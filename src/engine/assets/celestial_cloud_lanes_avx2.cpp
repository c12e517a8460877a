// The cloud layer's alpha in eight lanes of AVX2 registers. Only this file's own functions are compiled for that
// instruction set: every shared header is included before the target switch. Called only where
// the processor has it (renderer::vector_path).

#include <cstdint>
#include <immintrin.h>

#include "engine/assets/celestial_cloud_lanes.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/assets/cloud_lane_math.h"

namespace velmar::gamedev::engine::celestial {

namespace {

// The processor's floor of each lane.
struct avx2_floor {
    static renderer::simd8::v8f apply(renderer::simd8::v8f v) { return (renderer::simd8::v8f)_mm256_floor_ps((__m256)v); }
};

}  // namespace

void cloud_alpha_row_avx2(const float* dx, const float* dy, const float* dz, int count,
                          const cloud_row_constants& c, float* alpha, cloud_cell_cache* cells) {
    cloud_lanes::math<renderer::simd8::ops, avx2_floor>::cloud_alpha_row(dx, dy, dz, count, c, alpha, cells);
}

void starless_row_avx2(const float* dx, const float* dy, const float* dz, int count,
                       const star_row_constants& c, int* starless) {
    cloud_lanes::math<renderer::simd8::ops, avx2_floor>::starless_row(dx, dy, dz, count, c, starless);
}

void star_row_cells_avx2(int row, const star_row_constants& c, std::uint8_t* holds) {
    cloud_lanes::math<renderer::simd8::ops>::star_row_cells(row, c, holds);
}

void shade_starless_row_avx2(const float* dx, const float* dy, const float* dz, const float* gradient,
                             const float* cloud_alpha, int count, const sky_row_constants& c, const sky_row_out& out) {
    cloud_lanes::math<renderer::simd8::ops>::shade_starless_row(dx, dy, dz, gradient, cloud_alpha, count, c, out);
}

void normalize_directions_row_avx2(const float* from_x, const float* from_y, const float* from_z, float* x,
                                  float* y, float* z, float* base, int count) {
    cloud_lanes::math<renderer::simd8::ops>::normalize_row(from_x, from_y, from_z, x, y, z, base, count);
}

void dust_row_avx2(const float* x, const float* y, const float* z, int count, float time_term,
                   std::uint32_t seed, float* dust) {
    cloud_lanes::math<renderer::simd8::ops>::dust_row(x, y, z, count, time_term, seed, dust);
}

}  // namespace velmar::gamedev::engine::celestial
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
