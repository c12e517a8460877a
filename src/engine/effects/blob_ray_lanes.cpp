/*
 * Runs the blob effect's batched work, from casting a row's rays to packing shaded pixels, by
 * picking an instruction set at run time. Each unsuffixed function asks
 * renderer::active_vector_path() on every call and forwards to its AVX-512, AVX2 or SSE twin; the
 * SSE twins here are thin entries into one lane template. Data passes between stages through
 * caller-owned arrays: the grid is filled first, view rays are built and marched through it, and
 * the hit points then feed gradients, shadows, surface terms and finally colours. Nothing is kept
 * between calls.
 */
#include "engine/effects/blob_ray_lanes.h"

#include <cmath>
#include <cstddef>

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/blob_ray_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Floats one lane at a time.
struct sse_gather {
    // Sixteen bytes hold four 32-bit values, so the indices in i pair one to one with the floats
    // in f.
    typedef float f __attribute__((vector_size(16)));
    typedef int i __attribute__((vector_size(16)));
    // Reads two adjacent floats per lane with plain scalar loads. Indices {0, 5, 9, 2} give a =
    // base[0], base[5], base[9], base[2] and b = base[1], base[6], base[10], base[3]. Since index
    // + 1 is read too, no lane may point at the last element of the array.
    static void gather_pair(const float* base, i index, f& a, f& b) {
        a = f{base[index[0]], base[index[1]], base[index[2]], base[index[3]]};
        b = f{base[index[0] + 1], base[index[1] + 1], base[index[2] + 1], base[index[3] + 1]};
    }
};

using sse_math = blob_lanes::math<renderer::simd4::ops, sse_gather>;

}  // namespace

// Because sse_gather sits in the unnamed namespace, the template instantiated with it is local to
// this translation unit, so the linker cannot merge it with an instantiation built for another
// instruction set.
void march_blob_rays_sse(const blob_distance_grid& grid, float epsilon, const blob_rays& rays,
                         const blob_ray_hits& out) {
    sse_math::march(grid, epsilon, rays, out);
}

int blob_view_rays_sse(const blob_view_row& row, int x0, int end, const blob_row_rays& rays) {
    return sse_math::view_rays(row, x0, end, rays);
}

// Expects k and floor as blob_rays_clear derives them; a direct caller has to apply the same lower
// limit on k and the same margins.
void blob_rays_clear_sse(const std::vector<blob>& blobs, float k, float floor, const blob_rays& rays,
                         std::uint8_t* clear) {
    sse_math::clear(blobs, k, floor, rays, clear);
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

void blob_shade_sse(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba) {
    sse_math::shade(scene, hits, rgba);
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
        // The default takes SSE and also whatever other value the enum may hold, so a path without
        // a case of its own still gets a working routine.
        default:
            march_blob_rays_sse(grid, epsilon, rays, out);
            break;
    }
}

// The count returned may be below end - x0, since columns that miss the sphere are dropped; use
// the packed column array, not the index, to find a ray's pixel.
int blob_view_rays(const blob_view_row& row, int x0, int end, const blob_row_rays& rays) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            return blob_view_rays_avx512(row, x0, end, rays);
        case renderer::vector_path::avx2:
            return blob_view_rays_avx2(row, x0, end, rays);
        default:
            return blob_view_rays_sse(row, x0, end, rays);
    }
}

// Reads only the grid's placement and size, not its samples. The test may err one way only: a
// floor that is too high merely leaves more rays to march, while one too low would drop visible
// surface.
void blob_rays_clear(const blob_distance_grid& grid, const std::vector<blob>& blobs, float fusion, float epsilon,
                     const blob_rays& rays, std::uint8_t* clear) {
    // The rounding margin grows with the scene's coordinates, which set the floats' spacing.
    const float reach = std::fabs(grid.origin_x) + std::fabs(grid.origin_y) + std::fabs(grid.origin_z) +
                        static_cast<float>(grid.n) * grid.cell;
    // The factor is the square root of 3, turning a cell's edge into its diagonal. With epsilon
    // 0.01, cell 0.1, n 32 and each origin at -1.6, reach is 4.8 + 3.2 = 8, so floor is 0.01 +
    // 0.1732 + 0.0009 = 0.1841. The added 1 keeps some margin when reach is near zero.
    const float floor = epsilon + grid.cell * 1.7320509f + (reach + 1.0f) * 1.0e-4f;
    // Zero, negative and NaN fusion all fail the comparison and become 0.001. The bound holds only
    // if this matches the width the grid was filled with.
    const float k = fusion > 0.001f ? fusion : 0.001f;
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            blob_rays_clear_avx512(blobs, k, floor, rays, clear);
            break;
        case renderer::vector_path::avx2:
            blob_rays_clear_avx2(blobs, k, floor, rays, clear);
            break;
        default:
            blob_rays_clear_sse(blobs, k, floor, rays, clear);
            break;
    }
}

// The results are raw differences, neither divided by 2e nor normalized: where distance rises by 1
// per unit along x, e = 0.01 gives gx = 0.02.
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

// A negative environment_mix leaves the environment outputs unset, so the scene later given to
// blob_shade needs reflect false.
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

// The highlight from blob_surface is only the base; raise it to its power before passing it here.
void blob_shade(const blob_shade_scene& scene, const blob_shade_hits& hits, std::uint32_t* rgba) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            blob_shade_avx512(scene, hits, rgba);
            break;
        case renderer::vector_path::avx2:
            blob_shade_avx2(scene, hits, rgba);
            break;
        default:
            blob_shade_sse(scene, hits, rgba);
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

// Sixteen is the float lane count of AVX-512 and a multiple of the narrower ones, so rows split
// without remainder: n = 32 makes 8, 4 or 2 groups.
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
