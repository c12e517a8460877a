// The textured tunnel's pixels in eight lanes of AVX2 registers. Only this file's own functions
// are compiled for that instruction set: every shared header is included before the target
// switch. Called only where the processor has it (renderer::vector_path).

#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/tunnel_row_lanes.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/effects/tunnel_row_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

struct avx2_gather {
    typedef int i __attribute__((vector_size(32)));
    static i gather(const std::uint8_t* base, i index) {
        return (i)_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), (__m256i)index, 4);
    }
};

using avx2_math = tunnel_lanes::math<renderer::simd8::ops, avx2_gather>;

}  // namespace

void tunnel_row_coordinates_avx2(const tunnel_row_constants& c, const float* a, const float* b, const float* angle,
                                 int count, float* u, float* v, float* depth) {
    avx2_math::coordinates(c, a, b, angle, count, u, v, depth);
}

void tunnel_row_texels_avx2(const core::pixel_data& image, const float* u, const float* v, int count,
                            std::uint32_t* texels) {
    avx2_math::texels(image, u, v, count, texels);
}

void tunnel_row_shade_avx2(const tunnel_row_constants& c, const float* radius, const float* depth,
                           const std::uint32_t* texels, int count, std::uint32_t* out) {
    avx2_math::shade(c, radius, depth, texels, count, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
