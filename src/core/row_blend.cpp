/*
 * Composites rows of 4-byte pixels, colour in bytes 0 to 2 and alpha in byte 3, onto a destination
 * row with vector instructions. The public blend functions turn away empty rows, read one
 * process-wide path setting and pass the row to an SSE2 or AVX2 kernel. The kernels work in groups
 * of four or eight pixels, with a cheap 16-bit route for groups whose alphas allow it and a 32-bit
 * route with weights per pixel for the rest. Leftover pixels go to a narrower kernel, the
 * one-pixel rule or a padded group. The setting may change between rows, so the kernels have to
 * agree byte for byte.
 */
#include "core/row_blend.h"

#include <immintrin.h>

#include <atomic>
#include <cstring>

#include "core/isa_cap.h"
#include "core/pixel_blend.h"

// The blend of one pixel, in 32-bit lanes (one pixel a lane), exactly as blend_over_integer does it:
//   oa = (da * (255 - a) + 127) / 255 + a          (never above 255)
//   w  = (a * 255 + oa / 2) / oa                    (a float division of exact integers below 2^17 by at
//                                                    most 255: truncated, it is the integer quotient)
//   c  = (dc * (255 - w) + sc * w + 127) / 255      (dc and sc paired in 16-bit halves, one madd)
// x / 255 is (x + 1 + (x >> 8)) >> 8 for every x below 65535; the sums stay below 65153.
// Where a group of pixels shares one source and one destination alpha (most of a panel over an opaque
// frame), oa and w are the same for all of them: they come from the scalar rule once, and the channels
// are blended in 16-bit lanes, c = (dc * (255 - w) + sc * w + 127) / 255 as before.

namespace velmar::gamedev::core {

namespace {

// 32-bit lanes: for x = 32512 the sum is 32512 + 1 + 127 = 32640, and 32640 >> 8 = 127, the
// integer quotient. The formula first fails at 65535, where it gives 256 instead of 257.
__m128i div255_sse2(__m128i x) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_set1_epi32(1)), _mm_srli_epi32(x, 8)), 8);
}

// oa and w of blend_over_integer for source alpha a (1..255) over destination alpha da.
struct pair_weights {
    std::uint32_t oa = 0;
    // The source colour's share in 255ths, 0 to 255; the destination colour gets 255 - w.
    std::uint32_t w = 0;
};

// Alpha a has to be at least 1: a = 0 over da = 0 would make oa 0 and the second division a
// division by zero. For a = 128 over da = 128, oa = 16383 / 255 + 128 = 192 and w = (32640 + 96) /
// 192 = 170, which leaves 85 for the destination. Over an opaque pixel oa is 255 and w is a
// itself.
pair_weights weights_for(std::uint32_t a, std::uint32_t da) {
    pair_weights p;
    p.oa = (da * (255u - a) + 127u) / 255u + a;
    p.w = (a * 255u + p.oa / 2u) / p.oa;
    return p;
}

// 16-bit lanes: x / 255 for x below 65535.
__m128i div255_16_sse2(__m128i x) {
    // The largest sum passed in, 65152, grows to 65152 + 1 + 254 = 65407 before the shift, so it
    // still fits an unsigned 16-bit lane.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Four pixels that share their weights: channels as (d * keep + add) / 255 with add = s * w + 127, alpha oa.
__m128i blend4_shared_sse2(__m128i d, __m128i keep, __m128i add_lo, __m128i add_hi, __m128i alpha) {
    const __m128i zero = _mm_setzero_si128();
    // Bytes widen to 16 bits, two pixels in lo and two in hi. A product is at most 65025, so its
    // low 16 bits are all of it, and because keep and w add up to 255 the full sum stays within
    // 65152. The quotients are then at most 255, and the pack clips nothing.
    const __m128i lo = div255_16_sse2(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), keep), add_lo));
    const __m128i hi = div255_16_sse2(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), keep), add_hi));
    // The alpha lane went through the colour formula as well, but its result has no meaning, so it
    // is masked off and replaced by oa.
    return _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF)), alpha);
}

