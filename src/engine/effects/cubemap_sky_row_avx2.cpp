// The cube-map sky's rows in eight lanes of AVX2 registers. Only this file's own functions are compiled for that
// instruction set: every shared header is included before the target switch. Called only where
// the processor has it (renderer::vector_path).

#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/cubemap_sky_row.h"
#include "engine/effects/native_sky.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/effects/cubemap_sky_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

// Whole pixels one lane at a time: on the EPYC an eight-lane gather costs more than its eight
// plain loads.
struct avx2_gather {
    typedef unsigned u __attribute__((vector_size(32)));
    typedef int i __attribute__((vector_size(32)));
    static u gather(const std::uint8_t* base, i index) {
        u out;
        for (int k = 0; k < 8; ++k) {
            unsigned texel;
            __builtin_memcpy(&texel, base + static_cast<std::size_t>(static_cast<unsigned>(index[k])) * 4u, 4);
            out[k] = texel;
        }
        return out;
    }
};

}  // namespace

void cubemap_sky_row_avx2(const cubemap_sky_view& view, float sy, int first, int end, std::uint8_t* out) {
    cubemap_lanes::math<renderer::simd8::ops, avx2_gather>::row(view, sy, first, end, out);
}

void sky_view_directions_avx2(const sky_view_rays& rays, float sy, int first, int step, int count, float* x,
                              float* y, float* z) {
    cubemap_lanes::math<renderer::simd8::ops, avx2_gather>::directions(rays, sy, first, step, count, x, y, z);
}

void sky_view_directions_rows_avx2(const sky_view_rays& rays, const float* sy, int rows, int first, int step,
                                   int count, float* x, float* y, float* z) {
    cubemap_lanes::math<renderer::simd8::ops, avx2_gather>::directions_rows(rays, sy, rows, first, step, count, x, y,
                                                                            z);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
