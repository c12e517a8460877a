// The plain-layer row kernels eight pixels at a time in AVX registers.
// Every header is included before the target switch, so no inline function shared with other files
// gets these instructions; called only when the processor has them (renderer/vector_path.h).

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/effects/layer_row_kernels.h"

// clang ignores GCC's target pragma; its attribute region gives every function defined below
// (template instances and lambdas included) the same target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace velmar::gamedev::engine::playback {
namespace {

constexpr int lane_width = 8;
typedef float lane_f __attribute__((vector_size(32)));
typedef std::int32_t lane_i __attribute__((vector_size(32)));
typedef std::uint32_t lane_u __attribute__((vector_size(32)));

// Eight lanes: on the 8-core EPYC a group waits on the divider, and c / 255 by its three-operation
// product form draws a 320x180 picture stretched over full HD about 24% faster (13.2 ms to
// 10.0 ms on one thread); on the Xeon the division measured about 6% faster.
constexpr bool lane_units_by_product = true;

constexpr bool lane_permutes = true;
#define TINDREL_LANE_PERMUTE
inline lane_f lane_permute(lane_f v, lane_i rel) {
    return reinterpret_cast<lane_f>(
        _mm256_permutevar8x32_ps(reinterpret_cast<__m256>(v), reinterpret_cast<__m256i>(rel)));
}

inline lane_f lane_sqrt(lane_f v) { return reinterpret_cast<lane_f>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v))); }

inline lane_f lane_max(lane_f a, lane_f b) {
    return reinterpret_cast<lane_f>(_mm256_max_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
}
inline lane_f lane_min(lane_f a, lane_f b) {
    return reinterpret_cast<lane_f>(_mm256_min_ps(reinterpret_cast<__m256>(a), reinterpret_cast<__m256>(b)));
}

// One rounding instruction instead of the two conversions there and back.
inline lane_f lane_trunc(lane_f v) {
    return reinterpret_cast<lane_f>(_mm256_round_ps(reinterpret_cast<__m256>(v), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
}

inline bool lane_any(lane_i m) {
    return _mm256_testz_si256(reinterpret_cast<__m256i>(m), reinterpret_cast<__m256i>(m)) == 0;
}

// Eight pixels row[indices[j]]. Columns of an enlarged picture reach only a few neighbouring
// pixels: when all lie within eight of the first, one load (of the pixels from the first on, as
// far as the row goes) and a permute take them; otherwise one plain load a lane (on the EPYC the
// gather instruction costs more than its eight loads). The masked load only where the row ends
// within the eight: on the EPYC it is far slower than a plain one.
inline lane_u lane_gather(const std::uint8_t* row, int row_width, const int* indices) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices));
    const int base = indices[0];
    const __m256i rel = _mm256_sub_epi32(at, _mm256_set1_epi32(base));
    // rel in 0..7 as unsigned: its value with the low three bits cleared is zero.
    const __m256i high = _mm256_andnot_si256(_mm256_set1_epi32(7), rel);
    if (_mm256_testz_si256(high, high) != 0) {
        const std::uint8_t* from = row + static_cast<std::size_t>(base) * 4u;
        __m256i pixels;
        if (row_width - base >= 8) {
            pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        } else {
            const __m256i used = _mm256_cmpgt_epi32(_mm256_set1_epi32(row_width - base),
                                                    _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            pixels = _mm256_maskload_epi32(reinterpret_cast<const int*>(from), used);
        }
        return reinterpret_cast<lane_u>(_mm256_permutevar8x32_epi32(pixels, rel));
    }
    lane_u pixels;
    for (int k = 0; k < lane_width; ++k) {
        std::uint32_t pixel;
        __builtin_memcpy(&pixel, row + static_cast<std::size_t>(static_cast<unsigned>(indices[k])) * 4u, 4);
        pixels[k] = pixel;
    }
    return pixels;
}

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
        const __m256i pick = _mm256_setr_epi8(C, z, z, z, C + 4, z, z, z, C + 8, z, z, z, C + 12, z, z, z,
                                              C, z, z, z, C + 4, z, z, z, C + 8, z, z, z, C + 12, z, z, z);
        return reinterpret_cast<lane_i>(_mm256_shuffle_epi8(reinterpret_cast<__m256i>(v), pick));
    }
}

// r | g << 8 | b << 16 | 255 << 24 of channels 0..255 by two saturating packs (which leave them
// as they are) and a byte shuffle. Channels below 0 come out 0, and those from 256 to 32767 255:
// the second pack reads the first's results as signed 16-bit values.
constexpr bool lane_pack_saturates = true;
#define TINDREL_LANE_PACK_SATURATES
inline lane_u lane_pack_opaque(lane_u r, lane_u g, lane_u b) {
    const __m256i rg = _mm256_packus_epi32(reinterpret_cast<__m256i>(r), reinterpret_cast<__m256i>(g));
    const __m256i ba = _mm256_packus_epi32(reinterpret_cast<__m256i>(b), _mm256_set1_epi32(255));
    // Per half: r0..r3, g0..g3, b0..b3 and four 255s as bytes, then one pixel a four bytes.
    const __m256i planar = _mm256_packus_epi16(rg, ba);
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                           0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return reinterpret_cast<lane_u>(_mm256_shuffle_epi8(planar, order));
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback

#include "engine/effects/layer_row_lanes.h"

namespace velmar::gamedev::engine::playback {

const layer_row_kernels& layer_row_kernels_avx2() { return these_kernels; }

}  // namespace velmar::gamedev::engine::playback

#undef TINDREL_LANE_BYTES
#undef TINDREL_LANE_PACK_SATURATES

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
