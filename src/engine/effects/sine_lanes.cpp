#include "engine/effects/sine_lanes.h"

#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
// The vector helpers stay inside this file: no ABI crosses it.
#pragma GCC diagnostic ignored "-Wpsabi"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/isa_cap.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {

namespace {

// The steps copy one build of the C library's sinf (the FMA one): the argument in double, a
// quarter turn count from a scaled product, the remainder by one fused step, then an odd
// polynomial for even counts and an even one for odd counts, each with its fused steps in the
// library's order. Arguments whose top 12 bits (sign dropped) lie in (0x397, 0x42e], magnitudes
// from about 2^-12 to below 120, take these steps; the rest go to std::sin.
constexpr std::uint32_t lowest_top = 0x398;
constexpr std::uint32_t end_top = 0x42f;

double bits_double(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Quarter turns: 2^24 * 2 / pi, and pi / 2.
const double half_pi_inverse = bits_double(0x41645f306dc9c883ull);
const double half_pi = bits_double(0x3ff921fb54442d18ull);
// The odd polynomial's coefficients (the same for every count).
const double s1 = bits_double(0xbfc555545995a603ull);
const double s2 = bits_double(0x3f81107605230bc4ull);
const double s3 = bits_double(0xbf2994eb3774cf24ull);
// The even polynomial's, for counts whose bit 1 is clear; with it set each is negated.
const double c0 = bits_double(0x3ff0000000000000ull);
const double c1 = bits_double(0xbfdffffffd0c621cull);
const double c2 = bits_double(0x3fa55553e1068f19ull);
const double c3 = bits_double(0xbf56c087e89a359dull);
const double c4 = bits_double(0x3ef99343027bf8c3ull);

// Lanes the steps did not cover (bit i clear in `done`) from std::sin.
void finish_lanes(const float* in, float* out, int lanes, unsigned done) {
    for (int i = 0; i < lanes; ++i) {
        if (((done >> i) & 1u) == 0) out[i] = std::sin(in[i]);
    }
}

#define SINE8_TARGET __attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma")))
#define SINE4_TARGET __attribute__((target("avx2,fma")))

// A coefficient with `sign` (0 or -0 per lane) on it.
SINE8_TARGET inline __m512d signed8(double c, __m512d sign) { return _mm512_xor_pd(_mm512_set1_pd(c), sign); }
SINE4_TARGET inline __m256d signed4(double c, __m256d sign) { return _mm256_xor_pd(_mm256_set1_pd(c), sign); }

// Eight arguments; returns the lanes it covered as bits.
SINE8_TARGET inline unsigned sine8(const float* in, float* out) {
    const __m256 y = _mm256_loadu_ps(in);
    const __m256i top = _mm256_and_si256(_mm256_srli_epi32(_mm256_castps_si256(y), 20), _mm256_set1_epi32(0x7ff));
    const __m256i ok = _mm256_and_si256(_mm256_cmpgt_epi32(top, _mm256_set1_epi32(lowest_top - 1)),
                                        _mm256_cmpgt_epi32(_mm256_set1_epi32(end_top), top));
    const unsigned done = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
    const __m512d x = _mm512_cvtps_pd(y);
    __m256i n = _mm512_cvttpd_epi32(_mm512_mul_pd(x, _mm512_set1_pd(half_pi_inverse)));
    n = _mm256_srai_epi32(_mm256_add_epi32(n, _mm256_set1_epi32(0x800000)), 24);
    const __m512d r = _mm512_fnmadd_pd(_mm512_cvtepi32_pd(n), _mm512_set1_pd(half_pi), x);
    const __mmask8 odd = _mm256_test_epi32_mask(n, _mm256_set1_epi32(1));
    const __mmask8 flip = _mm256_test_epi32_mask(n, _mm256_set1_epi32(2));
    const __m512d r2 = _mm512_mul_pd(r, r);
    // Odd polynomial on the signed remainder.
    const __m512d rs = _mm512_mask_xor_pd(r, flip, r, _mm512_set1_pd(-0.0));
    const __m512d sp = _mm512_fmadd_pd(r2, _mm512_set1_pd(s3), _mm512_set1_pd(s2));
    const __m512d r3 = _mm512_mul_pd(r2, rs);
    const __m512d r7 = _mm512_mul_pd(r2, r3);
    const __m512d s = _mm512_fmadd_pd(r3, _mm512_set1_pd(s1), rs);
    const __m512d sine = _mm512_fmadd_pd(sp, r7, s);
    // Even polynomial, its coefficients negated where the count's bit 1 is set.
    const __m512d sign = _mm512_mask_blend_pd(flip, _mm512_set1_pd(0.0), _mm512_set1_pd(-0.0));
    const __m512d r4 = _mm512_mul_pd(r2, r2);
    const __m512d cp1 = _mm512_fmadd_pd(r2, signed8(c1, sign), signed8(c0, sign));
    const __m512d cp2 = _mm512_fmadd_pd(r2, signed8(c4, sign), signed8(c3, sign));
    const __m512d r6 = _mm512_mul_pd(r2, r4);
    const __m512d c = _mm512_fmadd_pd(r4, signed8(c2, sign), cp1);
    const __m512d cosine = _mm512_fmadd_pd(cp2, r6, c);
    _mm256_storeu_ps(out, _mm512_cvtpd_ps(_mm512_mask_blend_pd(odd, sine, cosine)));
    return done;
}

// Four arguments; returns the lanes it covered as bits.
SINE4_TARGET inline unsigned sine4(const float* in, float* out) {
    const __m128 y = _mm_loadu_ps(in);
    const __m128i top = _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(y), 20), _mm_set1_epi32(0x7ff));
    const __m128i ok = _mm_and_si128(_mm_cmpgt_epi32(top, _mm_set1_epi32(lowest_top - 1)),
                                     _mm_cmpgt_epi32(_mm_set1_epi32(end_top), top));
    const unsigned done = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(ok)));
    const __m256d x = _mm256_cvtps_pd(y);
    __m128i n = _mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(half_pi_inverse)));
    n = _mm_srai_epi32(_mm_add_epi32(n, _mm_set1_epi32(0x800000)), 24);
    const __m256d r = _mm256_fnmadd_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(half_pi), x);
    const __m256d odd = _mm256_castsi256_pd(
        _mm256_cvtepi32_epi64(_mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(1)), _mm_set1_epi32(1))));
    const __m256d flip = _mm256_castsi256_pd(
        _mm256_cvtepi32_epi64(_mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(2)), _mm_set1_epi32(2))));
    const __m256d sign = _mm256_and_pd(flip, _mm256_set1_pd(-0.0));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d rs = _mm256_xor_pd(r, sign);
    const __m256d sp = _mm256_fmadd_pd(r2, _mm256_set1_pd(s3), _mm256_set1_pd(s2));
    const __m256d r3 = _mm256_mul_pd(r2, rs);
    const __m256d r7 = _mm256_mul_pd(r2, r3);
    const __m256d s = _mm256_fmadd_pd(r3, _mm256_set1_pd(s1), rs);
    const __m256d sine = _mm256_fmadd_pd(sp, r7, s);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d cp1 = _mm256_fmadd_pd(r2, signed4(c1, sign), signed4(c0, sign));
    const __m256d cp2 = _mm256_fmadd_pd(r2, signed4(c4, sign), signed4(c3, sign));
    const __m256d r6 = _mm256_mul_pd(r2, r4);
    const __m256d c = _mm256_fmadd_pd(r4, signed4(c2, sign), cp1);
    const __m256d cosine = _mm256_fmadd_pd(cp2, r6, c);
    _mm_storeu_ps(out, _mm256_cvtpd_ps(_mm256_blendv_pd(sine, cosine, odd)));
    return done;
}