// Four pixels d under alpha a (1..255 a lane); s0, s1, s2 hold the source channels shifted to bit 16.
__m128i blend4_sse2(__m128i d, __m128i a, __m128i s0, __m128i s1, __m128i s2) {
    const __m128i ff = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi32(127);
    const __m128i da = _mm_srli_epi32(d, 24);
    // SSE2 has no 32-bit low multiply. Both factors are at most 255, so the 16-bit multiply leaves
    // the whole product in the low half of each 32-bit lane and zero in the high half.
    const __m128i oa = _mm_add_epi32(div255_sse2(_mm_add_epi32(_mm_mullo_epi16(da, _mm_sub_epi32(ff, a)), half)), a);
    const __m128i num = _mm_add_epi32(_mm_mullo_epi16(a, ff), _mm_srli_epi32(oa, 1));
    // A clear source pixel over a clear destination has oa = 0. The floor of 1 turns 0 / 0 into 0
    // / 1, so w becomes 0 and no NaN reaches the integer conversion.
    const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(num), _mm_max_ps(_mm_cvtepi32_ps(oa), _mm_set1_ps(1.0f)));
    const __m128i w = _mm_cvttps_epi32(q);
    // The low half of each lane holds 255 - w and the high half w. In c0, c1 and c2 the
    // destination channel sits in the low half and the source channel at bit 16, so one madd gives
    // dc * (255 - w) + sc * w. The two layouts have to match, or each colour would get the other's
    // weight.
    const __m128i weights = _mm_or_si128(_mm_sub_epi32(ff, w), _mm_slli_epi32(w, 16));
    const __m128i c0 = _mm_or_si128(_mm_and_si128(d, ff), s0);
    const __m128i c1 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(d, 8), ff), s1);
    const __m128i c2 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(d, 16), ff), s2);
    const __m128i r = div255_sse2(_mm_add_epi32(_mm_madd_epi16(c0, weights), half));
    const __m128i g = div255_sse2(_mm_add_epi32(_mm_madd_epi16(c1, weights), half));
    const __m128i b = div255_sse2(_mm_add_epi32(_mm_madd_epi16(c2, weights), half));
    return _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(b, 16), _mm_slli_epi32(oa, 24)));
}

// Blends one colour over a row; a has to be at least 1 because weights_for divides by oa. The
// weights carry over from group to group and are worked out again only when a uniform group brings
// a new destination alpha, so a row over an opaque frame computes them once.
void color_row_sse2(std::uint8_t* dst, std::int64_t count, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a) {
    const __m128i av = _mm_set1_epi32(a);
    const __m128i s0 = _mm_set1_epi32(static_cast<int>(r) << 16);
    const __m128i s1 = _mm_set1_epi32(static_cast<int>(g) << 16);
    const __m128i s2 = _mm_set1_epi32(static_cast<int>(b) << 16);
    // No alpha equals -1, so the first group cannot match the zeroed weights below.
    int known_da = -1;
    __m128i keep = _mm_setzero_si128(), add = _mm_setzero_si128(), alpha = _mm_setzero_si128();
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(dst + i * 4);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i da = _mm_srli_epi32(d, 24);
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(da, _mm_set1_epi32(known_da)))) != 0xF) {
            const int first = dst[i * 4 + 3];
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(da, _mm_set1_epi32(first)))) != 0xF) {
                // The four destination alphas differ, so each pixel gets its own weights. The
                // cached ones stay untouched and still fit the next group that has known_da.
                _mm_storeu_si128(p, blend4_sse2(d, av, s0, s1, s2));
                continue;
            }
            known_da = first;
            const pair_weights pw = weights_for(a, static_cast<std::uint32_t>(first));
            keep = _mm_set1_epi16(static_cast<short>(255u - pw.w));
            // A term can reach 65152, beyond the range of short; the cast keeps its 16 bits, and
            // the later additions and shifts treat them as unsigned. The colour is the same for
            // every pixel, so this one register serves as both add_lo and add_hi.
            add = _mm_setr_epi16(static_cast<short>(r * pw.w + 127u), static_cast<short>(g * pw.w + 127u),
                                 static_cast<short>(b * pw.w + 127u), 0, static_cast<short>(r * pw.w + 127u),
                                 static_cast<short>(g * pw.w + 127u), static_cast<short>(b * pw.w + 127u), 0);
            alpha = _mm_set1_epi32(static_cast<int>(pw.oa << 24));
        }
        _mm_storeu_si128(p, blend4_shared_sse2(d, keep, add, add, alpha));
    }
    // At most three pixels are left here, each done by the one-pixel rule that the groups
    // reproduce.
    for (; i < count; ++i) blend_over_integer(dst + i * 4, r, g, b, a);
}

