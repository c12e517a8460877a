#include "core/postprocess_rows_avx512.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

// Functions here carry their instruction set in their own attribute, so nothing shared with other
// files is built for it; gcc and clang both honour that.
#define TINDREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

namespace velmar::gamedev::core {

namespace {

// Destination pixels a tile. Each source row of a tile is turned into floats once for the rows it
// feeds (a source byte feeds 25 products) and read from a ring of five such rows.
constexpr int tile = 64;
// A tile's source pixels (two on each side) plus the reach of a last, partly used group of four.
constexpr int tile_floats = (tile + 8) * 4;

// Every lane: the zero-masked forms with a full mask, since gcc warns about the undefined register
// the plain ones start from.
constexpr __mmask16 all = 0xFFFF;

// channel_byte of 16 sums (never NaN): below 0 gives 0, from 255 on 255, else truncated.
TINDREL_AVX512 inline __m128i channel_bytes16(__m512 v) {
    const __m512 c = _mm512_maskz_min_ps(all, _mm512_maskz_max_ps(all, v, _mm512_setzero_ps()), _mm512_set1_ps(255.0f));
    return _mm512_maskz_cvtepi32_epi8(all, _mm512_maskz_cvttps_epi32(all, c));
}

// Source pixels [0, span) of one row as floats, four channels each; the following pixels up to
// `groups` groups of four read as zero.
TINDREL_AVX512 inline void source_floats(const std::uint8_t* src, int span, int groups, float* f) {
    for (int g = 0; g < groups; ++g) {
        const int valid = span - g * 4;
        const __mmask16 m = valid >= 4 ? static_cast<__mmask16>(0xFFFF)
                                       : static_cast<__mmask16>(valid > 0 ? (1u << (valid * 4)) - 1u : 0u);
        const __m128i bytes = _mm_maskz_loadu_epi8(m, src + static_cast<std::size_t>(g) * 16u);
        _mm512_store_ps(f + g * 16, _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_cvtepu8_epi32(all, bytes)));
    }
}

// One group of four pixels (16 lanes) at float offset `at` of the five source rows: per lane the
// 25 products added in row-then-column order from zero, as blur_pixel_clipped does.
TINDREL_AVX512 inline __m512 blur_group(const float* const* rows, int at, const float* kernel) {
    __m512 sum = _mm512_setzero_ps();
    for (int dy = 0; dy < 5; ++dy) {
        const float* f = rows[dy] + at;
        for (int dx = 0; dx < 5; ++dx) {
            sum = _mm512_add_ps(sum, _mm512_mul_ps(_mm512_set1_ps(kernel[dx * 5 + dy]), _mm512_loadu_ps(f + dx * 4)));
        }
    }
    return sum;
}

// Whether the `pixels` pixels from p are all zero; stops at the first lit block of 256 bytes, so
// a lit row costs little more than its first pixels.
TINDREL_AVX512 inline bool bytes_zero(const std::uint8_t* p, int pixels) {
    int i = 0;
    for (; i + 64 <= pixels; i += 64) {
        const std::uint8_t* q = p + static_cast<std::size_t>(i) * 4u;
        const __m512i block = _mm512_or_si512(_mm512_or_si512(_mm512_loadu_si512(q), _mm512_loadu_si512(q + 64)),
                                              _mm512_or_si512(_mm512_loadu_si512(q + 128), _mm512_loadu_si512(q + 192)));
        if (_mm512_test_epi32_mask(block, block) != 0) return false;
    }
    __m512i any = _mm512_setzero_si512();
    for (; i < pixels; i += 16) {
        const int valid = std::min(16, pixels - i);
        const __mmask16 m = static_cast<__mmask16>(valid == 16 ? 0xFFFFu : (1u << valid) - 1u);
        any = _mm512_or_si512(any, _mm512_maskz_loadu_epi32(m, p + static_cast<std::size_t>(i) * 4u));
    }
    return _mm512_test_epi32_mask(any, any) == 0;
}

// Whether any byte of the 5x5 neighbourhoods of the sixteen pixels from i on is set.
TINDREL_AVX512 inline bool any_inside(const std::uint8_t* first, std::size_t stride, int i) {
    __m512i any = _mm512_setzero_si512();
    __m128i tail = _mm_setzero_si128();
    for (int r = 0; r < 5; ++r) {
        const std::uint8_t* p = first + static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(i) * 4u;
        any = _mm512_or_si512(any, _mm512_loadu_si512(p));
        tail = _mm_or_si128(tail, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64)));
    }
    any = _mm512_or_si512(any, _mm512_castsi128_si512(tail));
    return _mm512_test_epi64_mask(any, any) != 0;
}