// Whole groups of `Lanes` through `step`, then the rest padded with zeros (std::sin's lanes).
#define SINE_ROW_BODY(Lanes, step)                                                          \
    int i = 0;                                                                             \
    for (; i + (Lanes) <= count; i += (Lanes)) {                                           \
        float got[Lanes];                                                                  \
        finish_lanes(in + i, got, (Lanes), step(in + i, got));                             \
        std::memcpy(out + i, got, sizeof got);                                             \
    }                                                                                      \
    if (i == count) return;                                                                \
    float rest[Lanes] = {};                                                                \
    float got[Lanes];                                                                      \
    std::memcpy(rest, in + i, static_cast<std::size_t>(count - i) * sizeof(float));        \
    finish_lanes(rest, got, count - i, step(rest, got));                                   \
    std::memcpy(out + i, got, static_cast<std::size_t>(count - i) * sizeof(float));

SINE8_TARGET void sine_row_avx512(const float* in, float* out, int count) { SINE_ROW_BODY(8, sine8) }
SINE4_TARGET void sine_row_avx2(const float* in, float* out, int count) { SINE_ROW_BODY(4, sine4) }

#undef SINE_ROW_BODY

bool processor_has(sine_kernel kernel) {
    if (!core::isa_allowed(kernel == sine_kernel::avx2 ? core::isa_level::avx2 : core::isa_level::avx512)) return false;
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return false;
    return kernel == sine_kernel::avx2 || (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                           __builtin_cpu_supports("avx512dq"));
}

