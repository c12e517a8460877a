// The glitch effects' image samples in sixteen lanes of AVX-512 registers. Only this file's own
// functions are compiled for that instruction set: every shared header is included before the
// target switch. Called only where the processor has it (renderer::vector_path).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>

#include "engine/effects/glitch_row_lanes.h"

#include <immintrin.h>
#include "renderer/vector_pow_avx512.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "engine/effects/glitch_row_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

struct avx512_texel_gather {
    typedef int i __attribute__((vector_size(64)));
    static i gather(const std::uint8_t* base, i index) { return (i)_mm512_i32gather_epi32((__m512i)index, base, 4); }
};

}  // namespace

void glitch_row_texels_avx512(const glitch_row_source& s, const float* px, int count, std::uint32_t* out) {
    glitch_lanes::math<renderer::simd16::ops, avx512_texel_gather>::texels(s, px, count, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