// Each group of four takes the cheapest case that fits: all clear leaves dst unwritten, all opaque
// copies src without reading dst, one alpha pair shared by the group uses cached weights, and
// everything else gets weights per pixel.
void pixel_row_sse2(const std::uint8_t* src, std::uint8_t* dst, std::int64_t count) {
    const __m128i ff = _mm_set1_epi32(255);
    const __m128i third = _mm_set1_epi32(0x00FF0000);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half16 = _mm_set1_epi16(127);
    // The weights of the last group whose pixels all shared one (source alpha, destination alpha) key.
    int known_key = -1;
    __m128i keep = zero, w16 = zero, alpha = zero;
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        __m128i* p = reinterpret_cast<__m128i*>(dst + i * 4);
        const __m128i a = _mm_srli_epi32(s, 24);
        const __m128i clear = _mm_cmpeq_epi32(a, zero);
        const int clear_bits = _mm_movemask_ps(_mm_castsi128_ps(clear));
        if (clear_bits == 0xF) continue;
        if (clear_bits == 0 && _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, ff))) == 0xF) {
            _mm_storeu_si128(p, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(p);
        // A group with a clear pixel must not get this far, since weights_for needs a source alpha
        // of at least 1.
        if (clear_bits == 0) {
            // Both alphas packed into one number, so a single compare checks the pair: source
            // alpha 128 over an opaque pixel gives 128 * 256 + 255 = 33023. Keys run from 0 to
            // 65535, so the initial known_key of -1 matches none of them.
            const __m128i key = _mm_or_si128(_mm_slli_epi32(a, 8), _mm_srli_epi32(d, 24));
            int shared = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(key, _mm_set1_epi32(known_key))));
            if (shared != 0xF) {
                const int first = src[i * 4 + 3] << 8 | dst[i * 4 + 3];
                shared = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(key, _mm_set1_epi32(first))));
                if (shared == 0xF) {
                    known_key = first;
                    const pair_weights pw = weights_for(static_cast<std::uint32_t>(first >> 8),
                                                        static_cast<std::uint32_t>(first & 255));
                    keep = _mm_set1_epi16(static_cast<short>(255u - pw.w));
                    w16 = _mm_set1_epi16(static_cast<short>(pw.w));
                    alpha = _mm_set1_epi32(static_cast<int>(pw.oa << 24));
                }
            }
            if (shared == 0xF) {
                // Only w can be cached here. The source colours differ from pixel to pixel, so s *
                // w + 127 is computed for each half of the group.
                const __m128i add_lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), w16), half16);
                const __m128i add_hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), w16), half16);
                _mm_storeu_si128(p, blend4_shared_sse2(d, keep, add_lo, add_hi, alpha));
                continue;
            }
        }
        // Moves each source channel to bits 16 to 23, where blend4_sse2 expects it; the third
        // channel is already there and only needs the mask.
        const __m128i s0 = _mm_slli_epi32(_mm_and_si128(s, ff), 16);
        const __m128i s1 = _mm_and_si128(_mm_slli_epi32(s, 8), third);
        const __m128i s2 = _mm_and_si128(s, third);
        const __m128i out = blend4_sse2(d, a, s0, s1, s2);
        // Clear pixels get their destination bytes back, the others the blend. An opaque pixel in
        // a mixed group needs no case of its own: oa and w are both 255, and (sc * 255 + 127) /
        // 255 is sc again.
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out)));
    }
    for (; i < count; ++i) {
        const std::uint8_t* s = src + i * 4;
        if (s[3] == 255)
            std::memcpy(dst + i * 4, s, 4);
        else
            blend_over_integer(dst + i * 4, s[0], s[1], s[2], s[3]);
    }
}

// Lets single functions use AVX2 while the rest of the file stays at the baseline instruction set.
// A function marked with it may run only after the processor check in blend_path_supported, or it
// stops on an illegal instruction.
#define TINDREL_AVX2 __attribute__((target("avx2")))