// Groups * 4 pixels from float offset `at` (a multiple of 16) of the five source rows, one sum a
// group of four pixels. A tap dx columns over is lane 4 dx on of two neighbouring aligned
// registers: a register load there would straddle cache lines three times in four.
template <int Groups>
TINDREL_AVX512 inline void blur_groups(const float* const* rows, int at, const float* kernel, std::uint8_t* o) {
    __m512 a[Groups];
    for (int g = 0; g < Groups; ++g) a[g] = _mm512_setzero_ps();
    for (int dy = 0; dy < 5; ++dy) {
        const float* f = rows[dy] + at;
        __m512i r[Groups + 1];
        for (int g = 0; g <= Groups; ++g) r[g] = _mm512_castps_si512(_mm512_load_ps(f + g * 16));
        for (int g = 0; g < Groups; ++g) {
            a[g] = _mm512_add_ps(a[g], _mm512_mul_ps(_mm512_set1_ps(kernel[dy]), _mm512_castsi512_ps(r[g])));
            a[g] = _mm512_add_ps(a[g], _mm512_mul_ps(_mm512_set1_ps(kernel[5 + dy]),
                                                     _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(all, r[g + 1], r[g], 4))));
            a[g] = _mm512_add_ps(a[g], _mm512_mul_ps(_mm512_set1_ps(kernel[10 + dy]),
                                                     _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(all, r[g + 1], r[g], 8))));
            a[g] = _mm512_add_ps(a[g], _mm512_mul_ps(_mm512_set1_ps(kernel[15 + dy]),
                                                     _mm512_castsi512_ps(_mm512_maskz_alignr_epi32(all, r[g + 1], r[g], 12))));
            a[g] = _mm512_add_ps(a[g], _mm512_mul_ps(_mm512_set1_ps(kernel[20 + dy]), _mm512_castsi512_ps(r[g + 1])));
        }
    }
    for (int g = 0; g < Groups; ++g) _mm_storeu_si128(reinterpret_cast<__m128i*>(o + g * 16), channel_bytes16(a[g]));
}

}  // namespace

