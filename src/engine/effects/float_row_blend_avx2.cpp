// The effects' float colour rows blended in eight lanes of AVX2 registers. Only this file's own
// functions are compiled for that instruction set: every shared header is included before the
// target switch. Called only where the processor has it (renderer::vector_path).

#include <cstdint>

#include "engine/effects/float_row_blend.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/effects/float_row_blend_lane_math.h"

namespace velmar::gamedev::engine::playback {

void blend_float_row_avx2(std::uint8_t* pixels, const float_row& colours, float alpha, int count) {
    float_row_blend_lanes::math<renderer::simd8::ops>::row(pixels, colours, alpha, count);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
