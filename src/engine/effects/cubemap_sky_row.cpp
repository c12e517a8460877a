/*
 * Computes sky view directions and cube-map sky pixels a row at a time, choosing the instruction
 * set at run time. Each public entry asks renderer::active_vector_path() on every call and
 * forwards its arguments unchanged to the AVX-512, AVX2 or SSE variant. The SSE variants here
 * instantiate the shared lane math with four-lane operations and a matching texel loader. Nothing
 * is kept between calls, and results go straight into the caller's arrays.
 */
#include "engine/effects/cubemap_sky_row.h"

#include <cstddef>
#include <cstdint>

#include "renderer/vector_path.h"

// Four lanes in SSE registers, which every x86-64 processor has (no target switch).
#include "renderer/simd4.h"
#include "engine/effects/cubemap_sky_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Whole pixels one lane at a time.
struct sse_gather {
    typedef unsigned u __attribute__((vector_size(16)));
    typedef int i __attribute__((vector_size(16)));
    static u gather(const std::uint8_t* base, i index) {
        u out;
        for (int k = 0; k < 4; ++k) {
            unsigned texel;
            // The index counts pixels, not bytes: index 3 copies bytes 12 to 15. Going through
            // unsigned keeps the widening from sign-extending, and widening before the
            // multiplication keeps the byte offset from wrapping at 32 bits. memcpy is used
            // because base is a byte pointer with no promised alignment for an unsigned.
            __builtin_memcpy(&texel, base + static_cast<std::size_t>(static_cast<unsigned>(index[k])) * 4u, 4);
            out[k] = texel;
        }
        return out;
    }
};

}  // namespace

void cubemap_sky_row_sse(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    cubemap_lanes::math<renderer::simd4::ops, sse_gather>::row(view, sy, first, end, out);
}

void sky_view_directions_sse(const sky_view_rays& rays, float sy, int first, int step, int count, float* x, float* y,
                             float* z) {
    cubemap_lanes::math<renderer::simd4::ops, sse_gather>::directions(rays, sy, first, step, count, x, y, z);
}

void sky_view_directions(const sky_view_rays& rays, float sy, int first, int step, int count, float* x, float* y,
                         float* z) {
    switch (renderer::active_vector_path()) {
        // The wider variants would fault on a processor lacking their instructions, so these cases
        // rely on the active path naming one it supports.
        case renderer::vector_path::avx512:
            sky_view_directions_avx512(rays, sy, first, step, count, x, y, z);
            break;
        case renderer::vector_path::avx2:
            sky_view_directions_avx2(rays, sy, first, step, count, x, y, z);
            break;
        default:
            // Any other path value lands here, which suits every x86-64 processor.
            sky_view_directions_sse(rays, sy, first, step, count, x, y, z);
            break;
    }
}

void sky_view_directions_rows_sse(const sky_view_rays& rays, const float* sy, int rows, int first, int step,
                                  int count, float* x, float* y, float* z) {
    cubemap_lanes::math<renderer::simd4::ops, sse_gather>::directions_rows(rays, sy, rows, first, step, count, x, y,
                                                                          z);
}

void sky_view_directions_rows(const sky_view_rays& rays, const float* sy, int rows, int first, int step, int count,
                              float* x, float* y, float* z) {
    // The path is chosen once for the whole batch. The row count is passed on unchecked, so
    // keeping it within sky_view_row_most is up to the caller.
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            sky_view_directions_rows_avx512(rays, sy, rows, first, step, count, x, y, z);
            break;
        case renderer::vector_path::avx2:
            sky_view_directions_rows_avx2(rays, sy, rows, first, step, count, x, y, z);
            break;
        default:
            sky_view_directions_rows_sse(rays, sy, rows, first, step, count, x, y, z);
            break;
    }
}

void cubemap_sky_row(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    switch (renderer::active_vector_path()) {
        case renderer::vector_path::avx512:
            cubemap_sky_row_avx512(view, sy, first, end, out);
            break;
        case renderer::vector_path::avx2:
            cubemap_sky_row_avx2(view, sy, first, end, out);
            break;
        default:
            cubemap_sky_row_sse(view, sy, first, end, out);
            break;
    }
}

}  // namespace velmar::gamedev::engine::playback
