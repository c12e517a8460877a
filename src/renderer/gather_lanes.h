#pragma once

// Lane-by-lane loads from a table at computed offsets, written once for any vector width: `S` is
// simd4::ops, simd8::ops or simd16::ops. Sixteen lanes use the processor's gather; eight lanes
// load one by one like four (SSE has none), as an AVX2 gather of eight costs more than its eight
// loads on the processors measured. A load gives the stored value, so every width reads the same
// numbers. Include inside the target region of the file that uses the wide ops;
// <immintrin.h> is included here for the names and, by those files, before their target switch.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace velmar::gamedev::renderer::gather_lanes {

// base[index[k]] in lane k.
template <class S>
typename S::f floats(const float* base, typename S::i index) {
    if constexpr (S::width == 16) {
        return (typename S::f)_mm512_i32gather_ps((__m512i)index, base, 4);
    } else {
        typename S::f v;
        for (int k = 0; k < S::width; ++k) v[k] = base[index[k]];
        return v;
    }
}

// The 32-bit word at base + 4 * index[k] in lane k (a pixel's four bytes, red lowest).
template <class S>
typename S::i words(const std::uint8_t* base, typename S::i index) {
    if constexpr (S::width == 16) {
        return (typename S::i)_mm512_i32gather_epi32((__m512i)index, base, 4);
    } else {
        typename S::i v;
        for (int k = 0; k < S::width; ++k) {
            int word;
            __builtin_memcpy(&word, base + 4 * static_cast<std::size_t>(index[k]), 4);
            v[k] = word;
        }
        return v;
    }
}

// A register of 64-bit lanes as wide as `Bytes`.
template <int Bytes>
struct pair_lanes;
template <>
struct pair_lanes<16> {
    typedef long long type __attribute__((vector_size(16)));
};
template <>
struct pair_lanes<32> {
    typedef long long type __attribute__((vector_size(32)));
};

// The 32-bit word at base + 4 * index[k] in lane k of lo and the next one in lane k of hi (a
// bilinear sample's two texels along a row): both come in one 64-bit load, and one in-lane shuffle
// a result puts the words in lane order. Sixteen lanes gather the pairs as 64-bit words, eight
// lanes a gather (half the elements of gathering the words apart), and part them with two
// permutes.
template <class S>
void word_pairs(const void* base, typename S::i index, typename S::i& lo, typename S::i& hi) {
    using vi = typename S::i;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(base);
    if constexpr (S::width == 16) {
        const __m512i at = (__m512i)index;
        const __m512i first = _mm512_i32gather_epi64(_mm512_castsi512_si256(at), bytes, 4);
        const __m512i second = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(at, 1), bytes, 4);
        const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        lo = (vi)_mm512_permutex2var_epi32(first, even, second);
        hi = (vi)_mm512_permutex2var_epi32(first, _mm512_add_epi32(even, _mm512_set1_epi32(1)), second);
    } else {
        const auto at = [&](int k) {
            long long pair;
            __builtin_memcpy(&pair, bytes + 4 * static_cast<std::size_t>(index[k]), 8);
            return pair;
        };
        using pairs = typename pair_lanes<sizeof(vi)>::type;
        // Eight lanes: a takes lanes 0, 1, 4, 5 and b 2, 3, 6, 7; four: a 0, 1 and b 2, 3.
        pairs a, b;
        if constexpr (S::width == 8) {
            a = pairs{at(0), at(1), at(4), at(5)};
            b = pairs{at(2), at(3), at(6), at(7)};
        } else {
            a = pairs{at(0), at(1)};
            b = pairs{at(2), at(3)};
        }
        // Shuffled as floats: one shufps a result.
        using vf = typename S::f;
        const vf wa = reinterpret_cast<vf>(a), wb = reinterpret_cast<vf>(b);
        if constexpr (S::width == 8) {
            lo = reinterpret_cast<vi>(__builtin_shufflevector(wa, wb, 0, 2, 8, 10, 4, 6, 12, 14));
            hi = reinterpret_cast<vi>(__builtin_shufflevector(wa, wb, 1, 3, 9, 11, 5, 7, 13, 15));
        } else {
            lo = reinterpret_cast<vi>(__builtin_shufflevector(wa, wb, 0, 2, 4, 6));
            hi = reinterpret_cast<vi>(__builtin_shufflevector(wa, wb, 1, 3, 5, 7));
        }
    }
}

// words(base, a) and words(base, b) (lanes past `live` are scratch). Sixteen lanes whose words all
// lie within 32 of each other, as when neighbouring pixels sample nearly the same spot, load that
// run of words (nothing past its ends) and pick each lane's from it; the others are gathered.
template <class S>
void words_near(const std::uint8_t* base, typename S::i a, typename S::i b, int live, typename S::i& out_a,
                typename S::i& out_b) {
    if constexpr (S::width == 16) {
        const __mmask16 on = static_cast<__mmask16>(live >= 16 ? 0xffffu : (1u << live) - 1u);
        const int lo = _mm512_mask_reduce_min_epi32(on, _mm512_min_epi32((__m512i)a, (__m512i)b));
        const int hi = _mm512_mask_reduce_max_epi32(on, _mm512_max_epi32((__m512i)a, (__m512i)b));
        if (hi - lo < 32) {
            const int run = hi - lo + 1;
            const int* first = reinterpret_cast<const int*>(base) + lo;
            const __m512i low = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(run >= 16 ? 0xffffu : (1u << run) - 1u), first);
            const __m512i high = _mm512_maskz_loadu_epi32(static_cast<__mmask16>(run > 16 ? (1u << (run - 16)) - 1u : 0u), first + 16);
            const __m512i at = _mm512_set1_epi32(lo);
            out_a = (typename S::i)_mm512_permutex2var_epi32(low, _mm512_sub_epi32((__m512i)a, at), high);
            out_b = (typename S::i)_mm512_permutex2var_epi32(low, _mm512_sub_epi32((__m512i)b, at), high);
            return;
        }
    }
    (void)live;
    out_a = words<S>(base, a);
    out_b = words<S>(base, b);
}

}  // namespace velmar::gamedev::renderer::gather_lanes
