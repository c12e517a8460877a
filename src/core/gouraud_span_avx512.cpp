#include <immintrin.h>

#include "core/gouraud_span.h"

// Functions here carry their instruction set in their own attribute, so nothing shared with other
// files is built for it; gcc and clang both honour that.
#define TINDREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

namespace velmar::gamedev::core {

namespace {

// Every lane: the zero-masked forms with a full mask, since gcc warns about the undefined register
// the plain ones start from.
constexpr __mmask16 all = 0xFFFF;

TINDREL_AVX512 inline __m512 abs16(__m512 v) {
    return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(v), _mm512_set1_epi32(0x7FFFFFFF)));
}

// wrap_texture_sampler::wrap in lanes: non-finite gives 0; within 0.00001 of the nearest whole
// number (halves away from zero) snaps to it; then the fraction above the floor, 1 giving 0.
TINDREL_AVX512 inline __m512 wrap16(__m512 t) {
    const __mmask16 finite = _mm512_cmp_ps_mask(abs16(t), _mm512_set1_ps(__builtin_inff()), _CMP_LT_OQ);
    const __m512 whole = _mm512_maskz_roundscale_ps(all, t, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m512 one_signed = _mm512_castsi512_ps(
        _mm512_or_si512(_mm512_and_si512(_mm512_castps_si512(t), _mm512_set1_epi32(static_cast<int>(0x80000000u))),
                        _mm512_castps_si512(_mm512_set1_ps(1.0f))));
    const __mmask16 away = _mm512_cmp_ps_mask(abs16(_mm512_sub_ps(t, whole)), _mm512_set1_ps(0.5f), _CMP_GE_OQ);
    const __m512 n = _mm512_mask_add_ps(whole, away, whole, one_signed);
    const __mmask16 snap = _mm512_cmp_ps_mask(abs16(_mm512_sub_ps(t, n)), _mm512_set1_ps(0.00001f), _CMP_LT_OQ);
    const __m512 ts = _mm512_mask_mov_ps(t, snap, n);
    const __m512 f = _mm512_sub_ps(ts, _mm512_maskz_roundscale_ps(all, ts, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    const __mmask16 below_one = _mm512_cmp_ps_mask(f, _mm512_set1_ps(1.0f), _CMP_LT_OQ);
    return _mm512_maskz_mov_ps(finite & below_one, f);
}

// Channel byte `shift` of each RGBA word as a float.
TINDREL_AVX512 inline __m512 channel16(__m512i t, int shift) {
    return _mm512_maskz_cvtepi32_ps(all, _mm512_and_si512(_mm512_maskz_srli_epi32(all, t, static_cast<unsigned>(shift)), _mm512_set1_epi32(0xFF)));
}

// The translucent step: int(c * fa + destination * keep).
TINDREL_AVX512 inline __m512i mix16(__m512i c, __m512 dc, __m512 fa, __m512 keep) {
    return _mm512_maskz_cvttps_epi32(all, _mm512_add_ps(_mm512_mul_ps(_mm512_maskz_cvtepi32_ps(all, c), fa), _mm512_mul_ps(dc, keep)));
}

// One channel of the bilinear sum, in the sampler's order: each weight product left to right, the
// four terms added left to right.
TINDREL_AVX512 inline __m512i bilinear16(__m512i t00, __m512i t10, __m512i t01, __m512i t11, int shift, __m512 wx0,
                                         __m512 wx1, __m512 wy0, __m512 wy1) {
    const __m512 a = _mm512_mul_ps(_mm512_mul_ps(channel16(t00, shift), wx0), wy0);
    const __m512 b = _mm512_mul_ps(_mm512_mul_ps(channel16(t10, shift), wx1), wy0);
    const __m512 c = _mm512_mul_ps(_mm512_mul_ps(channel16(t01, shift), wx0), wy1);
    const __m512 d = _mm512_mul_ps(_mm512_mul_ps(channel16(t11, shift), wx1), wy1);
    return _mm512_maskz_cvttps_epi32(all, _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(a, b), c), d));
}

// channel_byte in lanes: max returns its second operand for NaN, so NaN gives 0 as there.
TINDREL_AVX512 inline __m512i channel_byte16(__m512 v) {
    return _mm512_maskz_cvttps_epi32(all, _mm512_maskz_min_ps(all, _mm512_maskz_max_ps(all, v, _mm512_setzero_ps()), _mm512_set1_ps(255.0f)));
}

// c * t / 255 for c, t in 0..255 (the product below 2^16): exact as a multiply and shift.
TINDREL_AVX512 inline __m512i modulate16(__m512i c, __m512i t) {
    return _mm512_maskz_srli_epi32(all, _mm512_mullo_epi32(_mm512_mullo_epi32(c, t), _mm512_set1_epi32(0x8081)), 23);
}

}  // namespace