TINDREL_AVX2 inline __m256i div255_avx2(__m256i x) {
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_srli_epi32(x, 8)),
                             8);
}

// The arithmetic of blend4_sse2 on eight lanes, step for step; a change to one has to be made in
// the other, or the picture would depend on the processor.
TINDREL_AVX2 inline __m256i blend8_avx2(__m256i d, __m256i a, __m256i s0, __m256i s1, __m256i s2) {
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256i half = _mm256_set1_epi32(127);
    const __m256i da = _mm256_srli_epi32(d, 24);
    const __m256i oa =
        _mm256_add_epi32(div255_avx2(_mm256_add_epi32(_mm256_mullo_epi16(da, _mm256_sub_epi32(ff, a)), half)), a);
    const __m256i num = _mm256_add_epi32(_mm256_mullo_epi16(a, ff), _mm256_srli_epi32(oa, 1));
    const __m256 q =
        _mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_max_ps(_mm256_cvtepi32_ps(oa), _mm256_set1_ps(1.0f)));
    const __m256i w = _mm256_cvttps_epi32(q);
    const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(ff, w), _mm256_slli_epi32(w, 16));
    const __m256i c0 = _mm256_or_si256(_mm256_and_si256(d, ff), s0);
    const __m256i c1 = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(d, 8), ff), s1);
    const __m256i c2 = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(d, 16), ff), s2);
    const __m256i r = div255_avx2(_mm256_add_epi32(_mm256_madd_epi16(c0, weights), half));
    const __m256i g = div255_avx2(_mm256_add_epi32(_mm256_madd_epi16(c1, weights), half));
    const __m256i b = div255_avx2(_mm256_add_epi32(_mm256_madd_epi16(c2, weights), half));
    return _mm256_or_si256(_mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
                           _mm256_or_si256(_mm256_slli_epi32(b, 16), _mm256_slli_epi32(oa, 24)));
}

TINDREL_AVX2 inline __m256i div255_16_avx2(__m256i x) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)),
                             8);
}

TINDREL_AVX2 inline __m256i blend8_shared_avx2(__m256i d, __m256i keep, __m256i add_lo, __m256i add_hi,
                                               __m256i alpha) {
    const __m256i zero = _mm256_setzero_si256();
    // The AVX2 unpacks work inside each 128-bit half, so lo holds pixels 0, 1, 4, 5 and hi holds
    // 2, 3, 6, 7. The pack below also works by halves and restores the order.
    const __m256i lo =
        div255_16_avx2(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keep), add_lo));
    const __m256i hi =
        div255_16_avx2(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keep), add_hi));
    return _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF)), alpha);
}

// The mask comes from a 32-bit compare, so each lane is all ones or all zeros and its sign bit
// speaks for the whole lane.
TINDREL_AVX2 inline bool all8(__m256i mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)) == 0xFF; }

// Same caching as color_row_sse2, with the same need for a to be at least 1; a group counts as
// uniform only when all eight destination alphas agree.
TINDREL_AVX2 void color_row_avx2(std::uint8_t* dst, std::int64_t count, std::uint8_t r, std::uint8_t g,
                                 std::uint8_t b, std::uint8_t a) {
    const __m256i av = _mm256_set1_epi32(a);
    const __m256i s0 = _mm256_set1_epi32(static_cast<int>(r) << 16);
    const __m256i s1 = _mm256_set1_epi32(static_cast<int>(g) << 16);
    const __m256i s2 = _mm256_set1_epi32(static_cast<int>(b) << 16);
    int known_da = -1;
    __m256i keep = _mm256_setzero_si256(), add = _mm256_setzero_si256(), alpha = _mm256_setzero_si256();
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(dst + i * 4);
        const __m256i d = _mm256_loadu_si256(p);
        const __m256i da = _mm256_srli_epi32(d, 24);
        if (!all8(_mm256_cmpeq_epi32(da, _mm256_set1_epi32(known_da)))) {
            const int first = dst[i * 4 + 3];
            if (!all8(_mm256_cmpeq_epi32(da, _mm256_set1_epi32(first)))) {
                _mm256_storeu_si256(p, blend8_avx2(d, av, s0, s1, s2));
                continue;
            }
            known_da = first;
            const pair_weights pw = weights_for(a, static_cast<std::uint32_t>(first));
            keep = _mm256_set1_epi16(static_cast<short>(255u - pw.w));
            const auto term = [&](std::uint8_t c) { return static_cast<short>(c * pw.w + 127u); };
            add = _mm256_setr_epi16(term(r), term(g), term(b), 0, term(r), term(g), term(b), 0, term(r), term(g),
                                    term(b), 0, term(r), term(g), term(b), 0);
            alpha = _mm256_set1_epi32(static_cast<int>(pw.oa << 24));
        }
        _mm256_storeu_si256(p, blend8_shared_avx2(d, keep, add, add, alpha));
    }
    // Up to seven pixels remain. The SSE2 kernel takes four of them as a group if it can and the
    // rest singly, starting with an empty weight cache of its own.
    if (i < count) color_row_sse2(dst + i * 4, count - i, r, g, b, a);
}

