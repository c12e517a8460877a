#include "engine/effects/blob_ray_lanes.h"

#include <cstddef>

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/blob_ray_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Floats one lane at a time.
struct sse_gather {
    typedef float f __attribute__((vector_size(16)));
    typedef int i __attribute__((vector_size(16)));
    static f gather(const float* base, i index) {
        return f{base[index[0]], base[index[1]], base[index[2]], base[index[3]]};
    }
};

using sse_math = blob_lanes::math<renderer::simd4::ops, sse_gather>;

}  // namespace

void march_blob_rays_sse(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                         const blob_ray_hits& out) {
    sse_math::march(grid, epsilon, rays, out);
}

void blob_grid_gradients_sse(const blob_distance_grid& grid, float e, const float* x, const float* y, const float* z,
                            int count, float* gx, float* gy, float* gz) {
    sse_math::gradients(grid, e, x, y, z, count, gx, gy, gz);
}

void blob_soft_shadows_sse(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays,
                          float* light) {
    sse_math::shadows(grid, strength, rays, light);
}

void blob_surface_sse(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                     const blob_surface_hits& hits, const blob_surface_terms& out) {
    sse_math::surface(blobs, texture_angle, environment_mix, hits, out);
}

void blob_field_2d_row_sse(const std::vector<blob>& blobs, float radius, const float* x, float y, int count,
                          const blob_field_row& out) {
    sse_math::field_2d(blobs, radius, x, y, count, out);
}

void fill_blob_grid_sse(const std::vector<blob>& blobs, float k, blob_distance_grid& grid) {
    sse_math::fill_grid(blobs, k, grid);
}

void march_blob_rays(const blob_distance_grid& grid, float epsilon, const blob_rays& rays, const blob_ray_hits& out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            march_blob_rays_avx512(grid, epsilon, rays, out);
            break;
        case renderer::vector_path::avx2:
            march_blob_rays_avx2(grid, epsilon, rays, out);
            break;
        default:
            march_blob_rays_sse(grid, epsilon, rays, out);
            break;
    }
}

void blob_grid_gradients(const blob_distance_grid& grid, float e, const float* x, const float* y, const float* z,
                         int count, float* gx, float* gy, float* gz) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            blob_grid_gradients_avx512(grid, e, x, y, z, count, gx, gy, gz);
            break;
        case renderer::vector_path::avx2:
            blob_grid_gradients_avx2(grid, e, x, y, z, count, gx, gy, gz);
            break;
        default:
            blob_grid_gradients_sse(grid, e, x, y, z, count, gx, gy, gz);
            break;
    }
}

void blob_soft_shadows(const blob_distance_grid& grid, float strength, const blob_shadow_rays& rays, float* light) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            blob_soft_shadows_avx512(grid, strength, rays, light);
            break;
        case renderer::vector_path::avx2:
            blob_soft_shadows_avx2(grid, strength, rays, light);
            break;
        default:
            blob_soft_shadows_sse(grid, strength, rays, light);
            break;
    }
}

void blob_surface(const std::vector<blob>& blobs, float texture_angle, float environment_mix,
                  const blob_surface_hits& hits, const blob_surface_terms& out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            blob_surface_avx512(blobs, texture_angle, environment_mix, hits, out);
            break;
        case renderer::vector_path::avx2:
            blob_surface_avx2(blobs, texture_angle, environment_mix, hits, out);
            break;
        default:
            blob_surface_sse(blobs, texture_angle, environment_mix, hits, out);
            break;
    }
}

void blob_field_2d_row(const std::vector<blob>& blobs, float radius, const float* x, float y, int count,
                       const blob_field_row& out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            blob_field_2d_row_avx512(blobs, radius, x, y, count, out);
            break;
        case renderer::vector_path::avx2:
            blob_field_2d_row_avx2(blobs, radius, x, y, count, out);
            break;
        default:
            blob_field_2d_row_sse(blobs, radius, x, y, count, out);
            break;
    }
}

void fill_blob_grid(const std::vector<blob>& blobs, float k, blob_distance_grid& grid) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            fill_blob_grid_avx512(blobs, k, grid);
            break;
        case renderer::vector_path::avx2:
            fill_blob_grid_avx2(blobs, k, grid);
            break;
        default:
            fill_blob_grid_sse(blobs, k, grid);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