TINDREL_AVX512 void gaussian_blur_inside_rows_avx512(const std::uint8_t* s, std::size_t stride, int w, int rows,
                                                     const float* kernel, std::uint8_t* d, std::size_t d_stride) {
    alignas(64) float ring[5][tile_floats];
    // Leading groups of ring row k known to hold zeros: a source row of zeros (most of a bloom's
    // bright mask) is not converted again over them, and a row of the tile whose five source rows
    // are all zero sums to +0 throughout and is written straight away.
    int zero_groups[5] = {0, 0, 0, 0, 0};
    for (int x0 = 2; x0 < w - 2; x0 += tile) {
        const int n = std::min(tile, w - 2 - x0);
        const int groups = (n + 7 + 3) / 4;
        const std::uint8_t* first = s + static_cast<std::size_t>(x0 - 2) * 4u;
        const auto load = [&](int k, const std::uint8_t* src) TINDREL_AVX512 {
            if (!bytes_zero(src, n + 4)) {
                source_floats(src, n + 4, groups, ring[k]);
                zero_groups[k] = 0;
            } else if (zero_groups[k] < groups) {
                source_floats(src, n + 4, groups, ring[k]);
                zero_groups[k] = groups;
            }
        };
        for (int r = 0; r < 4; ++r) load(r, first + static_cast<std::size_t>(r) * stride);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* top = first + static_cast<std::size_t>(y) * stride;
            load((y + 4) % 5, top + 4u * stride);
            std::uint8_t* out = d + static_cast<std::size_t>(y) * d_stride + static_cast<std::size_t>(x0) * 4u;
            if (std::min({zero_groups[0], zero_groups[1], zero_groups[2], zero_groups[3], zero_groups[4]}) >= groups) {
                std::memset(out, 0, static_cast<std::size_t>(n) * 4u);
                continue;
            }
            const float* const taps[5] = {ring[y % 5], ring[(y + 1) % 5], ring[(y + 2) % 5], ring[(y + 3) % 5],
                                          ring[(y + 4) % 5]};
            int i = 0;
            // Thirty-two or sixteen pixels at a time in eight or four independent sums (each adds 25
            // products in turn, so it takes that many sums to keep the adders busy); an all-zero
            // neighbourhood (most of a bloom's bright mask) sums to +0 in every lane and is written
            // straight away.
            for (; i + 16 <= n; i += 16) {
                const bool busy = any_inside(top, stride, i);
                std::uint8_t* o = out + static_cast<std::size_t>(i) * 4u;
                if (busy && i + 32 <= n && any_inside(top, stride, i + 16)) {
                    blur_groups<8>(taps, i * 4, kernel, o);
                    i += 16;
                } else if (busy) {
                    blur_groups<4>(taps, i * 4, kernel, o);
                } else {
                    _mm512_storeu_si512(o, _mm512_setzero_si512());
                }
            }
            // The rest four at a time; the last group writes only its pixels inside the row.
            for (; i < n; i += 4) {
                const int valid = std::min(4, n - i);
                const __mmask16 m = static_cast<__mmask16>(valid == 4 ? 0xFFFFu : (1u << (valid * 4)) - 1u);
                _mm_mask_storeu_epi8(out + static_cast<std::size_t>(i) * 4u, m, channel_bytes16(blur_group(taps, i * 4, kernel)));
            }
        }
    }
}

namespace {

// Channel k (0..3) of 16 packed pixels as floats.
TINDREL_AVX512 inline __m512 channel_floats(__m512i v, int k) {
    return _mm512_maskz_cvtepi32_ps(all, _mm512_and_si512(_mm512_maskz_srli_epi32(all, v, static_cast<unsigned>(8 * k)),
                                                          _mm512_set1_epi32(255)));
}

}  // namespace

TINDREL_AVX512 int bloom_threshold_row_avx512(const std::uint8_t* s, std::uint8_t* d, int count,
                                              std::uint8_t threshold, bool& opaque_source) {
    const __m512i ff = _mm512_set1_epi32(255);
    __m512i every = _mm512_set1_epi32(-1);  // the AND of the source pixels
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m512i v = _mm512_loadu_si512(s + static_cast<std::size_t>(x) * 4u);
        every = _mm512_and_si512(every, v);
        const __m512i sum = _mm512_add_epi32(
            _mm512_add_epi32(_mm512_and_si512(v, ff), _mm512_and_si512(_mm512_maskz_srli_epi32(all, v, 8), ff)),
            _mm512_and_si512(_mm512_maskz_srli_epi32(all, v, 16), ff));
        // The integer third of a sum up to 765: (sum * 43691) >> 17.
        const __m512i average = _mm512_maskz_srli_epi32(all, _mm512_mulhi_epu16(sum, _mm512_set1_epi32(43691)), 1);
        const __mmask16 bright = _mm512_cmpgt_epi32_mask(average, _mm512_set1_epi32(threshold));
        const __m512i opaque = _mm512_or_si512(_mm512_and_si512(v, _mm512_set1_epi32(0x00FFFFFF)),
                                               _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
        _mm512_storeu_si512(d + static_cast<std::size_t>(x) * 4u, _mm512_maskz_mov_epi32(bright, opaque));
    }
    const __m512i alphas = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    opaque_source = _mm512_cmpeq_epi32_mask(_mm512_and_si512(every, alphas), alphas) == 0xFFFF;
    return x;
}

