#pragma once

// simd8::ops on a processor with AVX-512 and FMA: the same eight-lane float operations, and the
// lit span's powers raised inline in registers. Include only where AVX-512 code is compiled
// (after its `#pragma GCC target`) and call only where vector_pow_usable() holds.

#include "renderer/simd8.h"
#include "renderer/vector_pow_avx512.h"

namespace velmar::gamedev::renderer::simd8 {

struct avx512_target;

struct avx512_ops : basic_ops<avx512_target> {
    // out[i] = std::pow(base[i], exponent[i]) for the lanes set in `need`, to the bit.
    static void pow_lanes(const float* base, const float* exponent, float* out, unsigned need) {
        if (need == 0) return;
        for (unsigned left = pow8::raise_lanes(base, exponent, out, need); left != 0; left &= left - 1u) {
            const int i = __builtin_ctz(left);
            out[i] = __builtin_powf(base[i], exponent[i]);
        }
    }
};

}  // namespace velmar::gamedev::renderer::simd8
