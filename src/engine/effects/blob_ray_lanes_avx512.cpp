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
    static f gather(const float* base, i index) { return (f)_mm512_i32gather_ps((__m512i)index, base, 4); }
};

using avx512_math = blob_lanes::math<renderer::simd16::ops, avx512_gather>;

}  // namespace

void march_blob_rays_avx512(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                            const blob_ray_hits& out) {
    avx512_math::march(grid, epsilon, rays, out);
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
