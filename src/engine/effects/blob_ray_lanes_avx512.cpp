// The 3D blobs' march and grid in sixteen lanes of AVX-512 registers. Only this file's own
// functions are compiled for that instruction set: every shared header is included before the
// target switch. Called only where the processor has it (renderer::vector_path).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstddef>
#include <vector>

#include "engine/effects/blob_ray_lanes.h"

#include <immintrin.h>
#include "renderer/vector_pow_avx512.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "engine/effects/blob_ray_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

struct avx512_gather {
    typedef float f __attribute__((vector_size(64)));
    typedef int i __attribute__((vector_size(64)));
    // A sample and its neighbour are one 8-byte load: eight-lane gathers of the pairs, then
    // split into the sample lanes and the neighbour lanes (half the loads of two float gathers).
    static void gather_pair(const float* base, i index, f& a, f& b) {
        const __m512i at = (__m512i)index;
        const __m512 low = _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_castsi512_si256(at), base, 4));
        const __m512 high = _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_extracti64x4_epi64(at, 1), base, 4));
        const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        a = (f)_mm512_permutex2var_ps(low, even, high);
        b = (f)_mm512_permutex2var_ps(low, odd, high);
    }
};

using avx512_math = blob_lanes::math<renderer::simd16::ops, avx512_gather>;

}  // namespace

void march_blob_rays_avx512(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                            const blob_ray_hits& out) {
    avx512_math::march(grid, epsilon, rays, out);
}

int blob_view_rays_avx512(const blob_view_row& row, int x0, int end, const blob_row_rays& rays) {
    return avx512_math::view_rays(row, x0, end, rays);
}

void blob_rays_clear_avx512(const std::vector<blob>& blobs, float k, float floor, const blob_rays& rays,
                            std::uint8_t* clear) {
    avx512_math::clear(blobs, k, floor, rays, clear);
}

void blob_grid_gradients_avx512(const blob_distance_grid& grid, float e, const float* x, const float* y, const float* z,
                               int count, float* gx, float* gy, float* gz) {
    avx512_math::gradients(grid, e, x, y, z, count, gx, gy, gz);
}

void blob_soft_shadows_avx512(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays,
                             float* light) {
    avx512_math::shadows(grid, strength, rays, light);
}

void blob_surface_avx512(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                        const blob_surface_hits& hits, const blob_surface_terms& out) {
    avx512_math::surface(blobs, texture_angle, environment_mix, hits, out);
}

void blob_shade_avx512(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba) {
    avx512_math::shade(scene, hits, rgba);
}

void blob_field_2d_row_avx512(const std::vector<blob>& blobs, float radius, const float* x, float y, int count,
                             const blob_field_row& out) {
    avx512_math::field_2d(blobs, radius, x, y, count, out);
}

void fill_blob_grid_avx512(const std::vector<blob>& blobs, float k, blob_distance_grid& grid) {
    avx512_math::fill_grid(blobs, k, grid);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
