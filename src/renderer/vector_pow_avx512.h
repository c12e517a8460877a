#pragma once

// Eight powf results at once in AVX-512 registers, to the bit of the C library's own powf on a
// processor with FMA: the same log2 and exp2 tables (16 and 32 entries), the same polynomials and
// the same fused and plain double operations in the same order, only lane by lane. Every function
// here carries its own target, so any file may include it; call them only where
// vector_pow_usable() (vector_pow.h) holds. GCC 12 warns that its AVX-512 conversions start from
// an undefined register: a file using this turns -Wuninitialized off before its first include.

#include <immintrin.h>

#include <cstdint>

namespace velmar::gamedev::renderer::pow8 {

#define POW8_TARGET __attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma")))

// log2 table: 1/c and log2(c) for 16 subintervals of [0x1.66p-1, 0x1.66p0), and the log2(1+r)
// polynomial.
alignas(64) inline constexpr std::uint64_t log_invc[16] = {
    0x3ff661ec79f8f3be, 0x3ff571ed4aaf883d, 0x3ff49539f0f010b0, 0x3ff3c995b0b80385,
    0x3ff30d190c8864a5, 0x3ff25e227b0b8ea0, 0x3ff1bb4a4a1a343f, 0x3ff12358f08ae5ba,
    0x3ff0953f419900a7, 0x3ff0000000000000, 0x3fee608cfd9a47ac, 0x3feca4b31f026aa0,
    0x3feb2036576afce6, 0x3fe9c2d163a1aa2d, 0x3fe886e6037841ed, 0x3fe767dcf5534862,
};
alignas(64) inline constexpr std::uint64_t log_logc[16] = {
    0xbfdefec65b963019, 0xbfdb0b6832d4fca4, 0xbfd7418b0a1fb77b, 0xbfd39de91a6dcf7b,
    0xbfd01d9bf3f2b631, 0xbfc97c1d1b3b7af0, 0xbfc2f9e393af3c9f, 0xbfb960cbbf788d5c,
    0xbfaa6f9db6475fce, 0x0000000000000000, 0x3fb338ca9f24f53d, 0x3fc476a9543891ba,
    0x3fce840b4ac4e4d2, 0x3fd40645f0c6651c, 0x3fd88e9c2c1b9ff8, 0x3fdce0a44eb17bcc,
};
inline constexpr std::uint64_t log_poly[5] = {
    0x3fd27616c9496e0b, 0xbfd71969a075c67a, 0x3fdec70a6ca7badd, 0xbfe7154748bef6c8, 0x3ff71547652ab82b,
};
// exp2 table: 2^(i/32) with the index bits taken out of the exponent, the rounding shift and the
// 2^r polynomial.
alignas(64) inline constexpr std::uint64_t exp_table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
inline constexpr std::uint64_t exp_shift = 0x42e8000000000000;  // 0x1.8p52 / 32
inline constexpr std::uint64_t exp_poly[3] = {0x3fac6af84b912394, 0x3fcebfce50fac4f3, 0x3fe62e42ff0c52d6};

POW8_TARGET inline __m512d constant(std::uint64_t bits) {
    return _mm512_castsi512_pd(_mm512_set1_epi64(static_cast<long long>(bits)));
}

POW8_TARGET inline __m512d table(const std::uint64_t* t) {
    return _mm512_castsi512_pd(_mm512_load_si512(t));
}

// base^exponent lane by lane. Lanes set in `special` are left to the caller: negative or
// non-normal bases, zero bases with a negative power, exponents zero, infinite or NaN, and
// results that overflow.
POW8_TARGET inline __m256 raise(__m256 base, __m256 exponent, __mmask8& special) {
    const __m256i ix = _mm256_castps_si256(base);
    const __m256i iy = _mm256_castps_si256(exponent);
    const __mmask8 odd_base = _mm256_cmpgt_epu32_mask(_mm256_sub_epi32(ix, _mm256_set1_epi32(0x00800000)),
                                                      _mm256_set1_epi32(0x7effffff));
    const __mmask8 odd_exponent = _mm256_cmpgt_epu32_mask(
        _mm256_sub_epi32(_mm256_add_epi32(iy, iy), _mm256_set1_epi32(1)), _mm256_set1_epi32(static_cast<int>(0xfefffffeu)));
    // +0 to a positive power is +0 (a highlight facing away).
    const __mmask8 zero_base = _mm256_cmpeq_epi32_mask(ix, _mm256_setzero_si256()) &
                               _mm256_cmpgt_epi32_mask(iy, _mm256_setzero_si256()) & static_cast<__mmask8>(~odd_exponent);
    special = (odd_base & static_cast<__mmask8>(~zero_base)) | odd_exponent;

    // log2(x) = log2(z / c) + log2(c) + k, z in the subinterval of c.
    const __m256i tmp = _mm256_sub_epi32(ix, _mm256_set1_epi32(0x3f330000));
    const __m256i index = _mm256_and_si256(_mm256_srli_epi32(tmp, 19), _mm256_set1_epi32(15));
    const __m256i top = _mm256_and_si256(tmp, _mm256_set1_epi32(static_cast<int>(0xff800000u)));
    const __m256i iz = _mm256_sub_epi32(ix, top);
    const __m256i k = _mm256_srai_epi32(top, 23);
    const __m512i index64 = _mm512_cvtepu32_epi64(index);
    const __m512d invc = _mm512_permutex2var_pd(table(log_invc), index64, table(log_invc + 8));
    const __m512d logc = _mm512_permutex2var_pd(table(log_logc), index64, table(log_logc + 8));
    const __m512d z = _mm512_cvtps_pd(_mm256_castsi256_ps(iz));
    const __m512d r = _mm512_fmadd_pd(z, invc, constant(0xbff0000000000000));  // z / c - 1
    const __m512d y0 = _mm512_add_pd(_mm512_cvtepi32_pd(k), logc);
    const __m512d a = _mm512_fmadd_pd(r, constant(log_poly[0]), constant(log_poly[1]));
    const __m512d p = _mm512_fmadd_pd(r, constant(log_poly[2]), constant(log_poly[3]));
    const __m512d r2 = _mm512_mul_pd(r, r);
    __m512d q = _mm512_fmadd_pd(r, constant(log_poly[4]), y0);
    const __m512d r4 = _mm512_mul_pd(r2, r2);
    q = _mm512_fmadd_pd(r2, p, q);
    const __m512d log2x = _mm512_fmadd_pd(a, r4, q);
    const __m512d ylogx = _mm512_mul_pd(_mm512_cvtps_pd(_mm256_castsi256_ps(iy)), log2x);
    // |y log2 x| >= 126, the library's slow path. Below -150 the result is +0, up to -149 the
    // smallest subnormal, up to -126 what the fast path gives; overflow is left to the caller.
    const __m512i high = _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(ylogx), 47), _mm512_set1_epi64(0xffff));
    const __mmask8 large = _mm512_cmpgt_epu64_mask(high, _mm512_set1_epi64(0x80be));
    const __mmask8 negative = _mm512_cmp_pd_mask(ylogx, _mm512_setzero_pd(), _CMP_LT_OQ);
    special |= large & static_cast<__mmask8>(~negative);
    const __mmask8 to_zero = (large & _mm512_cmp_pd_mask(ylogx, _mm512_set1_pd(-150.0), _CMP_LE_OQ)) | zero_base;
    const __mmask8 to_smallest = large & _mm512_cmp_pd_mask(ylogx, _mm512_set1_pd(-150.0), _CMP_GT_OQ) &
                                 _mm512_cmp_pd_mask(ylogx, _mm512_set1_pd(-149.0), _CMP_LT_OQ);

    // exp2(x) = 2^(k/32) 2^r with |r| <= 1/64.
    const __m512d shift = constant(exp_shift);
    __m512d kd = _mm512_add_pd(ylogx, shift);
    const __m512i ki = _mm512_castpd_si512(kd);
    kd = _mm512_sub_pd(kd, shift);
    const __m512d rr = _mm512_sub_pd(ylogx, kd);
    const __m512i low = _mm512_castpd_si512(
        _mm512_permutex2var_pd(table(exp_table), ki, table(exp_table + 8)));
    const __m512i high_half = _mm512_castpd_si512(
        _mm512_permutex2var_pd(table(exp_table + 16), ki, table(exp_table + 24)));
    const __mmask8 upper = _mm512_test_epi64_mask(ki, _mm512_set1_epi64(16));
    const __m512i t = _mm512_add_epi64(_mm512_mask_blend_epi64(upper, low, high_half), _mm512_slli_epi64(ki, 47));
    const __m512d s = _mm512_castsi512_pd(t);
    const __m512d zz = _mm512_fmadd_pd(rr, constant(exp_poly[0]), constant(exp_poly[1]));
    const __m512d rr2 = _mm512_mul_pd(rr, rr);
    __m512d y = _mm512_fmadd_pd(rr, constant(exp_poly[2]), constant(0x3ff0000000000000));
    y = _mm512_fmadd_pd(zz, rr2, y);
    y = _mm512_mul_pd(y, s);
    const __m256 result = _mm256_mask_blend_ps(to_zero, _mm512_cvtpd_ps(y), _mm256_setzero_ps());
    return _mm256_mask_blend_ps(to_smallest, result, _mm256_castsi256_ps(_mm256_set1_epi32(1)));
}

// Raises the lanes set in `lanes` of base[] and exponent[] (eight each) into out[]; returns the
// lanes left to the caller.
POW8_TARGET inline unsigned raise_lanes(const float* base, const float* exponent, float* out, unsigned lanes) {
    __mmask8 special = 0;
    const __m256 v = raise(_mm256_loadu_ps(base), _mm256_loadu_ps(exponent), special);
    const __mmask8 done = static_cast<__mmask8>(lanes & ~static_cast<unsigned>(special));
    _mm256_storeu_ps(out, _mm256_mask_blend_ps(done, _mm256_loadu_ps(out), v));
    return lanes & ~static_cast<unsigned>(done);
}

}  // namespace velmar::gamedev::renderer::pow8