// Another C library (or one built without FMA) may round differently: compare on arguments across
// the covered range and its edges, and keep std::sin on any difference.
bool matches_library(void (*row)(const float*, float*, int)) {
    std::uint32_t state = 0x2545f491u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    constexpr int count = 256;
    float in[count];
    float got[count];
    for (int round = 0; round < 64; ++round) {
        for (float& v : in) {
            // Bits from just below the covered range to just above it, either sign.
            const std::uint32_t bits = ((lowest_top - 2) << 20) + next() % ((end_top - lowest_top + 4) << 20);
            std::memcpy(&v, &bits, sizeof v);
            if ((next() & 1u) != 0) v = -v;
        }
        row(in, got, count);
        for (int i = 0; i < count; ++i) {
            const float want = std::sin(in[i]);
            if (std::memcmp(&want, &got[i], sizeof want) != 0) return false;
        }
    }
    return true;
}

}  // namespace

bool sine_kernel_usable(sine_kernel kernel) {
    static const bool avx2 = processor_has(sine_kernel::avx2) && matches_library(sine_row_avx2);
    static const bool avx512 = processor_has(sine_kernel::avx512) && matches_library(sine_row_avx512);
    switch (kernel) {
        case sine_kernel::avx2: return avx2;
        case sine_kernel::avx512: return avx512;
        default: return true;
    }
}

sine_kernel active_sine_kernel() {
    const renderer::vector_path path = renderer::active_vector_path();
    if (path == renderer::vector_path::sse) return sine_kernel::library;
    if (path == renderer::vector_path::avx512 && sine_kernel_usable(sine_kernel::avx512)) return sine_kernel::avx512;
    return sine_kernel_usable(sine_kernel::avx2) ? sine_kernel::avx2 : sine_kernel::library;
}

void sine_row(const float* in, float* out, int count) { sine_row_with(active_sine_kernel(), in, out, count); }

void sine_row_with(sine_kernel kernel, const float* in, float* out, int count) {
    if (count <= 0) return;
    if (kernel == sine_kernel::avx512 && sine_kernel_usable(kernel)) {
        sine_row_avx512(in, out, count);
    } else if (kernel == sine_kernel::avx2 && sine_kernel_usable(kernel)) {
        sine_row_avx2(in, out, count);
    } else {
        for (int i = 0; i < count; ++i) out[i] = std::sin(in[i]);
    }
}

}  // namespace velmar::gamedev::engine::playback

#pragma GCC diagnostic pop