// Tests the same cases in the same order as pixel_row_sse2, eight pixels at a time, and leaves the
// last pixels of the row to it.
TINDREL_AVX2 void pixel_row_avx2(const std::uint8_t* src, std::uint8_t* dst, std::int64_t count) {
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256i third = _mm256_set1_epi32(0x00FF0000);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half16 = _mm256_set1_epi16(127);
    int known_key = -1;
    __m256i keep = zero, w16 = zero, alpha = zero;
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        __m256i* p = reinterpret_cast<__m256i*>(dst + i * 4);
        const __m256i a = _mm256_srli_epi32(s, 24);
        const __m256i clear = _mm256_cmpeq_epi32(a, zero);
        const int clear_bits = _mm256_movemask_ps(_mm256_castsi256_ps(clear));
        if (clear_bits == 0xFF) continue;
        if (clear_bits == 0 && all8(_mm256_cmpeq_epi32(a, ff))) {
            _mm256_storeu_si256(p, s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(p);
        if (clear_bits == 0) {
            const __m256i key = _mm256_or_si256(_mm256_slli_epi32(a, 8), _mm256_srli_epi32(d, 24));
            bool shared = all8(_mm256_cmpeq_epi32(key, _mm256_set1_epi32(known_key)));
            if (!shared) {
                const int first = src[i * 4 + 3] << 8 | dst[i * 4 + 3];
                shared = all8(_mm256_cmpeq_epi32(key, _mm256_set1_epi32(first)));
                if (shared) {
                    known_key = first;
                    const pair_weights pw = weights_for(static_cast<std::uint32_t>(first >> 8),
                                                        static_cast<std::uint32_t>(first & 255));
                    keep = _mm256_set1_epi16(static_cast<short>(255u - pw.w));
                    w16 = _mm256_set1_epi16(static_cast<short>(pw.w));
                    alpha = _mm256_set1_epi32(static_cast<int>(pw.oa << 24));
                }
            }
            if (shared) {
                const __m256i add_lo =
                    _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), w16), half16);
                const __m256i add_hi =
                    _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), w16), half16);
                _mm256_storeu_si256(p, blend8_shared_avx2(d, keep, add_lo, add_hi, alpha));
                continue;
            }
        }
        const __m256i s0 = _mm256_slli_epi32(_mm256_and_si256(s, ff), 16);
        const __m256i s1 = _mm256_and_si256(_mm256_slli_epi32(s, 8), third);
        const __m256i s2 = _mm256_and_si256(s, third);
        const __m256i out = blend8_avx2(d, a, s0, s1, s2);
        // Each lane of clear is all ones or all zeros, so this byte-wise select keeps or replaces
        // whole pixels.
        _mm256_storeu_si256(p, _mm256_blendv_epi8(out, d, clear));
    }
    if (i < count) pixel_row_sse2(src + i * 4, dst + i * 4, count - i);
}

// Over an opaque pixel, black at alpha a keeps it opaque with c = (c * (255 - a) + 127) / 255, and a source
// pixel at alpha sa gives c = (c * (255 - sa) + s * sa + 127) / 255, alpha 255 (oa = 255 and w = sa in
// blend_over_integer), sa = 0 and 255 included; x / 255 is (x * 0x8081) >> 23 for every 16-bit x. Groups
// with a translucent destination pixel take the general rule, as the row kernels do.
// 16-bit channels of opaque pixels under black at alpha 255 - keep.
TINDREL_AVX2 inline __m256i over_black_avx2(__m256i c, __m256i keep, __m256i half, __m256i magic) {
    // The high multiply already drops 16 bits and the shift by 7 makes it 23. For c = 200 and keep
    // = 200 the sum is 40127, the high half of the product is 20142, and 20142 >> 7 = 157.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(c, keep), half), magic), 7);
}

