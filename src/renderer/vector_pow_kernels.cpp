// The eight-lane powers out of line (vector_pow.cpp): the AVX-512 kernel for code built without
// AVX-512, and for processors with AVX2 and FMA but no AVX-512 the steps of pow8::raise
// (vector_pow_avx512.h) with its tables: the integer steps eight lanes at a time, the double ones
// four, a lane's two log2 entries in one load, the exp2 entries one by one, the masks kept as
// vector lanes and the rare lanes' cases worked out only where there are any.
#pragma GCC diagnostic push
// GCC 12's AVX-512 conversions start from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <bit>

#include "renderer/vector_pow_avx512.h"

namespace velmar::gamedev::renderer {

// std::pow for each lane set in `lanes` (vector_pow.cpp): the lanes the kernels leave.
void pow_one_by_one(const float* base, const float* exponent, float* out, unsigned lanes);

POW8_TARGET void pow8_avx512(const float* base, const float* exponent, float* out, unsigned lanes, int count) {
    unsigned left = 0;
    for (int part = 0; part < count; part += 8) {
        const unsigned bits = (lanes >> part) & 0xffu;
        if (bits != 0) left |= pow8::raise_lanes(base + part, exponent + part, out + part, bits) << part;
    }
    if (left != 0) pow_one_by_one(base, exponent, out, left);
}

namespace {

#define POW4_TARGET __attribute__((target("avx2,fma")))

// The kernel's constants, each a register wide in memory: the operations read them as
// operands there, where a broadcast into a register took an instruction of its own each time
// (sixteen registers do not hold them all).
struct alignas(32) wide_constant {
    std::uint64_t lane[4];
};
enum constant_name : int {
    minus_one, log_a, log_b, log_c, log_d, log_e, shift_up, exp_a, exp_b, exp_c, one, tiny_bits, below_zero,
    below_tiny, overflow_from, underflow_from, magnitude_bits,
    // Eight 32-bit lanes, or four 64-bit ones (exp_index).
    sign_bit, least_normal, int_one, log_origin, offset_bits, top_bits, base_above, base_above_one, exponent_above,
    exp_index,
    constant_count
};
constexpr wide_constant wide(std::uint64_t bits) { return {{bits, bits, bits, bits}}; }
constexpr wide_constant wide32(std::uint32_t bits) { return wide(bits | std::uint64_t{bits} << 32); }
alignas(64) constexpr wide_constant wide_constants[constant_count] = {
    wide(0xbff0000000000000), wide(pow8::log_poly[0]), wide(pow8::log_poly[1]), wide(pow8::log_poly[2]),
    wide(pow8::log_poly[3]), wide(pow8::log_poly[4]), wide(pow8::exp_shift), wide(pow8::exp_poly[0]),
    wide(pow8::exp_poly[1]), wide(pow8::exp_poly[2]), wide(0x3ff0000000000000), wide(0x36a0000000000000),
    wide(std::bit_cast<std::uint64_t>(-150.0)), wide(std::bit_cast<std::uint64_t>(-149.0)),
    wide(std::bit_cast<std::uint64_t>(126.0)), wide(std::bit_cast<std::uint64_t>(-126.0)), wide(0x7fffffffffffffff),
    wide32(0x80000000u), wide32(0x00800000u), wide32(1u), wide32(0x3f330000u), wide32(15u << 4), wide32(0xff800000u),
    // The bounds of the unsigned compares, their sign bits flipped for a signed one.
    wide32(0x7effffffu ^ 0x80000000u), wide32(0x3f000000u ^ 0x80000000u), wide32(0xfefffffeu ^ 0x80000000u), wide(31),
};

// The constants through a pointer the compiler cannot see into, so it leaves them in memory.
inline const wide_constant* constants_in_memory() {
    const wide_constant* k = wide_constants;
    __asm__("" : "+r"(k));
    return k;
}

POW4_TARGET inline __m256d constant4(const wide_constant* k, constant_name which) {
    return _mm256_load_pd(reinterpret_cast<const double*>(k[which].lane));
}

POW4_TARGET inline __m256i integer4(const wide_constant* k, constant_name which) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(k[which].lane));
}

