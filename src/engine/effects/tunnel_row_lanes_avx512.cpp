// The textured tunnel's pixels in sixteen lanes of AVX-512 registers. Only this file's own
// functions are compiled for that instruction set: every shared header is included before the
// target switch. Called only where the processor has it (renderer::vector_path).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/tunnel_row_lanes.h"

#include <immintrin.h>
#include "renderer/vector_pow_avx512.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "engine/effects/tunnel_row_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

struct avx512_gather {
    typedef int i __attribute__((vector_size(64)));
    static i gather(const std::uint8_t* base, i index) { return (i)_mm512_i32gather_epi32((__m512i)index, base, 4); }
};

using avx512_math = tunnel_lanes::math<renderer::simd16::ops, avx512_gather>;

}  // namespace

void tunnel_row_coordinates_avx512(const tunnel_row_constants& c, const float* a, const float* b,
                                   const float* angle, int count, float* u, float* v, float* depth) {
    avx512_math::coordinates(c, a, b, angle, count, u, v, depth);
}

void tunnel_row_texels_avx512(const core::pixel_data& image, const float* u, const float* v, int count,
                              std::uint32_t* texels) {
    avx512_math::texels(image, u, v, count, texels);
}

void tunnel_row_shade_avx512(const tunnel_row_constants& c, const float* radius, const float* depth,
                             const std::uint32_t* texels, int count, std::uint32_t* out) {
    avx512_math::shade(c, radius, depth, texels, count, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
