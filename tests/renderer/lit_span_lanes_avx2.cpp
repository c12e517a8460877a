// The lit spans' lane helpers built for AVX2 the way lit_span_avx2.cpp builds them: every header
// the lanes use is included before the target switch.
#include "lit_span_lanes_avx2.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "renderer/float_clamp.h"
#include "renderer/lit_span.h"
#include "renderer/scene.h"
#include "renderer/shadow_map.h"
#include "renderer/vector_pow.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "renderer/simd8.h"
#include "renderer/lit_span_stages.h"

namespace velmar::gamedev::renderer::testing {

void word_pairs_avx2(const std::uint8_t* base, const int* index, int* lo, int* hi) {
    using ops = simd8::ops;
    ops::i at, got_lo, got_hi;
    std::memcpy(&at, index, sizeof at);
    gather_lanes::word_pairs<ops>(base, at, got_lo, got_hi);
    std::memcpy(lo, &got_lo, sizeof got_lo);
    std::memcpy(hi, &got_hi, sizeof got_hi);
}

void floor_avx2(const float* x, float* out) {
    using ops = simd8::ops;
    ops::store(out, lit_span_stages::floor_lanes<ops>(ops::load(x)));
}

}  // namespace velmar::gamedev::renderer::testing
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
