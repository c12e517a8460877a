// The glitch effects' image samples in eight lanes of AVX2 registers. Only this file's own
// functions are compiled for that instruction set: every shared header is included before the
// target switch. Called only where the processor has it (renderer::vector_path).

#include <cstdint>

#include "engine/effects/glitch_row_lanes.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/effects/lane_pixel_gather.h"
#include "engine/effects/glitch_row_lane_math.h"

namespace velmar::gamedev::engine::playback {

namespace {

using avx2_math = glitch_lanes::math<renderer::simd8::ops, lanes::plain_pixel_gather<renderer::simd8::v8i>>;

}  // namespace

void glitch_row_texels_avx2(const glitch_row_source& s, const float* px, int count, std::uint32_t* out) {
    avx2_math::texels(s, px, count, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
