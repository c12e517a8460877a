#pragma once

// Sixteen floats at a time in AVX-512 registers, with the lit span's powers raised in them too.
// Include only where AVX-512 code is compiled (after `#pragma GCC target`) and call only where
// vector_pow_usable() holds. Each operation gives, lane by lane, the scalar operation's IEEE
// result, like simd4.h and simd8.h.

#include <immintrin.h>

#include "renderer/vector_pow_avx512.h"

namespace velmar::gamedev::renderer::simd16 {

typedef float v16f __attribute__((vector_size(64)));
typedef int v16i __attribute__((vector_size(64)));

// A template of the target it is built for, like simd8::basic_ops.
template <class Target>
struct basic_ops {
    using f = v16f;
    using i = v16i;
    static constexpr int width = 16;
    static f load(const float* p) {
        f v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, f v) { __builtin_memcpy(p, &v, sizeof v); }
    static f splat(float x) { return f{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    static f sqrt(f v) { return (f)_mm512_sqrt_ps((__m512)v); }
    // std::max(0.0f, v): NaN gives 0.
    static f max0(f v) { return (splat(0.0f) < v) ? v : splat(0.0f); }
    static f clamp01(f v) { return (v < splat(0.0f)) ? splat(0.0f) : ((splat(1.0f) < v) ? splat(1.0f) : v); }
    static i all_lanes(bool b) { return splat_int(b ? -1 : 0); }
    // clamp_nan_low(v, 0, hi).
    static f clamp(f v, float hi) { return (splat(0.0f) < v) ? ((v < splat(hi)) ? v : splat(hi)) : splat(0.0f); }
    // to_channel as a float: 0 for NaN and below, 255 at and above, else truncated.
    static f channel(f v) {
        const f c = (splat(0.0f) < v) ? ((v >= splat(255.0f)) ? splat(255.0f) : v) : splat(0.0f);
        return __builtin_convertvector(__builtin_convertvector(c, i), f);
    }
    // Bytes to floats, lane by lane.
    static f from_bytes(const unsigned char* p) {
        typedef unsigned char bytes __attribute__((vector_size(16)));
        bytes b;
        __builtin_memcpy(&b, p, sizeof b);
        return __builtin_convertvector(__builtin_convertvector(b, i), f);
    }
    // static_cast<std::uint8_t>(static_cast<int>(v)) for values that fit an int, as ints.
    static i truncate_to_byte(f v) { return __builtin_convertvector(v, i) & 255; }
    static i iota() { return i{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }
    static i splat_int(int x) { return i{x, x, x, x, x, x, x, x, x, x, x, x, x, x, x, x}; }
    static f to_float(i v) { return __builtin_convertvector(v, f); }
    // One bit per lane, lane 0 lowest.
    static unsigned mask_bits(i m) { return _mm512_movepi32_mask((__m512i)m); }
    // The first `n` floats at p (n below the width), zeros after; reads nothing past them.
    static f load_partial(const float* p, int n) {
        return (f)_mm512_maskz_loadu_ps(static_cast<__mmask16>((1u << n) - 1u), p);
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
    // out[k] = std::pow(base[k], exponent[k]) for the lanes set in `need`, to the bit: eight lanes
    // at a time in registers, the library's slow cases one by one.
    static void pow_lanes(const float* base, const float* exponent, float* out, unsigned need) {
        for (int half = 0; half < width; half += 8) {
            const unsigned lanes = (need >> half) & 0xffu;
            if (lanes == 0) continue;
            for (unsigned left = pow8::raise_lanes(base + half, exponent + half, out + half, lanes); left != 0;
                 left &= left - 1u) {
                const int k = half + __builtin_ctz(left);
                out[k] = __builtin_powf(base[k], exponent[k]);
            }
        }
    }
};

struct avx512_target;
using ops = basic_ops<avx512_target>;

}  // namespace velmar::gamedev::renderer::simd16
