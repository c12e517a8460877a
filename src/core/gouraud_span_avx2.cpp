#include <immintrin.h>

#include "core/gouraud_span.h"

// Functions here carry their instruction set in their own attribute, so nothing shared with other
// files is built for it; gcc and clang both honour that.
#define TINDREL_AVX2 __attribute__((target("avx2")))

namespace velmar::gamedev::core {

namespace {

TINDREL_AVX2 inline __m256 abs8(__m256 v) {
    return _mm256_castsi256_ps(_mm256_and_si256(_mm256_castps_si256(v), _mm256_set1_epi32(0x7FFFFFFF)));
}

// wrap_texture_sampler::wrap in lanes: non-finite gives 0; within 0.00001 of the nearest whole
// number (halves away from zero) snaps to it; then the fraction above the floor, 1 giving 0.
TINDREL_AVX2 inline __m256 wrap8(__m256 t) {
    const __m256 finite = _mm256_cmp_ps(abs8(t), _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ);
    const __m256 whole = _mm256_round_ps(t, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 one_signed = _mm256_or_ps(_mm256_and_ps(t, _mm256_set1_ps(-0.0f)), _mm256_set1_ps(1.0f));
    const __m256 away = _mm256_cmp_ps(abs8(_mm256_sub_ps(t, whole)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
    const __m256 n = _mm256_blendv_ps(whole, _mm256_add_ps(whole, one_signed), away);
    const __m256 snap = _mm256_cmp_ps(abs8(_mm256_sub_ps(t, n)), _mm256_set1_ps(0.00001f), _CMP_LT_OQ);
    const __m256 ts = _mm256_blendv_ps(t, n, snap);
    const __m256 f = _mm256_sub_ps(ts, _mm256_round_ps(ts, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
    const __m256 below_one = _mm256_cmp_ps(f, _mm256_set1_ps(1.0f), _CMP_LT_OQ);
    return _mm256_and_ps(_mm256_and_ps(finite, below_one), f);
}

// Channel byte `shift` of each RGBA word as a float.
TINDREL_AVX2 inline __m256 channel8(__m256i t, int shift) {
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srl_epi32(t, _mm_cvtsi32_si128(shift)), _mm256_set1_epi32(0xFF)));
}

// The translucent step: int(c * fa + destination * keep).
TINDREL_AVX2 inline __m256i mix8(__m256i c, __m256 dc, __m256 fa, __m256 keep) {
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(c), fa), _mm256_mul_ps(dc, keep)));
}

// One channel of the bilinear sum, in the sampler's order: each weight product left to right, the
// four terms added left to right.
TINDREL_AVX2 inline __m256i bilinear8(__m256i t00, __m256i t10, __m256i t01, __m256i t11, int shift, __m256 wx0,
                                      __m256 wx1, __m256 wy0, __m256 wy1) {
    const __m256 a = _mm256_mul_ps(_mm256_mul_ps(channel8(t00, shift), wx0), wy0);
    const __m256 b = _mm256_mul_ps(_mm256_mul_ps(channel8(t10, shift), wx1), wy0);
    const __m256 c = _mm256_mul_ps(_mm256_mul_ps(channel8(t01, shift), wx0), wy1);
    const __m256 d = _mm256_mul_ps(_mm256_mul_ps(channel8(t11, shift), wx1), wy1);
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_add_ps(_mm256_add_ps(a, b), c), d));
}

// channel_byte in lanes: max returns its second operand for NaN, so NaN gives 0 as there.
TINDREL_AVX2 inline __m256i channel_byte8(__m256 v) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

// c * t / 255 for c, t in 0..255 (the product below 2^16): exact as a multiply and shift.
TINDREL_AVX2 inline __m256i modulate8(__m256i c, __m256i t) {
    return _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_mullo_epi32(c, t), _mm256_set1_epi32(0x8081)), 23);
}

}  // namespace

