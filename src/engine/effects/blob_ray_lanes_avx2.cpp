// The 3D blobs' march and grid in eight lanes of AVX2 registers. Only this file's own functions
// are compiled for that instruction set: every shared header is included before the target
// switch. Called only where the processor has it (renderer::vector_path).

#include <cstddef>
#include <vector>

#include "engine/effects/blob_ray_lanes.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/effects/blob_ray_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

// One lane at a time: on the EPYC an eight-lane gather costs more than its eight plain loads.
struct avx2_gather {
    typedef float f __attribute__((vector_size(32)));
    typedef int i __attribute__((vector_size(32)));
    static f gather(const float* base, i index) {
        return f{base[index[0]], base[index[1]], base[index[2]], base[index[3]],
                 base[index[4]], base[index[5]], base[index[6]], base[index[7]]};
    }
};

using avx2_math = blob_lanes::math<renderer::simd8::ops, avx2_gather>;

}  // namespace

void march_blob_rays_avx2(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                          const blob_ray_hits& out) {
    avx2_math::march(grid, epsilon, rays, out);
}

void blob_grid_gradients_avx2(const blob_distance_grid& grid, float e, const float* x, const float* y, const float* z,
                             int count, float* gx, float* gy, float* gz) {
    avx2_math::gradients(grid, e, x, y, z, count, gx, gy, gz);
}

void blob_soft_shadows_avx2(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays,
                           float* light) {
    avx2_math::shadows(grid, strength, rays, light);
}

void blob_surface_avx2(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                      const blob_surface_hits& hits, const blob_surface_terms& out) {
    avx2_math::surface(blobs, texture_angle, environment_mix, hits, out);
}

void blob_field_2d_row_avx2(const std::vector<blob>& blobs, float radius, const float* x, float y, int count,
                           const blob_field_row& out) {
    avx2_math::field_2d(blobs, radius, x, y, count, out);
}

void fill_blob_grid_avx2(const std::vector<blob>& blobs, float k, blob_distance_grid& grid) {
    avx2_math::fill_grid(blobs, k, grid);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
