// The lanes' shadow lookup built for AVX-512 the way lit_span_avx512.cpp builds it: every header
// the lanes use is included before the target switch.
#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "shadow_map_lanes_avx512.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "renderer/shadow_map.h"
#include "renderer/shadow_window_bounds.h"
#include "renderer/vector_pow_avx512.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")
#endif
#include "renderer/simd16.h"
#include "renderer/shadow_map_lanes.h"

namespace velmar::gamedev::renderer::testing {

void visibility_avx512(const shadow_map& map, const float* x, const float* y, const float* z, unsigned lanes,
                       float* out) {
    shadow_map_lanes::visibility<simd16::ops>(map, x, y, z, lanes, out);
}

}  // namespace velmar::gamedev::renderer::testing
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#pragma GCC diagnostic pop
