// The eight-lane powers out of line (vector_pow.cpp): the AVX-512 kernel for code built without
// AVX-512, and for processors with AVX2 and FMA but no AVX-512 the steps of pow8::raise
// (vector_pow_avx512.h) with its tables, four double lanes at a time, the table entries loaded
// one by one and the masks kept as vector lanes.
#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "renderer/vector_pow_avx512.h"

namespace velmar::gamedev::renderer {

POW8_TARGET unsigned pow8_avx512(const float* base, const float* exponent, float* out, unsigned lanes) {
    return pow8::raise_lanes(base, exponent, out, lanes);
}

namespace {

#define POW4_TARGET __attribute__((target("avx2,fma")))

POW4_TARGET inline __m256d constant4(std::uint64_t bits) {
    return _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(bits)));
}

// Four table entries by index, in plain loads: gathers are slow on many processors.
template <class Index>
POW4_TARGET inline __m256d entries(const std::uint64_t* table, const Index* at) {
    return _mm256_castsi256_pd(_mm256_setr_epi64x(
        static_cast<long long>(table[at[0]]), static_cast<long long>(table[at[1]]),
        static_cast<long long>(table[at[2]]), static_cast<long long>(table[at[3]])));
}

// a > b as unsigned 32-bit lanes.
POW4_TARGET inline __m128i above_unsigned(__m128i a, std::uint32_t b) {
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    return _mm_cmpgt_epi32(_mm_xor_si128(a, flip), _mm_xor_si128(_mm_set1_epi32(static_cast<int>(b)), flip));
}

// The low halves of four 64-bit lane masks as four 32-bit lane masks.
POW4_TARGET inline __m128i narrow(__m256d mask) {
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(mask), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
}

// Four lanes of pow8::raise; returns the lanes left to the caller as four bits.
POW4_TARGET inline unsigned raise4(const float* base, const float* exponent, __m128& result) {
    using namespace pow8;
    const __m128i ix = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
    const __m128i iy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(exponent));
    const __m128i odd_base = above_unsigned(_mm_sub_epi32(ix, _mm_set1_epi32(0x00800000)), 0x7effffffu);
    const __m128i odd_exponent =
        above_unsigned(_mm_sub_epi32(_mm_add_epi32(iy, iy), _mm_set1_epi32(1)), 0xfefffffeu);
    // +0 to a positive power is +0 (a highlight facing away).
    const __m128i zero_base = _mm_andnot_si128(
        odd_exponent, _mm_and_si128(_mm_cmpeq_epi32(ix, _mm_setzero_si128()), _mm_cmpgt_epi32(iy, _mm_setzero_si128())));
    __m128i special = _mm_or_si128(_mm_andnot_si128(zero_base, odd_base), odd_exponent);

    // log2(x) = log2(z / c) + log2(c) + k, z in the subinterval of c.
    const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(0x3f330000));
    const __m128i index = _mm_and_si128(_mm_srli_epi32(tmp, 19), _mm_set1_epi32(15));
    const __m128i top = _mm_and_si128(tmp, _mm_set1_epi32(static_cast<int>(0xff800000u)));
    const __m128i iz = _mm_sub_epi32(ix, top);
    const __m128i k = _mm_srai_epi32(top, 23);
    alignas(16) std::int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    const __m256d invc = entries(log_invc, at);
    const __m256d logc = entries(log_logc, at);
    const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));
    const __m256d r = _mm256_fmadd_pd(z, invc, constant4(0xbff0000000000000));  // z / c - 1
    const __m256d y0 = _mm256_add_pd(_mm256_cvtepi32_pd(k), logc);
    const __m256d a = _mm256_fmadd_pd(r, constant4(log_poly[0]), constant4(log_poly[1]));
    const __m256d p = _mm256_fmadd_pd(r, constant4(log_poly[2]), constant4(log_poly[3]));
    const __m256d r2 = _mm256_mul_pd(r, r);
    __m256d q = _mm256_fmadd_pd(r, constant4(log_poly[4]), y0);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    q = _mm256_fmadd_pd(r2, p, q);
    const __m256d log2x = _mm256_fmadd_pd(a, r4, q);
    const __m256d ylogx = _mm256_mul_pd(_mm256_cvtps_pd(_mm_castsi128_ps(iy)), log2x);
    // |y log2 x| >= 126, the library's slow path, as in pow8::raise.
    const __m256i high =
        _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(ylogx), 47), _mm256_set1_epi64x(0xffff));
    const __m256d large = _mm256_castsi256_pd(_mm256_cmpgt_epi64(high, _mm256_set1_epi64x(0x80be)));
    const __m256d negative = _mm256_cmp_pd(ylogx, _mm256_setzero_pd(), _CMP_LT_OQ);
    special = _mm_or_si128(special, narrow(_mm256_andnot_pd(negative, large)));
    const __m128i to_zero =
        _mm_or_si128(narrow(_mm256_and_pd(large, _mm256_cmp_pd(ylogx, _mm256_set1_pd(-150.0), _CMP_LE_OQ))), zero_base);
    const __m128i to_smallest = narrow(_mm256_and_pd(
        large, _mm256_and_pd(_mm256_cmp_pd(ylogx, _mm256_set1_pd(-150.0), _CMP_GT_OQ),
                             _mm256_cmp_pd(ylogx, _mm256_set1_pd(-149.0), _CMP_LT_OQ))));

    // exp2(x) = 2^(k/32) 2^r with |r| <= 1/64.
    const __m256d shift = constant4(exp_shift);
    __m256d kd = _mm256_add_pd(ylogx, shift);
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, shift);
    const __m256d rr = _mm256_sub_pd(ylogx, kd);
    alignas(32) std::int64_t eat[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(eat), _mm256_and_si256(ki, _mm256_set1_epi64x(31)));
    const __m256i entry = _mm256_castpd_si256(entries(exp_table, eat));
    const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(entry, _mm256_slli_epi64(ki, 47)));
    const __m256d zz = _mm256_fmadd_pd(rr, constant4(exp_poly[0]), constant4(exp_poly[1]));
    const __m256d rr2 = _mm256_mul_pd(rr, rr);
    __m256d y = _mm256_fmadd_pd(rr, constant4(exp_poly[2]), constant4(0x3ff0000000000000));
    y = _mm256_fmadd_pd(zz, rr2, y);
    y = _mm256_mul_pd(y, s);
    __m128 v = _mm_andnot_ps(_mm_castsi128_ps(to_zero), _mm256_cvtpd_ps(y));
    v = _mm_blendv_ps(v, _mm_castsi128_ps(_mm_set1_epi32(1)), _mm_castsi128_ps(to_smallest));
    result = v;
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(special)));
}

}  // namespace

// Raises the lanes set in `lanes` of base[] and exponent[] (eight each) into out[]; returns the
// lanes left to the caller.
POW4_TARGET unsigned pow8_avx2(const float* base, const float* exponent, float* out, unsigned lanes) {
    __m128 low, high;
    const unsigned special = raise4(base, exponent, low) | (raise4(base + 4, exponent + 4, high) << 4);
    const unsigned done = lanes & ~special;
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256 take = _mm256_castsi256_ps(
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(done)), bit), bit));
    _mm256_storeu_ps(out, _mm256_blendv_ps(_mm256_loadu_ps(out), _mm256_set_m128(high, low), take));
    return lanes & ~done;
}

}  // namespace velmar::gamedev::renderer
#pragma GCC diagnostic pop
