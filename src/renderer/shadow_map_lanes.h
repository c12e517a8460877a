#pragma once

// shadow_map_visibility on the lanes of a lit span, written once for any vector width: `S` is
// simd4::ops, simd8::ops or simd16::ops. Included by lit_span_stages.h; the files that include
// that under a target switch include shadow_map.h before it.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "renderer/gather_lanes.h"
#include "renderer/shadow_map.h"
#include "renderer/shadow_window_bounds.h"

namespace velmar::gamedev::renderer::shadow_map_lanes {

// trunc_to_int of shadow_map.cpp, lane by lane: NaN 0, the int range's ends where it runs out.
template <class S>
typename S::i trunc_lanes(typename S::f v) {
    using vi = typename S::i;
    const vi low = v <= S::splat(-2147483648.0f);
    const vi high = v >= S::splat(2147483520.0f);
    const vi nan = ~(v == v);
    vi n;
    if constexpr (S::width == 8) {
        // The instruction's own answer for the lanes out of range (replaced below) is defined, so
        // it converts v at once, beside the tests rather than after them.
        n = (vi)_mm256_cvttps_epi32((__m256)v);
    } else {
        n = S::to_int((low | high | nan) ? S::splat(0.0f) : v);
    }
    const vi ends = low ? S::splat_int(-2147483647 - 1) : S::splat_int(2147483520);
    return nan ? S::splat_int(0) : ((low | high) ? ends : n);
}

// Stores int lanes to an array aligned for them. Eight lanes take one plain store: GCC copied
// them through a temporary and general registers, and the loads that read the lanes back then
// waited on stores they could not take their value from.
template <class S>
__attribute__((always_inline)) inline void store_ints(int* p, typename S::i v) {
    if constexpr (sizeof(v) == 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), (__m256i)v);
    } else {
        __builtin_memcpy(p, &v, sizeof v);
    }
}

// The bounds pair (least, greatest) at bounds + at[k] for every lane k. Eight lanes read each
// pair with one 64-bit load and part them with two shuffles (half the loads of reading them one
// by one, and plain loads beat a gather on the processors measured); sixteen gather them as
// pairs (gather_lanes::word_pairs: there gathers beat such loads); four read them as two gathers
// of floats.
template <class S>
__attribute__((always_inline)) inline void bound_pairs(const float* bounds, typename S::i at, typename S::f& low,
                                                     typename S::f& high) {
    if constexpr (S::width == 8) {
        // The offsets leave the register two lanes at a time, as 64-bit words: a round trip
        // through memory waited on its store (the test that reads these pairs decides the branch
        // every lookup waits on, so their latency is what counts here).
        const __m128i low_half = _mm256_castsi256_si128((__m256i)at);
        const __m128i high_half = _mm256_extracti128_si256((__m256i)at, 1);
        const long long words[4] = {_mm_cvtsi128_si64(low_half), _mm_extract_epi64(low_half, 1),
                                    _mm_cvtsi128_si64(high_half), _mm_extract_epi64(high_half, 1)};
        const auto pair = [bounds, &words](int word) {
            const int first = static_cast<int>(words[word]);
            const int second = static_cast<int>(words[word] >> 32);
            const __m128 one = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bounds + first)));
            return _mm_loadh_pi(one, reinterpret_cast<const __m64*>(bounds + second));
        };
        // Lanes 0, 1, 4, 5 and 2, 3, 6, 7: each half of a shuffle takes its four lanes in order.
        const __m256 a = _mm256_set_m128(pair(2), pair(0));
        const __m256 b = _mm256_set_m128(pair(3), pair(1));
        low = (typename S::f)_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        high = (typename S::f)_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    } else if constexpr (S::width == 16) {
        typename S::i lo, hi;
        gather_lanes::word_pairs<S>(bounds, at, lo, hi);
        low = (typename S::f)lo;
        high = (typename S::f)hi;
    } else {
        low = gather_lanes::floats<S>(bounds, at);
        high = gather_lanes::floats<S>(bounds + 1, at);
    }
}