// log2 of four lanes (z, k and the table entries as pow8::raise has them) times their exponents.
POW4_TARGET inline __m256d y_log2(const wide_constant* c, __m128i iz, __m128i k, __m256d y, __m256d invc, __m256d logc) {
    const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));
    const __m256d r = _mm256_fmadd_pd(z, invc, constant4(c, minus_one));  // z / c - 1
    const __m256d y0 = _mm256_add_pd(_mm256_cvtepi32_pd(k), logc);
    const __m256d a = _mm256_fmadd_pd(r, constant4(c, log_a), constant4(c, log_b));
    const __m256d p = _mm256_fmadd_pd(r, constant4(c, log_c), constant4(c, log_d));
    const __m256d r2 = _mm256_mul_pd(r, r);
    __m256d q = _mm256_fmadd_pd(r, constant4(c, log_e), y0);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    q = _mm256_fmadd_pd(r2, p, q);
    const __m256d log2x = _mm256_fmadd_pd(a, r4, q);
    return _mm256_mul_pd(y, log2x);
}

// exp2(x) = 2^(k/32) 2^r with |r| <= 1/64, four lanes, from kd = x + shift and its table entry.
POW4_TARGET inline __m256d exp2_of(const wide_constant* c, __m256d ylogx, __m256d kd, __m256d entry) {
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, constant4(c, shift_up));
    const __m256d rr = _mm256_sub_pd(ylogx, kd);
    const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(entry), _mm256_slli_epi64(ki, 47)));
    const __m256d zz = _mm256_fmadd_pd(rr, constant4(c, exp_a), constant4(c, exp_b));
    const __m256d rr2 = _mm256_mul_pd(rr, rr);
    __m256d y = _mm256_fmadd_pd(rr, constant4(c, exp_c), constant4(c, one));
    y = _mm256_fmadd_pd(zz, rr2, y);
    return _mm256_mul_pd(y, s);
}

// |x| >= 126 is the library's slow path, as in pow8::raise: at -150 and below the result is +0, up
// to -149 the smallest subnormal, from 126 up (`over`, lanes left to the caller) it overflows.
POW4_TARGET inline __m256d range_ends(const wide_constant* c, __m256d ylogx, __m256d y, unsigned& over) {
    // 2^-149 in a double converts to the float with bits 1.
    const __m256d tiny = _mm256_and_pd(_mm256_cmp_pd(ylogx, constant4(c, below_zero), _CMP_GT_OQ), constant4(c, tiny_bits));
    over = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(ylogx, constant4(c, overflow_from), _CMP_NLT_UQ)));
    return _mm256_blendv_pd(y, tiny, _mm256_cmp_pd(ylogx, constant4(c, below_tiny), _CMP_LT_OQ));
}

// The log2 table's 1/c and log2(c) side by side: one load brings a lane both of its entries.
struct alignas(16) log_pair {
    std::uint64_t invc, logc;
};
struct log_pairs {
    log_pair at[16];
    constexpr log_pairs() : at{} {
        for (int i = 0; i < 16; ++i) at[i] = {pow8::log_invc[i], pow8::log_logc[i]};
    }
};
alignas(64) constexpr log_pairs log_table{};

// The log2 entries of four lanes by their byte offsets into log_table.
POW4_TARGET inline void log_entries(const std::uint32_t* at, __m256d& invc, __m256d& logc) {
    const char* bytes = reinterpret_cast<const char*>(&log_table);
    auto pair = [bytes](std::uint32_t offset) { return _mm_load_pd(reinterpret_cast<const double*>(bytes + offset)); };
    const __m256d a = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(at[0])), pair(at[2]), 1);
    const __m256d b = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(at[1])), pair(at[3]), 1);
    invc = _mm256_unpacklo_pd(a, b);
    logc = _mm256_unpackhi_pd(a, b);
}

// Four table entries by index, in plain loads: gathers are slow on many processors, and permutes
// of the tables split in 32-bit halves take the vector units the double steps need (both timed
// slower than these loads on AMD Zen 3).
template <class Index>
POW4_TARGET inline __m256d entries(const std::uint64_t* table, const Index* at) {
    return _mm256_castsi256_pd(_mm256_setr_epi64x(
        static_cast<long long>(table[at[0]]), static_cast<long long>(table[at[1]]),
        static_cast<long long>(table[at[2]]), static_cast<long long>(table[at[3]])));
}

