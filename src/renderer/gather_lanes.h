#pragma once

// Lane-by-lane loads from a table at computed offsets, written once for any vector width: `S` is
// simd4::ops, simd8::ops or simd16::ops. Sixteen and eight lanes use the processor's gather, four
// lanes (SSE has none) load one by one. A load gives the stored value, so every width reads the
// same numbers. Include inside the target region of the file that uses the wide ops;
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
    } else if constexpr (S::width == 8) {
        return (typename S::f)_mm256_i32gather_ps(base, (__m256i)index, 4);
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
    } else if constexpr (S::width == 8) {
        return (typename S::i)_mm256_i32gather_epi32(reinterpret_cast<const int*>(base), (__m256i)index, 4);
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

}  // namespace velmar::gamedev::renderer::gather_lanes