// 16-bit channels of opaque pixels under source channels sc at alpha sa.
TINDREL_AVX2 inline __m256i over_opaque_avx2(__m256i c, __m256i sc, __m256i sa, __m256i ff, __m256i half,
                                             __m256i magic) {
    // Since ff - sa and sa add up to 255, the sum with half stays within 65152 and cannot wrap.
    // For c = 200, sc = 100 and sa = 128 it is 25400 + 12800 + 127 = 38327, which gives 150.
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(c, _mm256_sub_epi16(ff, sa)), _mm256_mullo_epi16(sc, sa));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(sum, half), magic), 7);
}

// Does both shadows and the source in one load and store per group, rounding after each step as
// three separate calls would; folding the two alphas into one factor could change bytes. An opaque
// channel of 200 under first = 55 becomes 157, under second = 100 becomes 95, and under a source
// value of 100 at alpha 128 ends as 98.
TINDREL_AVX2 void shadowed_row_avx2(const std::uint8_t* src, std::uint8_t* dst, std::int64_t count,
                                    std::uint8_t first, std::uint8_t second) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i half = _mm256_set1_epi16(127);
    const __m256i ff = _mm256_set1_epi16(255);
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
    const __m256i keep1 = _mm256_set1_epi16(static_cast<short>(255 - first));
    const __m256i keep2 = _mm256_set1_epi16(static_cast<short>(255 - second));
    const __m256i first32 = _mm256_set1_epi32(first), second32 = _mm256_set1_epi32(second);
    const __m256i ff32 = _mm256_set1_epi32(255), third = _mm256_set1_epi32(0x00FF0000);
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(dst + i * 4);
        __m256i d = _mm256_loadu_si256(p);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        // testc is true only when every alpha bit in d is set, so one pixel below 255 sends the
        // whole group to the general rule. Opaque pixels in such a group still get the same bytes,
        // because oa = 255 and w = a come out of that rule too.
        if (!_mm256_testc_si256(d, opaque)) {
            // The order matters: a shadow over a translucent pixel raises its alpha, and the next
            // blend takes its weights from that new alpha.
            if (first != 0) d = blend8_avx2(d, first32, zero, zero, zero);
            if (second != 0) d = blend8_avx2(d, second32, zero, zero, zero);
            const __m256i a = _mm256_srli_epi32(s, 24);
            const __m256i s0 = _mm256_slli_epi32(_mm256_and_si256(s, ff32), 16);
            const __m256i s1 = _mm256_and_si256(_mm256_slli_epi32(s, 8), third);
            const __m256i s2 = _mm256_and_si256(s, third);
            const __m256i out = blend8_avx2(d, a, s0, s1, s2);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(a, zero)));
            continue;
        }
        __m256i lo = _mm256_unpacklo_epi8(d, zero);
        __m256i hi = _mm256_unpackhi_epi8(d, zero);
        // An opaque pixel stays opaque under every step, so the 16-bit formulas hold for the
        // second shadow and the source as well.
        if (first != 0) {
            lo = over_black_avx2(lo, keep1, half, magic);
            hi = over_black_avx2(hi, keep1, half, magic);
        }
        if (second != 0) {
            lo = over_black_avx2(lo, keep2, half, magic);
            hi = over_black_avx2(hi, keep2, half, magic);
        }
        const __m256i slo = _mm256_unpacklo_epi8(s, zero);
        const __m256i shi = _mm256_unpackhi_epi8(s, zero);
        // Each pixel's source alpha in its four 16-bit lanes.
        const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
        const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
        lo = over_opaque_avx2(lo, slo, alo, ff, half, magic);
        hi = over_opaque_avx2(hi, shi, ahi, ff, half, magic);
        // The alpha lanes hold leftovers of the colour formula; the OR sets them to 255 whatever
        // they are.
        _mm256_storeu_si256(p, _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    }
    if (i == count) return;
    // The last pixels through the same group, padded with opaque black under clear source pixels, so
    // short pieces of a row cost no more than one group.
    alignas(32) std::uint8_t tail_src[32] = {};
    alignas(32) std::uint8_t tail_dst[32];
    for (int k = 0; k < 8; ++k) std::memcpy(tail_dst + k * 4, "\0\0\0\xFF", 4);
    // Only the real pixels go in and come back, so nothing past count is read or written in the
    // caller's rows. With count = 11 the loop does eight pixels and the remaining three travel as
    // 12 bytes.
    const std::size_t bytes = static_cast<std::size_t>(count - i) * 4;
    std::memcpy(tail_src, src + i * 4, bytes);
    std::memcpy(tail_dst, dst + i * 4, bytes);
    // The nested call gets exactly one full group, finishes it in the loop and returns at the
    // count check, so it never nests again.
    shadowed_row_avx2(tail_src, tail_dst, 8, first, second);
    std::memcpy(dst + i * 4, tail_dst, bytes);
}