// Lit texels of the `Rows` x `Rows` windows of eight or sixteen lanes, lane k's starting at
// depth + at[k] and seen from against[k]: every window wholly inside the map, its rows read eight
// texels wide (the texels past its columns dropped). Each lane's rows are summed in a register,
// unrolled, and each eight lanes' sums added across together, where counting lane by lane spent
// more on each lane's setup and its own sum across than on its rows.
template <class S, int Rows>
typename S::i count_square_windows(const float* depth, const int* at, std::size_t stride, float bias,
                                   const float* against) {
    static_assert((S::width == 8 || S::width == 16) && Rows <= 8, "a window's row fits one register of eight lanes");
    typedef float row_f __attribute__((vector_size(32)));
    typedef int row_i __attribute__((vector_size(32)));
    const row_f b = {bias, bias, bias, bias, bias, bias, bias, bias};
    const row_i columns = row_i{0, 1, 2, 3, 4, 5, 6, 7} < Rows;
    __m256i sums[S::width];
    for (int k = 0; k < S::width; ++k) {
        const float* p = depth + at[k];
        const float seen_from = against[k];
        const row_f a = {seen_from, seen_from, seen_from, seen_from, seen_from, seen_from, seen_from, seen_from};
        row_i sum = {};
        for (int r = 0; r < Rows; ++r, p += stride) {
            row_f t;
            __builtin_memcpy(&t, p, sizeof t);
            sum += t + b >= a;
        }
        sums[k] = (__m256i)(sum & columns);
    }
    // Per eight lanes: pairs, then fours within each half, then the halves: lane k ends with
    // sums[k]'s total.
    alignas(64) __m256i totals[S::width / 8];
    for (int half = 0; half < S::width / 8; ++half) {
        const __m256i* q = sums + 8 * half;
        const __m256i q0 = _mm256_hadd_epi32(_mm256_hadd_epi32(q[0], q[1]), _mm256_hadd_epi32(q[2], q[3]));
        const __m256i q1 = _mm256_hadd_epi32(_mm256_hadd_epi32(q[4], q[5]), _mm256_hadd_epi32(q[6], q[7]));
        totals[half] =
            _mm256_add_epi32(_mm256_permute2x128_si256(q0, q1, 0x20), _mm256_permute2x128_si256(q0, q1, 0x31));
    }
    typename S::i total;
    __builtin_memcpy(&total, totals, sizeof total);
    return S::splat_int(0) - total;  // a lit texel compared as -1
}