// bloom_add_pixel's closing steps for sixteen values of one channel: what is not above 0 (NaN
// too) gives 0, then the cap and the truncation; the bytes land at bit `shift` of their pixels.
TINDREL_AVX512 inline __m512i bloom_channel(__m512 v, unsigned shift) {
    const __m512 top = _mm512_set1_ps(255.0f);
    const __m512 positive = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(v, _mm512_setzero_ps(), _CMP_GT_OQ), v);
    return _mm512_maskz_slli_epi32(all, _mm512_maskz_cvttps_epi32(all, _mm512_maskz_min_ps(all, positive, top)), shift);
}

TINDREL_AVX512 int bloom_add_row_avx512(std::uint8_t* f, const std::uint8_t* b, int count, float strength) {
    const __m512 top = _mm512_set1_ps(255.0f);
    const __m512 k = _mm512_set1_ps(strength);
    const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // Sixteen pixels a register, one channel in the lanes, with the one-pixel code's operations
    // (std::min(x, 255) and std::max(a, y) as it takes them, NaN included). Frame pixels of alpha
    // 255 keep it whatever they add: the maximum with 255, capped at 255, is 255 for any product.
    for (; x + 16 <= count; x += 16) {
        std::uint8_t* fp = f + static_cast<std::size_t>(x) * 4u;
        const __m512i fv = _mm512_loadu_si512(fp);
        const __m512i bv = _mm512_loadu_si512(b + static_cast<std::size_t>(x) * 4u);
        __m512i out = opaque;
        for (int c = 0; c < 3; ++c) {
            const __m512 colour = _mm512_maskz_min_ps(all, top, _mm512_add_ps(channel_floats(fv, c), _mm512_mul_ps(channel_floats(bv, c), k)));
            out = _mm512_or_si512(out, bloom_channel(colour, static_cast<unsigned>(8 * c)));
        }
        const __mmask16 frame_opaque = _mm512_cmpeq_epi32_mask(_mm512_and_si512(fv, opaque), opaque);
        if (frame_opaque != all) {
            const __m512 fa = _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_srli_epi32(all, fv, 24));
            const __m512 ba = _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_srli_epi32(all, bv, 24));
            const __m512 alpha = _mm512_maskz_min_ps(all, top, _mm512_maskz_max_ps(all, _mm512_mul_ps(ba, k), fa));
            out = _mm512_or_si512(_mm512_and_si512(out, _mm512_set1_epi32(0x00FFFFFF)), bloom_channel(alpha, 24));
        }
        _mm512_storeu_si512(fp, out);
    }
    return x;
}

TINDREL_AVX512 int fade_row_avx512(const std::uint8_t* s, std::uint8_t* d, int count, float keep, const float* add) {
    const __m512 kv = _mm512_set1_ps(keep);
    const __m512 top = _mm512_set1_ps(255.0f);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const std::size_t at = static_cast<std::size_t>(x) * 4u;
        const __m512i v = _mm512_loadu_si512(s + at);
        __m512i out = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
        for (int c = 0; c < 3; ++c) {
            const __m512 r = _mm512_add_ps(_mm512_mul_ps(kv, channel_floats(v, c)), _mm512_set1_ps(add[c]));
            const __m512 clamped = _mm512_maskz_min_ps(all, _mm512_maskz_max_ps(all, r, _mm512_setzero_ps()), top);
            out = _mm512_or_si512(out, _mm512_maskz_slli_epi32(all, _mm512_maskz_cvttps_epi32(all, clamped), static_cast<unsigned>(8 * c)));
        }
        _mm512_storeu_si512(d + at, out);
    }
    return x;
}

