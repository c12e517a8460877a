#pragma once

// Sixteen floats at a time in AVX-512 registers, with the lit span's powers raised in them too.
// Include only inside an AVX-512 target region (see lit_span_avx512.cpp) and call only where
// vector_pow_usable() holds. Each operation gives, lane by lane, the scalar operation's IEEE
// result, like simd4.h and simd8.h.

#include <immintrin.h>

#include "renderer/simd8.h"
#include "renderer/simd_lanes.h"
#include "renderer/vector_pow_avx512.h"

namespace velmar::gamedev::renderer::simd16 {

typedef float v16f __attribute__((vector_size(64)));
typedef int v16i __attribute__((vector_size(64)));

// out[k] = std::pow(base[k], exponent[k]) for the lanes set in `need`, to the bit: eight lanes at
// a time in registers, the library's slow cases one by one.
template <int Lanes>
inline void raise_powers(const float* base, const float* exponent, float* out, unsigned need) {
    for (int part = 0; part < Lanes; part += 8) {
        const unsigned lanes = (need >> part) & 0xffu;
        if (lanes == 0) continue;
        for (unsigned left = pow8::raise_lanes(base + part, exponent + part, out + part, lanes); left != 0;
             left &= left - 1u) {
            const int k = part + __builtin_ctz(left);
            out[k] = __builtin_powf(base[k], exponent[k]);
        }
    }
}

struct avx512_target;

// Eight lanes with the powers in registers: a span of eight pixels or fewer is shaded in half the
// work.
struct half_ops : simd8::basic_ops<avx512_target> {
    static void pow_lanes(const float* base, const float* exponent, float* out, unsigned need) {
        raise_powers<8>(base, exponent, out, need);
    }
};

// A template of the target it is built for, like simd8::basic_ops.
template <class Target>
struct basic_ops : simd_lanes::lane_ops<basic_ops<Target>, v16f, v16i, 16> {
    using base = simd_lanes::lane_ops<basic_ops<Target>, v16f, v16i, 16>;
    using typename base::f;
    using typename base::i;
    using base::store;
    static f splat(float x) { return f{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    static i splat_int(int x) { return i{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    static i iota() { return i{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }
    using base::width;
    using half = half_ops;
    static f sqrt(f v) { return (f)_mm512_sqrt_ps((__m512)v); }
    // One bit per lane, lane 0 lowest.
    static unsigned mask_bits(i m) { return _mm512_movepi32_mask((__m512i)m); }
    // The first `n` floats at p (n below the width), zeros after; reads nothing past them.
    static f load_partial(const float* p, int n) {
        return (f)_mm512_maskz_loadu_ps(static_cast<__mmask16>((1u << n) - 1u), p);
    }
    // How many texels t of the rows x cols window at p (rows `stride` floats apart, cols at most
    // 16) have t + bias >= against: each row one masked load and compare.
    static int count_window(const float* p, int stride, int rows, int cols, float bias, float against) {
        const __mmask16 m = static_cast<__mmask16>(cols >= 16 ? 0xffffu : (1u << cols) - 1u);
        const __m512 b = _mm512_set1_ps(bias), a = _mm512_set1_ps(against);
        int lit = 0;
        for (int r = 0; r < rows; ++r, p += stride) {
            const __m512 t = _mm512_add_ps(_mm512_maskz_loadu_ps(m, p), b);
            lit += __builtin_popcount(static_cast<unsigned>(_mm512_mask_cmp_ps_mask(m, t, a, _CMP_GE_OQ)));
        }
        return lit;
    }
    // count_window where every row may be read sixteen floats wide: plain loads, the columns past
    // the window dropped once from the rows' summed compares. A window eight texels wide or less
    // reads its rows eight wide, as the AVX2 lanes do.
    static int count_window_whole(const float* p, int stride, int rows, int cols, float bias, float against) {
        if (cols <= 8) return half::count_window_whole(p, stride, rows, cols, bias, against);
        return -_mm512_reduce_add_epi32((__m512i)base::lit_columns(p, stride, rows, cols, bias, against));
    }
    static f permute(f v, i order) { return (f)_mm512_permutexvar_ps((__m512i)order, (__m512)v); }
    static i permute(i v, i order) { return (i)_mm512_permutexvar_epi32((__m512i)order, (__m512i)v); }
    // The set lanes of `bits` first, in order.
    static i compress_order(unsigned bits) {
        return (i)_mm512_maskz_compress_epi32(static_cast<__mmask16>(bits), (__m512i)iota());
    }
    // The order that appends the set lanes of `bits` after the first `count` lanes: lane j takes
    // the ((j - count) mod 16)-th set lane, so the lanes that do not fit come first, in order.
    static i append_order(unsigned bits, int count) {
        return permute(compress_order(bits), (iota() - splat_int(count)) & 15);
    }
    // Writes the lanes whose bit is set, in lane order, to p[0], p[1], ...; returns how many.
    // Stores all sixteen lanes: p must have room for sixteen.
    static int compress_store(float* p, f v, unsigned bits) {
        store(p, permute(v, compress_order(bits)));
        return __builtin_popcount(bits & 0xffffu);
    }
    static int compress_store(int* p, i v, unsigned bits) {
        const i packed = permute(v, compress_order(bits));
        __builtin_memcpy(p, &packed, sizeof packed);
        return __builtin_popcount(bits & 0xffffu);
    }
    static void pow_lanes(const float* base, const float* exponent, float* out, unsigned need) {
        raise_powers<width>(base, exponent, out, need);
    }
};

using ops = basic_ops<avx512_target>;

}  // namespace velmar::gamedev::renderer::simd16