// Table indices stored from a register are read back one by one from memory: the compiler would
// move each lane out of the register instead, which costs more here than a load.
template <class T>
inline void read_back(T& stored) {
    __asm__("" : "+m"(stored));
}

// a > b as unsigned 32-bit lanes, b's sign bit flipped in the table.
POW4_TARGET inline __m256i above_unsigned(const wide_constant* c, __m256i a, constant_name b) {
    return _mm256_cmpgt_epi32(_mm256_xor_si256(a, integer4(c, sign_bit)), integer4(c, b));
}

POW4_TARGET inline __m256 to_floats(__m256d first4, __m256d last4) {
    return _mm256_set_m128(_mm256_cvtpd_ps(last4), _mm256_cvtpd_ps(first4));
}

// Raises the lanes set in `lanes` of base[] and exponent[] (eight each) into out[]; returns the
// lanes left to the caller. With `one_exponent` every lane's exponent is the one in `y_one`,
// positive and finite (none of the exponent's special cases), and exponent[] is not read: the
// same double operations on the same numbers as with the lanes' own exponents.
template <bool one_exponent>
POW4_TARGET __attribute__((always_inline)) inline unsigned raise8(const float* base, const float* exponent, float* out,
                                                                  unsigned lanes, const wide_constant* c, __m256d y_one) {
    const __m256i ix = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    // Negative, zero and non-normal bases; with one exponent also those above 1, whose powers
    // alone may overflow: the rare branch below sorts them out.
    const __m256i unusual =
        above_unsigned(c, _mm256_sub_epi32(ix, integer4(c, least_normal)), one_exponent ? base_above_one : base_above);
    __m256i iy = _mm256_setzero_si256(), odd_exponent = _mm256_setzero_si256(), odd = unusual;
    __m256d y[2] = {y_one, y_one};
    if constexpr (!one_exponent) {
        iy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(exponent));
        // Exponents zero, infinite or NaN.
        odd_exponent =
            above_unsigned(c, _mm256_sub_epi32(_mm256_add_epi32(iy, iy), integer4(c, int_one)), exponent_above);
        odd = _mm256_or_si256(odd, odd_exponent);
        y[0] = _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_castsi256_ps(iy)));
        y[1] = _mm256_cvtps_pd(_mm_castsi128_ps(_mm256_extracti128_si256(iy, 1)));
    }

    // log2(x) = log2(z / c) + log2(c) + k, z in the subinterval of c.
    const __m256i tmp = _mm256_sub_epi32(ix, integer4(c, log_origin));
    const __m256i top = _mm256_and_si256(tmp, integer4(c, top_bits));
    const __m256i iz = _mm256_sub_epi32(ix, top);
    const __m256i k = _mm256_srai_epi32(top, 23);
    // The entry's byte offset in log_table (16 bytes an entry), unsigned so it needs no widening.
    const __m256i offset = _mm256_and_si256(_mm256_srli_epi32(tmp, 19 - 4), integer4(c, offset_bits));
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
    read_back(at);
    __m256d invc[2], logc[2];
    log_entries(at, invc[0], logc[0]);
    log_entries(at + 4, invc[1], logc[1]);
    const __m256d ylogx[2] = {
        y_log2(c, _mm256_castsi256_si128(iz), _mm256_castsi256_si128(k), y[0], invc[0], logc[0]),
        y_log2(c, _mm256_extracti128_si256(iz, 1), _mm256_extracti128_si256(k, 1), y[1], invc[1], logc[1])};

    const __m256d shift = constant4(c, shift_up);
    const __m256d kd[2] = {_mm256_add_pd(ylogx[0], shift), _mm256_add_pd(ylogx[1], shift)};
    alignas(32) std::int64_t eat[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(eat), _mm256_and_si256(_mm256_castpd_si256(kd[0]), integer4(c, exp_index)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(eat + 4), _mm256_and_si256(_mm256_castpd_si256(kd[1]), integer4(c, exp_index)));
    read_back(eat);
    const __m256d entry[2] = {entries(pow8::exp_table, eat), entries(pow8::exp_table, eat + 4)};
    __m256d p[2] = {exp2_of(c, ylogx[0], kd[0], entry[0]), exp2_of(c, ylogx[1], kd[1], entry[1])};

    // Unusual lanes and |y log2 x| >= 126 are rare, and only they need range_ends, the zero
    // bases' masking or a lane left: elsewhere range_ends changes no lane (it acts from 126 up and
    // below -149), no base is zero and none is odd. With one positive exponent and bases in
    // [least normal, 1], y log2 x is finite and at most 0, so only its low end is looked at. A NaN
    // the min or max hides comes from an unusual lane, which takes the branch anyway.
    unsigned far;
    if constexpr (one_exponent) {
        const __m256d least = _mm256_min_pd(ylogx[0], ylogx[1]);
        far = static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_cmp_pd(least, constant4(c, underflow_from), _CMP_LT_OQ)));
    } else {
        const __m256d magnitude = _mm256_max_pd(_mm256_and_pd(ylogx[0], constant4(c, magnitude_bits)),
                                                _mm256_and_pd(ylogx[1], constant4(c, magnitude_bits)));
        far = static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_cmp_pd(magnitude, constant4(c, overflow_from), _CMP_NLT_UQ)));
    }
    const unsigned any_odd = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(odd)));
    __m256 v;
    unsigned left = 0;
    if (__builtin_expect((far | any_odd) == 0, 1)) {
        v = to_floats(p[0], p[1]);
    } else {
        unsigned over[2];
        p[0] = range_ends(c, ylogx[0], p[0], over[0]);
        p[1] = range_ends(c, ylogx[1], p[1], over[1]);
        // +0 to a positive power is +0 (a highlight facing away).
        __m256i zero_base = _mm256_cmpeq_epi32(ix, _mm256_setzero_si256());
        if constexpr (one_exponent) {
            odd = above_unsigned(c, _mm256_sub_epi32(ix, integer4(c, least_normal)), base_above);
        } else {
            zero_base = _mm256_andnot_si256(odd_exponent,
                                            _mm256_and_si256(zero_base, _mm256_cmpgt_epi32(iy, _mm256_setzero_si256())));
        }
        v = _mm256_andnot_ps(_mm256_castsi256_ps(zero_base), to_floats(p[0], p[1]));
        left = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(zero_base, odd)))) |
               over[0] | (over[1] << 4);
    }

    const unsigned done = lanes & ~left;
    if (done == 0xffu) {
        _mm256_storeu_ps(out, v);
        return 0;
    }
    const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256 take = _mm256_castsi256_ps(
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(done)), bit), bit));
    _mm256_storeu_ps(out, _mm256_blendv_ps(_mm256_loadu_ps(out), v, take));
    return lanes & ~done;
}