TINDREL_AVX2 void fill_gouraud_span_avx2(const gouraud_span& s) {
    __m256 base[6], delta[6];
    for (int k = 0; k < 6; ++k) {
        base[k] = _mm256_set1_ps(s.base[k]);
        delta[k] = _mm256_set1_ps(s.delta[k]);
    }
    const __m256 left_x = _mm256_set1_ps(s.left_x);
    const __m256 width = _mm256_set1_ps(s.width);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 inf = _mm256_set1_ps(__builtin_inff());
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 tex_w1 = _mm256_set1_ps(static_cast<float>(s.tex_w - 1));
    const __m256 tex_h1 = _mm256_set1_ps(static_cast<float>(s.tex_h - 1));
    const __m256i tex_w = _mm256_set1_epi32(s.tex_w);
    const __m256i tex_h = _mm256_set1_epi32(s.tex_h);
    const __m256i tex_wm1 = _mm256_set1_epi32(s.tex_w - 1);
    const __m256i tex_hm1 = _mm256_set1_epi32(s.tex_h - 1);
    const __m256 fa = _mm256_set1_ps(s.fa);
    const __m256 keep = _mm256_set1_ps(s.keep);
    for (int j = s.first; j <= s.last; j += 8) {
        const __m256i col = _mm256_add_epi32(_mm256_set1_epi32(j), lane);
        const __m256i in_span = _mm256_cmpgt_epi32(_mm256_set1_epi32(s.last + 1), col);
        const __m256 t =
            s.flat ? _mm256_setzero_ps() : _mm256_div_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(col), left_x), width);
        const __m256 z = _mm256_div_ps(one, _mm256_add_ps(base[0], _mm256_mul_ps(delta[0], t)));
        __m256 m = _mm256_and_ps(_mm256_castsi256_ps(in_span),
                                 _mm256_and_ps(_mm256_cmp_ps(abs8(z), inf, _CMP_LT_OQ),
                                               _mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_GE_OQ)));
        float* depth = s.depth + j;
        const __m256 stored = _mm256_maskload_ps(depth, _mm256_castps_si256(m));
        m = _mm256_and_ps(m, _mm256_cmp_ps(z, stored, _CMP_LT_OQ));
        if (_mm256_testz_ps(m, m)) continue;
        const __m256i mi = _mm256_castps_si256(m);
        __m256 val[5];
        for (int k = 0; k < 5; ++k) val[k] = _mm256_add_ps(base[k + 1], _mm256_mul_ps(delta[k + 1], t));
        __m256i r = channel_byte8(_mm256_mul_ps(val[0], z));
        __m256i g = channel_byte8(_mm256_mul_ps(val[1], z));
        __m256i b = channel_byte8(_mm256_mul_ps(val[2], z));
        if (s.texture) {
            const __m256 xf = _mm256_mul_ps(tex_w1, wrap8(_mm256_mul_ps(val[3], z)));
            const __m256 yf = _mm256_mul_ps(tex_h1, wrap8(_mm256_mul_ps(val[4], z)));
            const __m256i x0 = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_floor_ps(xf)), tex_wm1);
            const __m256i y0 = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_floor_ps(yf)), tex_hm1);
            // x0 and y0 lie in the texture, so the wrap of the next column or row is a compare.
            __m256i x1 = _mm256_add_epi32(x0, _mm256_set1_epi32(1));
            x1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(x1, tex_w), x1);
            __m256i y1 = _mm256_add_epi32(y0, _mm256_set1_epi32(1));
            y1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(y1, tex_h), y1);
            const __m256 dx = _mm256_sub_ps(xf, _mm256_cvtepi32_ps(x0));
            const __m256 dy = _mm256_sub_ps(yf, _mm256_cvtepi32_ps(y0));
            const __m256i row0 = _mm256_mullo_epi32(y0, tex_w);
            const __m256i row1 = _mm256_mullo_epi32(y1, tex_w);
            const int* texels = reinterpret_cast<const int*>(s.texture);
            const __m256i t00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4);
            const __m256i t10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4);
            const __m256i t01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4);
            const __m256i t11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4);
            const __m256 wx0 = _mm256_sub_ps(one, dx);
            const __m256 wy0 = _mm256_sub_ps(one, dy);
            r = modulate8(r, bilinear8(t00, t10, t01, t11, 0, wx0, dx, wy0, dy));
            g = modulate8(g, bilinear8(t00, t10, t01, t11, 8, wx0, dx, wy0, dy));
            b = modulate8(b, bilinear8(t00, t10, t01, t11, 16, wx0, dx, wy0, dy));
        }
        int* pixels = reinterpret_cast<int*>(s.pixels) + j;
        if (s.opaque) {
            _mm256_maskstore_ps(depth, mi, z);
        } else {
            const __m256i d = _mm256_maskload_epi32(pixels, mi);
            r = mix8(r, channel8(d, 0), fa, keep);
            g = mix8(g, channel8(d, 8), fa, keep);
            b = mix8(b, channel8(d, 16), fa, keep);
        }
        // The bytes' low eight bits, as the uint8_t casts take them, and alpha 255.
        const __m256i word = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(r, byte), _mm256_slli_epi32(_mm256_and_si256(g, byte), 8)),
            _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(b, byte), 16),
                            _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
        _mm256_maskstore_epi32(pixels, mi, word);
    }
}

}  // namespace velmar::gamedev::core
