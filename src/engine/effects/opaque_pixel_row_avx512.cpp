// Opaque pixels packed in sixteen lanes of AVX-512 registers. Only this file's own functions are
// compiled for that instruction set: every shared header is included before the target switch.
// Called only where the processor has it (renderer::vector_path).

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <cstdint>

#include "engine/effects/opaque_pixel_row.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "engine/effects/opaque_pixel_lanes.h"

namespace velmar::gamedev::engine::playback {

void opaque_pixel_row_avx512(const float* r, const float* g, const float* b, int count, int step,
                             std::uint32_t* out) {
    opaque_lanes::math<renderer::simd16::ops>::row(r, g, b, count, step, out);
}

}  // namespace velmar::gamedev::engine::playback
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