TINDREL_AVX512 void fill_gouraud_span_avx512(const gouraud_span& s) {
    __m512 base[6], delta[6];
    for (int k = 0; k < 6; ++k) {
        base[k] = _mm512_set1_ps(s.base[k]);
        delta[k] = _mm512_set1_ps(s.delta[k]);
    }
    const __m512 left_x = _mm512_set1_ps(s.left_x);
    const __m512 width = _mm512_set1_ps(s.width);
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 inf = _mm512_set1_ps(__builtin_inff());
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512 tex_w1 = _mm512_set1_ps(static_cast<float>(s.tex_w - 1));
    const __m512 tex_h1 = _mm512_set1_ps(static_cast<float>(s.tex_h - 1));
    const __m512i tex_w = _mm512_set1_epi32(s.tex_w);
    const __m512i tex_h = _mm512_set1_epi32(s.tex_h);
    const __m512i tex_wm1 = _mm512_set1_epi32(s.tex_w - 1);
    const __m512i tex_hm1 = _mm512_set1_epi32(s.tex_h - 1);
    const __m512 fa = _mm512_set1_ps(s.fa);
    const __m512 keep = _mm512_set1_ps(s.keep);
    for (int j = s.first; j <= s.last; j += 16) {
        const int left = s.last - j + 1;
        const __mmask16 in_span = left >= 16 ? all : static_cast<__mmask16>((1u << left) - 1u);
        const __m512i col = _mm512_add_epi32(_mm512_set1_epi32(j), lane);
        const __m512 t =
            s.flat ? _mm512_setzero_ps() : _mm512_div_ps(_mm512_sub_ps(_mm512_maskz_cvtepi32_ps(all, col), left_x), width);
        const __m512 z = _mm512_div_ps(one, _mm512_add_ps(base[0], _mm512_mul_ps(delta[0], t)));
        __mmask16 m = in_span & _mm512_cmp_ps_mask(abs16(z), inf, _CMP_LT_OQ) &
                      _mm512_cmp_ps_mask(z, _mm512_setzero_ps(), _CMP_GE_OQ);
        float* depth = s.depth + j;
        const __m512 stored = _mm512_maskz_loadu_ps(m, depth);
        m &= _mm512_cmp_ps_mask(z, stored, _CMP_LT_OQ);
        if (!m) continue;
        __m512 val[5];
        for (int k = 0; k < 5; ++k) val[k] = _mm512_add_ps(base[k + 1], _mm512_mul_ps(delta[k + 1], t));
        __m512i r = channel_byte16(_mm512_mul_ps(val[0], z));
        __m512i g = channel_byte16(_mm512_mul_ps(val[1], z));
        __m512i b = channel_byte16(_mm512_mul_ps(val[2], z));
        if (s.texture) {
            const __m512 xf = _mm512_mul_ps(tex_w1, wrap16(_mm512_mul_ps(val[3], z)));
            const __m512 yf = _mm512_mul_ps(tex_h1, wrap16(_mm512_mul_ps(val[4], z)));
            const __m512i x0 = _mm512_maskz_min_epi32(all, 
                _mm512_maskz_cvttps_epi32(all, _mm512_maskz_roundscale_ps(all, xf, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)), tex_wm1);
            const __m512i y0 = _mm512_maskz_min_epi32(all, 
                _mm512_maskz_cvttps_epi32(all, _mm512_maskz_roundscale_ps(all, yf, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)), tex_hm1);
            // x0 and y0 lie in the texture, so the wrap of the next column or row is a compare.
            __m512i x1 = _mm512_add_epi32(x0, _mm512_set1_epi32(1));
            x1 = _mm512_maskz_mov_epi32(_mm512_cmpneq_epi32_mask(x1, tex_w), x1);
            __m512i y1 = _mm512_add_epi32(y0, _mm512_set1_epi32(1));
            y1 = _mm512_maskz_mov_epi32(_mm512_cmpneq_epi32_mask(y1, tex_h), y1);
            const __m512 dx = _mm512_sub_ps(xf, _mm512_maskz_cvtepi32_ps(all, x0));
            const __m512 dy = _mm512_sub_ps(yf, _mm512_maskz_cvtepi32_ps(all, y0));
            const __m512i row0 = _mm512_mullo_epi32(y0, tex_w);
            const __m512i row1 = _mm512_mullo_epi32(y1, tex_w);
            const __m512i t00 = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all, _mm512_add_epi32(row0, x0), s.texture, 4);
            const __m512i t10 = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all, _mm512_add_epi32(row0, x1), s.texture, 4);
            const __m512i t01 = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all, _mm512_add_epi32(row1, x0), s.texture, 4);
            const __m512i t11 = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), all, _mm512_add_epi32(row1, x1), s.texture, 4);
            const __m512 wx0 = _mm512_sub_ps(one, dx);
            const __m512 wy0 = _mm512_sub_ps(one, dy);
            r = modulate16(r, bilinear16(t00, t10, t01, t11, 0, wx0, dx, wy0, dy));
            g = modulate16(g, bilinear16(t00, t10, t01, t11, 8, wx0, dx, wy0, dy));
            b = modulate16(b, bilinear16(t00, t10, t01, t11, 16, wx0, dx, wy0, dy));
        }
        std::uint8_t* pixels = s.pixels + static_cast<std::int64_t>(j) * 4;
        if (s.opaque) {
            _mm512_mask_storeu_ps(depth, m, z);
        } else {
            const __m512i d = _mm512_maskz_loadu_epi32(m, pixels);
            r = mix16(r, channel16(d, 0), fa, keep);
            g = mix16(g, channel16(d, 8), fa, keep);
            b = mix16(b, channel16(d, 16), fa, keep);
        }
        // The bytes' low eight bits, as the uint8_t casts take them, and alpha 255.
        const __m512i word = _mm512_or_si512(
            _mm512_or_si512(_mm512_and_si512(r, byte), _mm512_maskz_slli_epi32(all, _mm512_and_si512(g, byte), 8)),
            _mm512_or_si512(_mm512_maskz_slli_epi32(all, _mm512_and_si512(b, byte), 16),
                            _mm512_set1_epi32(static_cast<int>(0xFF000000u))));
        _mm512_mask_storeu_epi32(pixels, m, word);
    }
}

}  // namespace velmar::gamedev::core
