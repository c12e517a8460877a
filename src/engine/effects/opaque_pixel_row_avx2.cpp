// Opaque pixels packed in eight lanes of AVX2 registers. Only this file's own functions are
// compiled for that instruction set: every shared header is included before the target switch.
// Called only where the processor has it (renderer::vector_path).

#include <cstdint>

#include "engine/effects/opaque_pixel_row.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "engine/effects/opaque_pixel_lanes.h"

namespace velmar::gamedev::engine::playback {

void opaque_pixel_row_avx2(const float* r, const float* g, const float* b, int count, int step, std::uint32_t* out) {
    opaque_lanes::math<renderer::simd8::ops>::row(r, g, b, count, step, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