// Visibility of the world points (x, y, z) in the lanes set in `lanes` from a depth map with its
// view: the float operations of shadow_map_visibility, lane by lane. The others get 1.
template <class S>
void visibility(const shadow_map& map, const float* x, const float* y, const float* z, unsigned lanes, float* out) {
    using vf = typename S::f;
    using vi = typename S::i;
    const shadow_map_view& view = map.view;
    const vf zero = S::splat(0.0f);
    // The view's terms unless the map changed since the view was made.
    const shadow_lookup_terms terms = shadow_lookup_terms_hold(view.terms, map.type, map.light_direction, map.coverage)
                                          ? view.terms
                                          : make_shadow_lookup_terms(map.type, map.light_direction, map.coverage);
    const float push = terms.push;
    const vf px = S::load(x), py = S::load(y), pz = S::load(z);
    vf qx = px, qy = py, qz = pz;
    if (map.type == 1) {
        // The same offset for every point: to_light * push.
        if (terms.pushed != 0) {
            qx = px + terms.offset.x;
            qy = py + terms.offset.y;
            qz = pz + terms.offset.z;
        }
    } else {
        const vf dx = map.light_position.x - px, dy = map.light_position.y - py, dz = map.light_position.z - pz;
        const vf len = S::sqrt(dx * dx + dy * dy + dz * dz);
        const vi unit = zero < len;
        const vf tx = unit ? dx / len : zero;
        const vf ty = unit ? dy / len : zero;
        const vf tz = unit ? dz / len : zero;
        const vi pushed = S::sqrt(tx * tx + ty * ty + tz * tz) > S::splat(0.0001f);
        qx = pushed ? px + tx * push : px;
        qy = pushed ? py + ty * push : py;
        qz = pushed ? pz + tz * push : pz;
    }
    const vf dx = qx - view.basis.position.x, dy = qy - view.basis.position.y, dz = qz - view.basis.position.z;
    const vf vx = view.basis.right.x * dx + view.basis.right.y * dy + view.basis.right.z * dz;
    const vf vy = view.basis.up.x * dx + view.basis.up.y * dy + view.basis.up.z * dz;
    const vf vz = view.basis.forward.x * dx + view.basis.forward.y * dy + view.basis.forward.z * dz;
    const unsigned in_front = S::mask_bits(~(S::splat(map.camera.near) >= vz)) & lanes;

    const float f = view.projection.focal;
    const float aspect = view.projection.aspect;
    const vf depth_z = (S::splat(0.0001f) < vz) ? vz : S::splat(0.0001f);
    // Each step taken off here shortens the wait for the bounds test, which decides the branch
    // below; the texels found are the one-pixel lookup's (shadow_texel_scale).
    // A square map's aspect is exactly 1, and dividing by 1 gives back every float as it was (a
    // NaN stays a NaN): the division is left out.
    const vf across = aspect == 1.0f ? f * vx : f * vx / aspect;
    const vi sx = trunc_lanes<S>((across / depth_z + 1.0f) * shadow_texel_scale(map.width));
    const vi sy = trunc_lanes<S>((1.0f - f * vy / depth_z) * shadow_texel_scale(map.height));

    alignas(64) float eye_z[S::width];
    S::store(eye_z, vz);

    const int w = map.width, h = map.height;
    const int reach = shadow_map_window_reach(w);
    const float bias = terms.bias;
    const vi lane = S::iota();
    // Read as int offsets of twice the block: up to 2^30 texels (the largest map holds 2^26).
    const std::size_t texels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const int blocks_across = shadow_bounds_blocks(w);
    const float* bounds = map.window_bounds.size() == shadow_window_bounds_size(w, h) && texels <= (std::size_t{1} << 30)
                              ? map.window_bounds.data()
                              : nullptr;
    // A depth beyond the bounds of the windows of the texel's block sees all of the texel's own
    // window alike (adding the bias keeps their order): every one lit, or none. All lanes' bounds
    // are read and compared at once; only the lanes between them count their window.
    unsigned left = in_front;
    vf fractions = S::splat(1.0f);
    if (bounds != nullptr) {
        const vi zero_i = S::splat_int(0);
        const vi asked = (((S::splat_int(1) << lane) & S::splat_int(static_cast<int>(in_front))) != zero_i) &
                         (sy >= zero_i) & (sy < S::splat_int(h)) & (sx >= zero_i) & (sx < S::splat_int(w));
        static_assert(shadow_bounds_block == 4, "blocks are found with a shift");
        // Lanes not asked read the block of a texel of the map, found without waiting on `asked`,
        // and drop what they read: (unsigned) v < n holds for 0 <= v < n alone.
        typedef unsigned lanes_u __attribute__((vector_size(sizeof(vi))));
        const vi row = ((lanes_u)sy < (lanes_u)S::splat_int(h)) ? sy : zero_i;
        const vi col = ((lanes_u)sx < (lanes_u)S::splat_int(w)) ? sx : zero_i;
        const vi at = ((row >> 2) * blocks_across + (col >> 2)) * 2;
        vf low, high;
        bound_pairs<S>(bounds, at, low, high);
        const vi all_lit = asked & (low + bias >= vz);
        const vi all_dark = asked & ~all_lit & (high + bias < vz);
        fractions = all_dark ? zero : fractions;
        left &= ~S::mask_bits(all_lit | all_dark);
    }
    // The windows of the lanes left, cut to the map, worked out for all lanes at once: a window that
    // misses the map leaves its lane lit, so the rest stay well inside the int range.
    const vi near = (sy >= S::splat_int(-reach)) & (sy < S::splat_int(h + reach)) & (sx >= S::splat_int(-reach)) &
                    (sx < S::splat_int(w + reach));
    left &= S::mask_bits(near);
    if (left != 0) {
        const vi zero_i = S::splat_int(0);
        const vi row = near ? sy : zero_i, col = near ? sx : zero_i;
        const vi r0 = (row - reach < zero_i) ? zero_i : row - reach;
        const vi c0 = (col - reach < zero_i) ? zero_i : col - reach;
        const vi r1 = (row + reach > S::splat_int(h - 1)) ? S::splat_int(h - 1) : row + reach;
        const vi c1 = (col + reach > S::splat_int(w - 1)) ? S::splat_int(w - 1) : col + reach;
        const vi tall = r1 - r0 + 1, wide = c1 - c0 + 1;
        alignas(64) int firsts[S::width], heights[S::width], widths[S::width], lits[S::width];
        const vi first = r0 * w + c0;  // inside the map: below 2^30
        store_ints<S>(firsts, first);
        store_ints<S>(heights, tall);
        store_ints<S>(widths, wide);
        const unsigned counted_bits = left;
        // Three or more whole square windows whose rows fit eight lanes are counted a register at
        // a time (lanes without one count a window at the map's first texel, then drop it).
        vi square = zero_i, square_count = zero_i;
        if constexpr (S::width == 8 || S::width == 16) {
            const int side = 2 * reach + 1;
            const std::size_t reads = static_cast<std::size_t>(side - 1) * static_cast<std::size_t>(w) + 8;
            if ((side == 5 || side == 7) && reads <= map.depth.size() && __builtin_popcount(left) >= 3) {
                // The last first texel whose bottom row can be read a register wide.
                const std::size_t room = map.depth.size() - reads;
                const int last = room > 0x7fffffffu ? 0x7fffffff : static_cast<int>(room);
                square = (((S::splat_int(1) << lane) & S::splat_int(static_cast<int>(left))) != zero_i) &
                         (tall == S::splat_int(side)) & (wide == S::splat_int(side)) & (first <= S::splat_int(last));
                const unsigned squares = S::mask_bits(square);
                if (__builtin_popcount(squares) >= 3) {
                    alignas(64) int at[S::width];
                    const vi start = square ? first : zero_i;
                    store_ints<S>(at, start);
                    // Each lane's start and depth read back from memory: a load each, where taking
                    // them out of their registers took two or three instructions.
                    __asm__("" : "+m"(at), "+m"(eye_z));
                    const std::size_t stride = static_cast<std::size_t>(w);
                    square_count = side == 5 ? count_square_windows<S, 5>(map.depth.data(), at, stride, bias, eye_z)
                                             : count_square_windows<S, 7>(map.depth.data(), at, stride, bias, eye_z);
                    left &= ~squares;
                } else {
                    square = zero_i;
                }
            }
        }
        for (unsigned bits = left; bits != 0; bits &= bits - 1u) {
            const int k = __builtin_ctz(bits);
            const vf against = S::splat(eye_z[k]);
            const int across = widths[k];
            const float* depth = map.depth.data() + firsts[k];
            if constexpr (requires { S::count_window_whole(depth, w, 1, 1, bias, 0.0f); }) {
                // Whole rows where the last one's register ends inside the map.
                const std::size_t end = static_cast<std::size_t>(firsts[k]) +
                                        static_cast<std::size_t>(heights[k] - 1) * static_cast<std::size_t>(w) + S::width;
                if (across <= S::width && end <= map.depth.size()) {
                    lits[k] = S::count_window_whole(depth, w, heights[k], across, bias, eye_z[k]);
                    continue;
                }
            }
            if constexpr (requires { S::count_window(depth, w, 1, 1, bias, 0.0f); }) {
                if (across <= S::width) {
                    lits[k] = S::count_window(depth, w, heights[k], across, bias, eye_z[k]);
                    continue;
                }
            }
            int lit = 0;
            for (int r = 0; r < heights[k]; ++r, depth += w) {
                for (int c = 0; c < across; c += S::width) {
                    const int n = std::min(S::width, across - c);
                    const vf texels = n == S::width ? S::load(depth + c) : S::load_partial(depth + c, n);
                    const vi seen = (texels + bias >= against) & (lane < S::splat_int(n));
                    lit += __builtin_popcount(S::mask_bits(seen));
                }
            }
            lits[k] = lit;
        }
        vi lit_count;
        __builtin_memcpy(&lit_count, lits, sizeof lit_count);
        lit_count = square ? square_count : lit_count;
        const vi counted = ((S::splat_int(1) << lane) & S::splat_int(static_cast<int>(counted_bits))) != zero_i;
        const vf fraction = S::to_float(counted ? lit_count : zero_i) / S::to_float(counted ? tall * wide : S::splat_int(1));
        fractions = counted ? fraction : fractions;
    }
    S::store(out, fractions);
}

}  // namespace velmar::gamedev::renderer::shadow_map_lanes
