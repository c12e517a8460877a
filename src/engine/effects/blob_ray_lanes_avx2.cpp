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
    static void gather_pair(const float* base, i index, f& a, f& b) {
        a = f{base[index[0]], base[index[1]], base[index[2]], base[index[3]],
              base[index[4]], base[index[5]], base[index[6]], base[index[7]]};
        b = f{base[index[0] + 1], base[index[1] + 1], base[index[2] + 1], base[index[3] + 1],
              base[index[4] + 1], base[index[5] + 1], base[index[6] + 1], base[index[7] + 1]};
    }
};

using avx2_math = blob_lanes::math<renderer::simd8::ops, avx2_gather>;

}  // namespace

void march_blob_rays_avx2(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                          const blob_ray_hits& out) {
    avx2_math::march(grid, epsilon, rays, out);
}

int blob_view_rays_avx2(const blob_view_row& row, int x0, int end, const blob_row_rays& rays) {
    return avx2_math::view_rays(row, x0, end, rays);
}

void blob_rays_clear_avx2(const std::vector<blob>& blobs, float k, float floor, const blob_rays& rays,
                          std::uint8_t* clear) {
    avx2_math::clear(blobs, k, floor, rays, clear);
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

void blob_shade_avx2(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba) {
    avx2_math::shade(scene, hits, rgba);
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