#undef TINDREL_AVX2

blend_path widest_supported() {
    if (blend_path_supported(blend_path::avx512)) return blend_path::avx512;
    return blend_path_supported(blend_path::avx2) ? blend_path::avx2 : blend_path::sse2;
}

// Built on first use, so a blend made from another file's static initialiser already finds a
// chosen path. Relaxed access is enough because no other data is published along with the value.
std::atomic<blend_path>& current() {
    static std::atomic<blend_path> path{widest_supported()};
    return path;
}

}  // namespace

bool blend_path_supported(blend_path path) {
    if (path == blend_path::sse2) return true;  // x86-64 baseline
    // A level refused by isa_allowed counts as unsupported, whatever the processor offers.
    if (!isa_allowed(path == blend_path::avx2 ? isa_level::avx2 : isa_level::avx512)) return false;
    __builtin_cpu_init();
    // Required for avx512 too: the blend functions run the AVX2 kernels for every path other than
    // sse2.
    if (__builtin_cpu_supports("avx2") == 0) return false;
    return path == blend_path::avx2 ||
           (__builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
            __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0);
}

blend_path active_blend_path() { return current().load(std::memory_order_relaxed); }

// Affects the whole process. A row already running on another thread finishes on the path it read,
// with the same bytes.
bool force_blend_path(blend_path path) {
    if (!blend_path_supported(path)) return false;
    current().store(path, std::memory_order_relaxed);
    return true;
}

void blend_color_row(std::uint8_t* dst, std::int64_t count, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a) {
    // Alpha 0 has to stop here, since the kernels compute weights that need at least 1.
    if (a == 0 || count <= 0) return;
    if (a == 255) {
        const std::uint8_t px[4] = {r, g, b, 255};
        std::uint32_t word = 0;
        // Going through memcpy keeps the byte order r, g, b, 255 and asks no alignment of dst.
        std::memcpy(&word, px, 4);
        for (std::int64_t i = 0; i < count; ++i) std::memcpy(dst + i * 4, &word, 4);
        return;
    }
    if (active_blend_path() != blend_path::sse2)
        color_row_avx2(dst, count, r, g, b, a);
    else
        color_row_sse2(dst, count, r, g, b, a);
}

void blend_pixel_row(const std::uint8_t* src, std::uint8_t* dst, std::int64_t count) {
    if (count <= 0) return;
    if (active_blend_path() != blend_path::sse2)
        pixel_row_avx2(src, dst, count);
    else
        pixel_row_sse2(src, dst, count);
}

// src and dst must not overlap: the three-call route darkens dst before it reads src, while the
// one-pass kernel loads a group of both before storing.
void blend_shadowed_pixel_row(const std::uint8_t* src, std::uint8_t* dst, std::int64_t count, std::uint8_t first,
                              std::uint8_t second) {
    if (count <= 0) return;
    if (active_blend_path() != blend_path::sse2) {
        shadowed_row_avx2(src, dst, count, first, second);
        return;
    }
    // The SSE2 route makes three passes; blend_color_row itself returns at once for a shadow alpha
    // of 0.
    blend_color_row(dst, count, 0, 0, 0, first);
    blend_color_row(dst, count, 0, 0, 0, second);
    blend_pixel_row(src, dst, count);
}

}  // namespace velmar::gamedev::core
