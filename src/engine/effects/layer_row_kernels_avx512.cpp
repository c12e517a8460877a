// The plain-layer row kernels sixteen pixels at a time in AVX-512 registers.
// Every header is included before the target switch, so no inline function shared with other files
// gets these instructions; called only when the processor has them (renderer/vector_path.h, and
// the byte and word instructions, which layer_row_kernels_avx512 checks for).

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/effects/layer_row_kernels.h"

// clang ignores GCC's target pragma; its attribute region gives every function defined below
// (template instances and lambdas included) the same target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512dq,avx2,fma")
#endif

namespace velmar::gamedev::engine::playback {
namespace {

constexpr int lane_width = 16;
typedef float lane_f __attribute__((vector_size(64)));
typedef std::int32_t lane_i __attribute__((vector_size(64)));
typedef std::uint32_t lane_u __attribute__((vector_size(64)));

// Sixteen lanes wait on the divider: c / 255 without it makes a layer row about 12% faster.
constexpr bool lane_units_by_product = true;

constexpr bool lane_permutes = true;
#define TINDREL_LANE_PERMUTE
inline lane_f lane_permute(lane_f v, lane_i rel) {
    return reinterpret_cast<lane_f>(_mm512_maskz_permutexvar_ps(static_cast<__mmask16>(0xFFFF), reinterpret_cast<__m512i>(rel),
                                                                reinterpret_cast<__m512>(v)));
}

// The zero-masked form: the plain one reads an undefined register that gcc warns about.
inline lane_f lane_sqrt(lane_f v) {
    return reinterpret_cast<lane_f>(_mm512_maskz_sqrt_ps(static_cast<__mmask16>(0xFFFF), reinterpret_cast<__m512>(v)));
}

// The zero-masked forms, as for the square root.
inline lane_f lane_max(lane_f a, lane_f b) {
    return reinterpret_cast<lane_f>(_mm512_maskz_max_ps(static_cast<__mmask16>(0xFFFF), reinterpret_cast<__m512>(a), reinterpret_cast<__m512>(b)));
}
inline lane_f lane_min(lane_f a, lane_f b) {
    return reinterpret_cast<lane_f>(_mm512_maskz_min_ps(static_cast<__mmask16>(0xFFFF), reinterpret_cast<__m512>(a), reinterpret_cast<__m512>(b)));
}

#define TINDREL_LANE_FMA
inline lane_f lane_fma(lane_f a, lane_f b, lane_f c) {
    return reinterpret_cast<lane_f>(
        _mm512_fmadd_ps(reinterpret_cast<__m512>(a), reinterpret_cast<__m512>(b), reinterpret_cast<__m512>(c)));
}

// One rounding instruction instead of the two conversions there and back (zero-masked, as above).
inline lane_f lane_trunc(lane_f v) {
    return reinterpret_cast<lane_f>(_mm512_maskz_roundscale_ps(static_cast<__mmask16>(0xFFFF), reinterpret_cast<__m512>(v),
                                                               _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

inline bool lane_any(lane_i m) {
    return _mm512_test_epi32_mask(reinterpret_cast<__m512i>(m), reinterpret_cast<__m512i>(m)) != 0;
}

// Sixteen pixels row[indices[j]]. Columns of an enlarged picture reach only a few neighbouring
// pixels: when all lie within sixteen of the first, one load (of the pixels from the first on,
// as far as the row goes) and a permute take them; otherwise the gather instruction, which is
// slower.
inline lane_u lane_gather(const std::uint8_t* row, int row_width, const int* indices) {
    const __m512i at = _mm512_loadu_si512(indices);
    const int base = indices[0];
    const __m512i rel = _mm512_sub_epi32(at, _mm512_set1_epi32(base));
    if (_mm512_cmplt_epu32_mask(rel, _mm512_set1_epi32(16)) == static_cast<__mmask16>(0xFFFF)) {
        const int left = row_width - base;
        const __mmask16 used = left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1u);
        const __m512i pixels = _mm512_maskz_loadu_epi32(used, row + static_cast<std::size_t>(base) * 4u);
        return reinterpret_cast<lane_u>(_mm512_maskz_permutexvar_epi32(static_cast<__mmask16>(0xFFFF), rel, pixels));
    }
    return reinterpret_cast<lane_u>(
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), static_cast<__mmask16>(0xFFFF), at, row, 4));
}

// The same sixteen bytes in each 128-bit quarter (zero-masked, as above).
inline __m512i quarters(__m128i q) { return _mm512_maskz_broadcast_i32x4(static_cast<__mmask16>(0xFFFF), q); }

// Byte C of each pixel by one byte shuffle where the shift and mask forms take two.
#define TINDREL_LANE_BYTES
template <int C>
inline lane_i lane_byte(lane_u v) {
    if constexpr (C == 0) {
        return reinterpret_cast<lane_i>(v & 255u);
    } else if constexpr (C == 3) {
        return reinterpret_cast<lane_i>(v >> 24);
    } else {
        constexpr char z = -1;
        const __m512i pick = quarters(_mm_setr_epi8(C, z, z, z, C + 4, z, z, z, C + 8, z, z, z, C + 12, z, z, z));
        return reinterpret_cast<lane_i>(_mm512_shuffle_epi8(reinterpret_cast<__m512i>(v), pick));
    }
}

// r | g << 8 | b << 16 | 255 << 24 of channels 0..255 by two saturating packs and a byte shuffle
// in each 128-bit quarter, as the AVX2 path does in each half: channels below 0 come out 0, and
// those from 256 to 32767 255.
constexpr bool lane_pack_saturates = true;
#define TINDREL_LANE_PACK_SATURATES
inline lane_u lane_pack_opaque(lane_u r, lane_u g, lane_u b) {
    const __m512i rg = _mm512_packus_epi32(reinterpret_cast<__m512i>(r), reinterpret_cast<__m512i>(g));
    const __m512i ba = _mm512_packus_epi32(reinterpret_cast<__m512i>(b), _mm512_set1_epi32(255));
    const __m512i planar = _mm512_packus_epi16(rg, ba);
    const __m512i order = quarters(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    return reinterpret_cast<lane_u>(_mm512_shuffle_epi8(planar, order));
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

#include "engine/effects/layer_row_lanes.h"

#undef TINDREL_LANE_BYTES
#undef TINDREL_LANE_PACK_SATURATES
#undef TINDREL_LANE_FMA

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace velmar::gamedev::engine::playback {

// Outside the target region: a processor with the other AVX-512 parts but not the byte and word
// instructions takes the AVX2 kernels, which give the same bytes.
const layer_row_kernels& layer_row_kernels_avx512() {
    static const bool byte_words = __builtin_cpu_supports("avx512bw") != 0;
    return byte_words ? these_kernels : layer_row_kernels_avx2();
}

}  // namespace velmar::gamedev::engine::playback