template <bool one_exponent>
POW4_TARGET inline unsigned raise_parts(const float* base, const float* exponent, float* out, unsigned lanes, int count,
                                        __m256d y_one) {
    const wide_constant* c = constants_in_memory();
    unsigned left = 0;
    for (int part = 0; part < count; part += 8, lanes >>= 8) {
        const unsigned bits = lanes & 0xffu;
        if (bits != 0) left |= raise8<one_exponent>(base + part, exponent + part, out + part, bits, c, y_one) << part;
    }
    return left;
}

}  // namespace

POW4_TARGET void pow8_avx2(const float* base, const float* exponent, float* out, unsigned lanes, int count) {
    // Most calls raise every lane to one exponent (a light's shininess, or the gloss power): its
    // special cases and its conversion to double are then done once a call. Lanes not asked for
    // count too; one that differs only costs the general code.
    std::uint32_t first;
    __builtin_memcpy(&first, exponent, 4);
    const __m256i first8 = _mm256_set1_epi32(static_cast<int>(first));
    __m256i same = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(exponent)), first8);
    for (int part = 8; part < count; part += 8) {
        same = _mm256_and_si256(
            same, _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(exponent + part)), first8));
    }
    // Positive and finite: 0 < bits < those of +infinity.
    const bool one_exponent = _mm256_movemask_ps(_mm256_castsi256_ps(same)) == 0xff && first - 1u < 0x7f7fffffu;
    const __m256d y_one = _mm256_set1_pd(static_cast<double>(exponent[0]));
    const unsigned left = one_exponent ? raise_parts<true>(base, exponent, out, lanes, count, y_one)
                                       : raise_parts<false>(base, exponent, out, lanes, count, y_one);
    if (left != 0) pow_one_by_one(base, exponent, out, left);
}

}  // namespace velmar::gamedev::renderer
#pragma GCC diagnostic pop
