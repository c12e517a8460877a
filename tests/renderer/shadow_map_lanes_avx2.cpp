// The lanes' shadow lookup built for AVX2 the way lit_span_avx2.cpp builds it: every header the
// lanes use is included before the target switch.
#include "shadow_map_lanes_avx2.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "renderer/shadow_map.h"
#include "renderer/shadow_window_bounds.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "renderer/shadow_map_lanes.h"

namespace velmar::gamedev::renderer::testing {

void visibility_avx2(const shadow_map& map, const float* x, const float* y, const float* z, unsigned lanes,
                     float* out) {
    shadow_map_lanes::visibility<simd8::ops>(map, x, y, z, lanes, out);
}

}  // namespace velmar::gamedev::renderer::testing
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