TINDREL_AVX512 int blend_same_size_row_avx512(const std::uint8_t* s, std::uint8_t* d, int count, float c) {
    const __m512i ff = _mm512_set1_epi32(255);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 cv = _mm512_set1_ps(c);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m512i sv = _mm512_loadu_si512(s + static_cast<std::size_t>(x) * 4u);
        std::uint8_t* dp = d + static_cast<std::size_t>(x) * 4u;
        const __m512i dv = _mm512_loadu_si512(dp);
        const __m512 sa = _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_srli_epi32(all, sv, 24));
        const __m512 e = _mm512_mul_ps(_mm512_div_ps(sa, _mm512_set1_ps(255.0f)), cv);
        const __m512 o = _mm512_sub_ps(_mm512_set1_ps(1.0f), e);
        __m512i out = _mm512_setzero_si512();
        for (int k = 0; k < 3; ++k) {
            const __m512 sum = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(channel_floats(sv, k), e),
                                                           _mm512_mul_ps(channel_floats(dv, k), o)),
                                             half);
            const __m512i v = _mm512_maskz_cvttps_epi32(all, sum);
            out = _mm512_or_si512(out, _mm512_maskz_slli_epi32(all, _mm512_and_si512(v, ff), static_cast<unsigned>(8 * k)));
        }
        const __m512 da = _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_srli_epi32(all, dv, 24));
        const __m512i a = _mm512_maskz_cvttps_epi32(
            all, _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(da, o), _mm512_mul_ps(sa, cv)), half));
        const __m512i capped = _mm512_mask_mov_epi32(a, _mm512_cmpgt_epi32_mask(a, ff), ff);
        out = _mm512_or_si512(out, _mm512_maskz_slli_epi32(all, _mm512_and_si512(capped, ff), 24));
        // Pixels the source does not cover keep their bytes.
        const __mmask16 keep = _mm512_cmp_ps_mask(e, _mm512_setzero_ps(), _CMP_LE_OQ);
        _mm512_storeu_si512(dp, _mm512_mask_mov_epi32(out, keep, dv));
    }
    return x;
}

TINDREL_AVX512 int crossfade_same_size_row_avx512(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d,
                                                  int count, float t, float u) {
    const __m512i ff = _mm512_set1_epi32(255);
    const __m512 half = _mm512_set1_ps(0.5f);
    const __m512 tv = _mm512_set1_ps(t);
    const __m512 uv = _mm512_set1_ps(u);
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        const std::size_t at = static_cast<std::size_t>(x) * 4u;
        const __m512i av = _mm512_loadu_si512(a + at);
        const __m512i bv = _mm512_loadu_si512(b + at);
        const __m512 aa = _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_srli_epi32(all, av, 24));
        const __m512 ba = _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_srli_epi32(all, bv, 24));
        const __m512 fa = _mm512_div_ps(aa, _mm512_set1_ps(255.0f));
        const __m512 fb = _mm512_div_ps(ba, _mm512_set1_ps(255.0f));
        __m512i out = _mm512_setzero_si512();
        for (int k = 0; k < 3; ++k) {
            const __m512 sum = _mm512_add_ps(
                _mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(channel_floats(bv, k), fb), tv),
                              _mm512_mul_ps(_mm512_mul_ps(channel_floats(av, k), fa), uv)),
                half);
            const __m512i v = _mm512_maskz_cvttps_epi32(all, sum);
            out = _mm512_or_si512(out, _mm512_maskz_slli_epi32(all, _mm512_and_si512(v, ff), static_cast<unsigned>(8 * k)));
        }
        const __m512i alpha = _mm512_maskz_cvttps_epi32(
            all, _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(ba, tv), _mm512_mul_ps(aa, uv)), half));
        out = _mm512_or_si512(out, _mm512_maskz_slli_epi32(all, _mm512_and_si512(alpha, ff), 24));
        _mm512_storeu_si512(d + at, out);
    }
    return x;
}

}  // namespace velmar::gamedev::core
