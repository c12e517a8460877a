#pragma once

// Eight floats at a time in AVX registers. Include only inside an AVX2 target region (see
// lit_span_avx2.cpp) and call only after checking the processor has it. Each
// operation gives, lane by lane, the scalar operation's IEEE result, like simd4.h.

#include <immintrin.h>

#include "renderer/simd_lanes.h"

namespace velmar::gamedev::renderer::simd8 {

typedef float v8f __attribute__((vector_size(32)));
typedef int v8i __attribute__((vector_size(32)));

// For each 8-bit lane mask, the set lanes' indices in order, four bits each, lowest first, and
// how many lanes are set.
struct compress_table {
    unsigned order[256];
    unsigned char count[256];
    constexpr compress_table() : order{}, count{} {
        for (unsigned m = 0; m < 256; ++m) {
            unsigned packed = 0, n = 0;
            for (unsigned k = 0; k < 8; ++k) {
                if ((m >> k) & 1u) packed |= k << (4 * n++);
            }
            order[m] = packed;
            count[m] = static_cast<unsigned char>(n);
        }
    }
};
inline constexpr compress_table compress_orders{};

// A template of the target it is built for, so the AVX2 and AVX-512 files each get their own
// copies of these functions and neither file's copy can stand in for the other's.
template <class Target>
struct basic_ops : simd_lanes::lane_ops<basic_ops<Target>, v8f, v8i, 8> {
    using base = simd_lanes::lane_ops<basic_ops<Target>, v8f, v8i, 8>;
    using typename base::f;
    using typename base::i;
    using base::store;
    static f splat(float x) { return f{x, x, x, x, x, x, x, x}; }
    static i splat_int(int x) { return i{x, x, x, x, x, x, x, x}; }
    static i iota() { return i{0, 1, 2, 3, 4, 5, 6, 7}; }
    static f sqrt(f v) { return __builtin_ia32_sqrtps256(v); }
    // std::floor in one rounding (whole numbers, infinities and -0 as they are, NaN stays NaN).
    static f floor(f v) { return (f)_mm256_floor_ps((__m256)v); }
    // One bit per lane, lane 0 lowest.
    static unsigned mask_bits(i m) {
        return static_cast<unsigned>(__builtin_ia32_movmskps256(reinterpret_cast<f>(m)));
    }
    // The first `n` floats at p (n below the width), zeros after; reads nothing past them.
    static f load_partial(const float* p, int n) {
        const i mask = iota() < splat_int(n);
        return __builtin_ia32_maskloadps256(reinterpret_cast<const f*>(p), mask);
    }
    // Writes the lanes whose bit is set, in lane order, to p[0], p[1], ...; returns how many.
    // Stores all eight lanes: p must have room for eight.
    static i compress_order(unsigned bits) {
        const i packed = splat_int(static_cast<int>(compress_orders.order[bits & 255u]));
        return (packed >> i{0, 4, 8, 12, 16, 20, 24, 28}) & 7;
    }
    static int compress_store(float* p, f v, unsigned bits) {
        store(p, __builtin_ia32_permvarsf256(v, compress_order(bits)));
        return compress_orders.count[bits & 255u];
    }
    static int compress_store(int* p, i v, unsigned bits) {
        const i packed = __builtin_ia32_permvarsi256(v, compress_order(bits));
        __builtin_memcpy(p, &packed, sizeof packed);
        return compress_orders.count[bits & 255u];
    }
    // How many texels t of the rows x cols window at p (rows `stride` floats apart, cols at most
    // 8) have t + bias >= against: the column mask made once, each row one masked load and compare.
    static int count_window(const float* p, int stride, int rows, int cols, float bias, float against) {
        const i columns = iota() < splat_int(cols);
        const f b = splat(bias), a = splat(against);
        int lit = 0;
        for (int r = 0; r < rows; ++r, p += stride) {
            const f t = __builtin_ia32_maskloadps256(reinterpret_cast<const f*>(p), columns) + b;
            lit += __builtin_popcount(mask_bits((t >= a) & columns));
        }
        return lit;
    }
    // count_window where every row may be read eight floats wide: plain loads, the texels past the
    // window masked off after the compare (a masked load costs several times a plain one here).
    // The rows' compares (-1 where a texel is lit) are summed in lanes, the columns past the window
    // dropped once and the lanes added at the end: no mask and count per row.
    static int count_window_whole(const float* p, int stride, int rows, int cols, float bias, float against) {
        const i sum = base::lit_columns(p, stride, rows, cols, bias, against);
        const __m128i half = _mm_add_epi32(_mm256_castsi256_si128((__m256i)sum), _mm256_extracti128_si256((__m256i)sum, 1));
        const __m128i quarter = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
        return -_mm_cvtsi128_si32(_mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 1)));
    }
    // Eight bytes to ints in one widening (the generic conversion goes a byte at a time).
    static i byte_ints(const unsigned char* p) {
        return (i)_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    // The low byte of each lane into eight bytes at p, picked by one shuffle.
    static void store_bytes(unsigned char* p, i n) {
        typedef unsigned char lane_bytes __attribute__((vector_size(32)));
        typedef unsigned char bytes __attribute__((vector_size(8)));
        const lane_bytes b = reinterpret_cast<lane_bytes>(n);
        const bytes low = __builtin_shufflevector(b, b, 0, 4, 8, 12, 16, 20, 24, 28);
        __builtin_memcpy(p, &low, sizeof low);
    }
};

struct avx2_target;
using ops = basic_ops<avx2_target>;

}  // namespace velmar::gamedev::renderer::simd8
