#include "core/postprocess_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/bilinear_clamped.h"
#include "core/channel_byte.h"
#include "core/gaussian_kernel.h"
#include "core/postprocess_rows_avx512.h"
#include "core/row_blend.h"

namespace velmar::gamedev::core {

namespace {

inline std::size_t row_offset(const pixel_data& image, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4u;
}

// One blurred pixel of the row at `centre` (pixel 0 of the source row; the rows dy0..dy1 around
// it lie `stride` bytes apart) from the neighbours inside the image: rows dy0..dy1, columns
// dx0..dx1 around column x, summed in that order.
inline void blur_pixel_clipped(const std::uint8_t* centre, std::size_t stride, const float* kernel, int x, int dx0,
                               int dx1, int dy0, int dy1, std::uint8_t* d) {
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int dy = dy0; dy <= dy1; ++dy) {
        const std::uint8_t* s = centre + static_cast<std::ptrdiff_t>(dy) * static_cast<std::ptrdiff_t>(stride) +
                                static_cast<std::ptrdiff_t>(x + dx0) * 4;
        for (int dx = dx0; dx <= dx1; ++dx, s += 4) {
            const float k = kernel[(dx + 2) * 5 + (dy + 2)];
            sum[0] += k * static_cast<float>(s[0]);
            sum[1] += k * static_cast<float>(s[1]);
            sum[2] += k * static_cast<float>(s[2]);
            sum[3] += k * static_cast<float>(s[3]);
        }
    }
    for (int c = 0; c < 4; ++c) d[c] = channel_byte(sum[c]);
}

#if defined(__SSE2__)
// The narrower paths' blur over tiles of 64 destination pixels, as the AVX-512 kernel does it: each
// source row of a tile is turned into floats once for the rows it feeds and read from a ring of
// five such rows; each lane adds its 25 products in the order of blur_pixel_clipped, and several
// independent sums run side by side (each adds its products in turn).
constexpr int blur_tile = 64;
// A tile's source pixels (two on each side) plus the reach of a last, partly used pair.
constexpr int blur_tile_floats = (blur_tile + 8) * 4;

// Source pixels [0, span) of one tile row as floats, four channels each; pixels on to `pixels`
// read as zero.
inline void tile_floats_sse(const std::uint8_t* src, int span, int pixels, float* f) {
    const __m128i zero = _mm_setzero_si128();
    int p = 0;
    for (; p + 4 <= span; p += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + static_cast<std::size_t>(p) * 4u));
        const __m128i lo = _mm_unpacklo_epi8(v, zero);
        const __m128i hi = _mm_unpackhi_epi8(v, zero);
        _mm_store_ps(f + p * 4, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
        _mm_store_ps(f + p * 4 + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
        _mm_store_ps(f + p * 4 + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
        _mm_store_ps(f + p * 4 + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
    }
    for (; p < pixels; ++p) {
        std::int32_t v = 0;
        if (p < span) std::memcpy(&v, src + static_cast<std::size_t>(p) * 4u, 4);
        _mm_store_ps(f + p * 4, _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero)));
    }
}

// channel_byte of four sums (never NaN): below 0 gives 0, from 255 on 255, else truncated.
inline __m128i channel_bytes_sse(__m128 v) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// Whether any byte of the 5x5 neighbourhoods of the four pixels from i on is set (`top` is the
// tile's first source row).
inline bool any_inside_sse(const std::uint8_t* top, std::size_t stride, int i) {
    __m128i any = _mm_setzero_si128();
    for (int r = 0; r < 5; ++r) {
        const std::uint8_t* p = top + static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(i) * 4u;
        any = _mm_or_si128(any, _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF;
}

// Whether the `bytes` bytes from p (a multiple of four) are all zero. Stops at the first set block
// of 64, so a lit row costs little more than its first pixels.
inline bool bytes_zero(const std::uint8_t* p, std::size_t bytes) {
    const auto at = [p](std::size_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        const __m128i block = _mm_or_si128(_mm_or_si128(at(i), at(i + 16)), _mm_or_si128(at(i + 32), at(i + 48)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())) != 0xFFFF) return false;
    }
    __m128i any = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16) any = _mm_or_si128(any, at(i));
    for (; i < bytes; i += 4) {
        std::int32_t v;
        std::memcpy(&v, p + i, 4);
        any = _mm_or_si128(any, _mm_cvtsi32_si128(v));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// What the five float rows of a blur tile hold: a source row of zeros (most of a bloom's bright
// mask) is not converted again over a ring row that already holds zeros, and a row of the tile
// whose five source rows are all zero sums to +0 throughout and is written straight away.
struct blur_ring {
    int zero_pixels[5] = {0, 0, 0, 0, 0};  // leading pixels of ring row k known to be zero

    // Source row `src` (span pixels) into ring row k by convert(k, src), which also zeroes the
    // row's pixels on to `pixels`.
    template <typename Convert>
    void load(int k, const std::uint8_t* src, int span, int pixels, Convert convert) {
        if (bytes_zero(src, static_cast<std::size_t>(span) * 4u)) {
            if (zero_pixels[k] < pixels) convert(k, src);
            zero_pixels[k] = std::max(zero_pixels[k], pixels);
        } else {
            convert(k, src);
            zero_pixels[k] = 0;
        }
    }
    bool all_zero(int pixels) const {
        for (int k = 0; k < 5; ++k)
            if (zero_pixels[k] < pixels) return false;
        return true;
    }
};

// Pixels pixels from float offset `at` of the five source rows, one sum a pixel.
template <int Pixels>
inline void blur_pixels_sse(const float* const* rows, int at, const float* kernel, std::uint8_t* o) {
    __m128 a[Pixels];
    for (int g = 0; g < Pixels; ++g) a[g] = _mm_setzero_ps();
    for (int dy = 0; dy < 5; ++dy) {
        const float* f = rows[dy] + at;
        for (int dx = 0; dx < 5; ++dx) {
            const __m128 k = _mm_set1_ps(kernel[dx * 5 + dy]);
            for (int g = 0; g < Pixels; ++g) a[g] = _mm_add_ps(a[g], _mm_mul_ps(k, _mm_load_ps(f + (dx + g) * 4)));
        }
    }
    if constexpr (Pixels == 1) {
        const __m128i c = channel_bytes_sse(a[0]);
        const std::int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(c, c), _mm_packs_epi32(c, c)));
        std::memcpy(o, &v, 4);
    } else {
        for (int g = 0; g < Pixels; g += 4) {
            const __m128i w01 = _mm_packs_epi32(channel_bytes_sse(a[g]), channel_bytes_sse(a[g + 1]));
            const __m128i w23 = _mm_packs_epi32(channel_bytes_sse(a[g + 2]), channel_bytes_sse(a[g + 3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + g * 4), _mm_packus_epi16(w01, w23));
        }
    }
}

// The inside pixels [2, w - 2) of `rows` rows whose neighbourhoods lie inside the image: `s` is
// the source row two above the first, `d` the first destination row.
void blur_inside_rows_sse(const std::uint8_t* s, std::size_t stride, int w, int rows, const float* kernel,
                          std::uint8_t* d, std::size_t d_stride) {
    alignas(16) float ring[5][blur_tile_floats];
    blur_ring held;
    for (int x0 = 2; x0 < w - 2; x0 += blur_tile) {
        const int n = std::min(blur_tile, w - 2 - x0);
        const auto convert = [&ring, n](int k, const std::uint8_t* src) { tile_floats_sse(src, n + 4, n + 4, ring[k]); };
        const std::uint8_t* first = s + static_cast<std::size_t>(x0 - 2) * 4u;
        for (int r = 0; r < 4; ++r) held.load(r, first + static_cast<std::size_t>(r) * stride, n + 4, n + 4, convert);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* top = first + static_cast<std::size_t>(y) * stride;
            held.load((y + 4) % 5, top + 4u * stride, n + 4, n + 4, convert);
            std::uint8_t* out = d + static_cast<std::size_t>(y) * d_stride + static_cast<std::size_t>(x0) * 4u;
            if (held.all_zero(n + 4)) {
                std::memset(out, 0, static_cast<std::size_t>(n) * 4u);
                continue;
            }
            const float* const taps[5] = {ring[y % 5], ring[(y + 1) % 5], ring[(y + 2) % 5], ring[(y + 3) % 5],
                                          ring[(y + 4) % 5]};
            int i = 0;
            // An all-zero neighbourhood (most of a bloom's bright mask) sums to +0 and is written
            // straight away.
            for (; i + 4 <= n; i += 4) {
                const bool busy = any_inside_sse(top, stride, i);
                std::uint8_t* o = out + static_cast<std::size_t>(i) * 4u;
                if (busy && i + 8 <= n && any_inside_sse(top, stride, i + 4)) {
                    blur_pixels_sse<8>(taps, i * 4, kernel, o);
                    i += 4;
                } else if (busy) {
                    blur_pixels_sse<4>(taps, i * 4, kernel, o);
                } else {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_setzero_si128());
                }
            }
            for (; i < n; ++i) blur_pixels_sse<1>(taps, i * 4, kernel, out + static_cast<std::size_t>(i) * 4u);
        }
    }
}

// Four pixels of bloom_threshold_rows: the channel sum (at most 765) over 3 as (sum * 43691) >> 17,
// which is the integer quotient for every such sum.
inline void threshold_four(const std::uint8_t* s, std::uint8_t* d, std::uint8_t threshold, __m128i& all) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    all = _mm_and_si128(all, v);
    const __m128i ff = _mm_set1_epi32(255);
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(v, ff), _mm_and_si128(_mm_srli_epi32(v, 8), ff)),
                                      _mm_and_si128(_mm_srli_epi32(v, 16), ff));
    const __m128i average = _mm_srli_epi32(_mm_mulhi_epu16(sum, _mm_set1_epi32(43691)), 1);
    const __m128i bright = _mm_cmpgt_epi32(average, _mm_set1_epi32(threshold));
    const __m128i opaque = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_and_si128(bright, opaque));
}

// One pixel of bloom_add_rows, its channels in the lanes: std::min(x, 255) is _mm_min_ps(255, x) and
// std::max(a, y) is _mm_max_ps(y, a), NaN included; then channel_byte.
inline __m128i bloom_add_pixel(__m128 f, __m128 b, __m128 strength, __m128 alpha_lane) {
    const __m128 top = _mm_set1_ps(255.0f);
    const __m128 scaled = _mm_mul_ps(b, strength);
    const __m128 colour = _mm_min_ps(top, _mm_add_ps(f, scaled));
    const __m128 alpha = _mm_min_ps(top, _mm_max_ps(scaled, f));
    __m128 v = _mm_or_ps(_mm_andnot_ps(alpha_lane, colour), _mm_and_ps(alpha_lane, alpha));
    v = _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), v);
    return _mm_cvttps_epi32(_mm_min_ps(v, top));
}

// Whether the sixteen pixels from b are all zero.
inline bool zero_sixteen(const std::uint8_t* b) {
    const auto at = [b](int q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + q * 16)); };
    const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(1)), _mm_or_si128(at(2), at(3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

inline void bloom_add_four(std::uint8_t* f, const std::uint8_t* b, float strength) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i fv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
    const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i f_lo = _mm_unpacklo_epi8(fv, zero);
    const __m128i f_hi = _mm_unpackhi_epi8(fv, zero);
    const __m128i b_lo = _mm_unpacklo_epi8(bv, zero);
    const __m128i b_hi = _mm_unpackhi_epi8(bv, zero);
    const auto floats = [zero](__m128i halves, bool high) {
        return _mm_cvtepi32_ps(high ? _mm_unpackhi_epi16(halves, zero) : _mm_unpacklo_epi16(halves, zero));
    };
    const __m128 s = _mm_set1_ps(strength);
    const __m128 alpha_lane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    const __m128i p0 = bloom_add_pixel(floats(f_lo, false), floats(b_lo, false), s, alpha_lane);
    const __m128i p1 = bloom_add_pixel(floats(f_lo, true), floats(b_lo, true), s, alpha_lane);
    const __m128i p2 = bloom_add_pixel(floats(f_hi, false), floats(b_hi, false), s, alpha_lane);
    const __m128i p3 = bloom_add_pixel(floats(f_hi, true), floats(b_hi, true), s, alpha_lane);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(f), _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
}

#define TINDREL_AVX2 __attribute__((target("avx2")))

// channel_byte of eight sums (never NaN): below 0 gives 0, from 255 on 255, else truncated.
TINDREL_AVX2 inline __m256i channel_bytes_avx2(__m256 v) {
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

// bloom_threshold_row over the first count / 8 * 8 pixels, eight at a time as threshold_four does
// four; returns how many it did, and whether their alphas were all 255 in `opaque_source`.
TINDREL_AVX2 int threshold_row_avx2(const std::uint8_t* s, std::uint8_t* d, int count, std::uint8_t threshold,
                                    bool& opaque_source) {
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256i limit = _mm256_set1_epi32(threshold);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    __m256i all = _mm256_set1_epi32(-1);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + static_cast<std::size_t>(x) * 4u));
        all = _mm256_and_si256(all, v);
        const __m256i sum = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_and_si256(v, ff), _mm256_and_si256(_mm256_srli_epi32(v, 8), ff)),
            _mm256_and_si256(_mm256_srli_epi32(v, 16), ff));
        const __m256i average = _mm256_srli_epi32(_mm256_mulhi_epu16(sum, _mm256_set1_epi32(43691)), 1);
        const __m256i bright = _mm256_cmpgt_epi32(average, limit);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + static_cast<std::size_t>(x) * 4u),
                            _mm256_and_si256(bright, _mm256_or_si256(_mm256_and_si256(v, colour), opaque)));
    }
    opaque_source = _mm256_testc_si256(all, opaque) != 0;
    return x;
}

// bloom_add_pixel's closing steps for eight values of one channel: what is not above 0 (NaN
// too) gives 0, then the cap and the truncation; the bytes land at bit `shift` of their pixels.
TINDREL_AVX2 inline __m256i bloom_channel_avx2(__m256 v, int shift) {
    v = _mm256_and_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ), v);
    return _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_min_ps(v, _mm256_set1_ps(255.0f))), shift);
}

// bloom_add_four over sixteen pixels, eight a register with one channel in the lanes: the same
// operations per channel as bloom_add_pixel. Eight frame pixels of alpha 255 keep it whatever
// they add (the maximum with 255, capped at 255, is 255 for any product, NaN included).
TINDREL_AVX2 void bloom_add_sixteen_avx2(std::uint8_t* f, const std::uint8_t* b, float strength) {
    const __m256 s = _mm256_set1_ps(strength);
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    for (int q = 0; q < 64; q += 32) {
        const __m256i fv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + q));
        const __m256i bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + q));
        __m256i out = opaque;
        for (int c = 0; c < 3; ++c) {
            const __m256 fc = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(fv, 8 * c), ff));
            const __m256 bc = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(bv, 8 * c), ff));
            const __m256 colour = _mm256_min_ps(top, _mm256_add_ps(fc, _mm256_mul_ps(bc, s)));
            out = _mm256_or_si256(out, bloom_channel_avx2(colour, 8 * c));
        }
        const __m256i frame_opaque = _mm256_cmpeq_epi32(_mm256_and_si256(fv, opaque), opaque);
        if (!_mm256_testc_si256(frame_opaque, _mm256_set1_epi32(-1))) {
            const __m256 fa = _mm256_cvtepi32_ps(_mm256_srli_epi32(fv, 24));
            const __m256 ba = _mm256_cvtepi32_ps(_mm256_srli_epi32(bv, 24));
            const __m256 alpha = _mm256_min_ps(top, _mm256_max_ps(_mm256_mul_ps(ba, s), fa));
            out = _mm256_or_si256(_mm256_andnot_si256(opaque, out), bloom_channel_avx2(alpha, 24));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(f + q), out);
    }
}

// fade_rows from s into d (the same row or another) over the first count / 8 * 8 pixels, with
// the float operations of channel_byte(keep * v + add[c]); returns how many it did.
TINDREL_AVX2 int fade_row_avx2(const std::uint8_t* s, std::uint8_t* d, int count, float keep, const float* add) {
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256 kv = _mm256_set1_ps(keep);
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256 added[3] = {_mm256_set1_ps(add[0]), _mm256_set1_ps(add[1]), _mm256_set1_ps(add[2])};
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const std::size_t at = static_cast<std::size_t>(x) * 4u;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at));
        __m256i out = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
        for (int c = 0; c < 3; ++c) {
            const __m256 channel = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8 * c), ff));
            const __m256 r = _mm256_add_ps(_mm256_mul_ps(kv, channel), added[c]);
            // channel_byte: NaN and what is not above 0 give 0 (max returns its second operand then).
            const __m256 clamped = _mm256_min_ps(_mm256_max_ps(r, _mm256_setzero_ps()), top);
            out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_cvttps_epi32(clamped), 8 * c));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), out);
    }
    return x;
}

// One source row of an AVX2 blur tile: its pixels' colour channels packed as floats (r, g, b of
// pixel 0, then of pixel 1, ...), their alphas as floats of their own, and two bits a pixel. A
// tile's 68 source pixels are converted in groups of eight; pixels past the tile's read as zero.
constexpr int rgb_tile_pixels = blur_tile + 8;
struct rgb_tile_row {
    alignas(32) float rgb[rgb_tile_pixels * 3];
    alignas(32) float alpha[rgb_tile_pixels];
    // Bit b of byte q stands for pixel 8 * q + b: in `lit` one with a byte set, in `partial` one
    // whose alpha is below 255.
    alignas(16) std::uint8_t lit[16];
    alignas(16) std::uint8_t partial[16];
};

// Source pixels [0, span) of a tile row into `row`.
TINDREL_AVX2 inline void tile_rgb_avx2(const std::uint8_t* src, int span, rgb_tile_row& row) {
    // Each half: the colour bytes of its four pixels, then their alphas.
    const __m256i split = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15,  //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i ones = _mm256_set1_epi32(-1);
    _mm_store_si128(reinterpret_cast<__m128i*>(row.lit), _mm_setzero_si128());
    _mm_store_si128(reinterpret_cast<__m128i*>(row.partial), _mm_setzero_si128());
    for (int p = 0; p < rgb_tile_pixels; p += 8) {
        __m256i v = _mm256_setzero_si256();
        if (p + 8 <= span) {
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + static_cast<std::size_t>(p) * 4u));
        } else if (p < span) {
            // The lanes past the span read nothing and hold zero, as a zeroed copy would.
            const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
            const __m256i wanted = _mm256_cmpgt_epi32(_mm256_set1_epi32(span - p), lanes);
            v = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + static_cast<std::size_t>(p) * 4u), wanted);
        }
        const unsigned zero = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, _mm256_setzero_si256()))));
        const unsigned opaque = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_or_si256(v, colour), ones))));
        row.lit[p / 8] = static_cast<std::uint8_t>(~zero);
        row.partial[p / 8] = static_cast<std::uint8_t>(~opaque);
        const __m256i parts = _mm256_shuffle_epi8(v, split);
        const __m128i lo = _mm256_castsi256_si128(parts);
        const __m128i hi = _mm256_extracti128_si256(parts, 1);
        float* f = row.rgb + p * 3;
        _mm256_store_ps(f, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(lo)));
        _mm_storeu_ps(f + 8, _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(lo, 8))));
        _mm256_storeu_ps(f + 12, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(hi)));
        _mm_storeu_ps(f + 20, _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(hi, 8))));
        const __m128i alphas = _mm_srli_si128(_mm_unpackhi_epi32(lo, hi), 8);
        _mm256_store_ps(row.alpha + p, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(alphas)));
    }
}

// `n` pixels of zeros from o, eight by a store: a memset of a length known only at run time
// starts a string store, which costs more than the stores for a tile's few hundred bytes.
TINDREL_AVX2 inline void zero_pixels_avx2(std::uint8_t* o, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + static_cast<std::size_t>(i) * 4u), _mm256_setzero_si256());
    if (i < n) std::memset(o + static_cast<std::size_t>(i) * 4u, 0, static_cast<std::size_t>(n - i) * 4u);
}

// The packed colour sums of Groups * 8 pixels from pixel i of the five source rows (three sums
// a group), each lane adding its 25 products in the order of blur_pixel_clipped.
template <int Groups>
TINDREL_AVX2 inline void blur_colours_avx2(const rgb_tile_row* const* rows, int i, const float* kernel, __m256* a) {
    // The rows' pointers moved to pixel i first, so each tap is a fixed offset from one.
    const float* from[5];
    for (int dy = 0; dy < 5; ++dy) from[dy] = rows[dy]->rgb + i * 3;
    for (int g = 0; g < 3 * Groups; ++g) a[g] = _mm256_setzero_ps();
    for (int dy = 0; dy < 5; ++dy) {
        const float* f = from[dy];
        for (int dx = 0; dx < 5; ++dx) {
            const __m256 k = _mm256_set1_ps(kernel[dx * 5 + dy]);
            for (int g = 0; g < 3 * Groups; ++g) a[g] = _mm256_add_ps(a[g], _mm256_mul_ps(k, _mm256_loadu_ps(f + dx * 3 + g * 8)));
        }
    }
}

// The alpha sums of the eight pixels from pixel i, in the same order.
TINDREL_AVX2 inline __m256 blur_alphas_avx2(const rgb_tile_row* const* rows, int i, const float* kernel) {
    const float* from[5];
    for (int dy = 0; dy < 5; ++dy) from[dy] = rows[dy]->alpha + i;
    __m256 a = _mm256_setzero_ps();
    for (int dy = 0; dy < 5; ++dy) {
        const float* f = from[dy];
        for (int dx = 0; dx < 5; ++dx) {
            a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_set1_ps(kernel[dx * 5 + dy]), _mm256_loadu_ps(f + dx)));
        }
    }
    return a;
}

// The bytes of eight pixels from their three packed colour sums and their alpha bytes.
TINDREL_AVX2 inline __m256i eight_pixel_bytes_avx2(const __m256* colours, __m256i alphas) {
    const __m256i bytes = _mm256_packus_epi16(
        _mm256_packs_epi32(channel_bytes_avx2(colours[0]), channel_bytes_avx2(colours[1])),
        _mm256_packs_epi32(channel_bytes_avx2(colours[2]), alphas));
    // Dwords now: colour bytes 0-3, 8-11, 16-19, alphas 0-3, colour bytes 4-7, 12-15, 20-23,
    // alphas 4-7; each half gets the colour bytes and alphas of its four pixels, then interleaves them.
    const __m256i halves = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 3, 5, 2, 6, 7));
    return _mm256_shuffle_epi8(halves, _mm256_setr_epi8(0, 1, 2, 12, 3, 4, 5, 13, 6, 7, 8, 14, 9, 10, 11, 15,  //
                                                        0, 1, 2, 12, 3, 4, 5, 13, 6, 7, 8, 14, 9, 10, 11, 15));
}

// blur_inside_rows_sse with the colour channels packed: eight pixels take three registers of
// sums. Their alphas take a fourth, except where every alpha of the pixels' neighbourhoods is
// 255 (a bright mask's lit parts, an opaque frame): each such sum is the one of 25 alphas of 255.
// Groups whose bit is set in `saturated` (bloom_saturated_groups of each row, `saturated_stride`
// bytes a row; may be null) are written as 255 throughout instead of blurred.
TINDREL_AVX2 void blur_inside_rows_avx2(const std::uint8_t* s, std::size_t stride, int w, int rows,
                                        const float* kernel, std::uint8_t* d, std::size_t d_stride,
                                        const std::uint8_t* saturated, std::size_t saturated_stride) {
    rgb_tile_row ring[5];
    blur_ring held;
    float opaque_sum = 0.0f;
    for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) opaque_sum += kernel[dx * 5 + dy] * 255.0f;
    }
    const __m256i opaque_alphas = _mm256_set1_epi32(channel_byte(opaque_sum));
    for (int x0 = 2; x0 < w - 2; x0 += blur_tile) {
        const int n = std::min(blur_tile, w - 2 - x0);
        const int span = n + 4;
        const auto convert = [&ring, span](int k, const std::uint8_t* src) TINDREL_AVX2 { tile_rgb_avx2(src, span, ring[k]); };
        const std::uint8_t* first = s + static_cast<std::size_t>(x0 - 2) * 4u;
        for (int r = 0; r < 4; ++r) held.load(r, first + static_cast<std::size_t>(r) * stride, span, rgb_tile_pixels, convert);
        for (int y = 0; y < rows; ++y) {
            held.load((y + 4) % 5, first + static_cast<std::size_t>(y + 4) * stride, span, rgb_tile_pixels, convert);
            std::uint8_t* out = d + static_cast<std::size_t>(y) * d_stride + static_cast<std::size_t>(x0) * 4u;
            if (held.all_zero(rgb_tile_pixels)) {
                zero_pixels_avx2(out, n);
                continue;
            }
            const rgb_tile_row* const taps[5] = {&ring[y % 5], &ring[(y + 1) % 5], &ring[(y + 2) % 5], &ring[(y + 3) % 5],
                                                 &ring[(y + 4) % 5]};
            // The neighbourhoods of the eight pixels from i (a multiple of 8) are source pixels
            // [i, i + 12): bits of bytes i / 8 and i / 8 + 1. Past the tile's pixels no byte is
            // set and no alpha is 255.
            __m128i lit_rows = _mm_setzero_si128();
            __m128i partial_rows = _mm_setzero_si128();
            for (int k = 0; k < 5; ++k) {
                lit_rows = _mm_or_si128(lit_rows, _mm_load_si128(reinterpret_cast<const __m128i*>(ring[k].lit)));
                partial_rows = _mm_or_si128(partial_rows, _mm_load_si128(reinterpret_cast<const __m128i*>(ring[k].partial)));
            }
            alignas(16) std::uint8_t lit[16];
            alignas(16) std::uint8_t partial[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(lit), lit_rows);
            _mm_store_si128(reinterpret_cast<__m128i*>(partial), partial_rows);
            const auto reaches = [](const std::uint8_t* bits, int i) { return (bits[i / 8] | (bits[i / 8 + 1] & 0x0F)) != 0; };
            // Group j of the row starts at column 2 + 8 * j.
            const std::uint8_t* full = saturated != nullptr ? saturated + static_cast<std::size_t>(y) * saturated_stride : nullptr;
            const int group0 = (x0 - 2) / 8;
            const auto skipped = [full, group0](int i) {
                const int j = group0 + i / 8;
                return full != nullptr && ((full[j >> 3] >> (j & 7)) & 1) != 0;
            };
            __m256 a[6];
            for (int i = 0; i < n;) {
                std::uint8_t* o = out + static_cast<std::size_t>(i) * 4u;
                if (skipped(i)) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_set1_epi32(-1));
                    i += 8;
                    continue;
                }
                // An all-zero neighbourhood (most of a bloom's bright mask) sums to +0.
                if (!reaches(lit, i)) {
                    const int count = std::min(8, n - i);
                    zero_pixels_avx2(o, count);
                    i += count;
                    continue;
                }
                const int groups = i + 16 <= n && reaches(lit, i + 8) && !skipped(i + 8) ? 2 : 1;
                if (groups == 2) {
                    blur_colours_avx2<2>(taps, i, kernel, a);
                } else {
                    blur_colours_avx2<1>(taps, i, kernel, a);
                }
                for (int g = 0; g < groups; ++g) {
                    const int at = i + g * 8;
                    const __m256i alphas = reaches(partial, at)
                                               ? channel_bytes_avx2(blur_alphas_avx2(taps, at, kernel))
                                               : opaque_alphas;
                    const __m256i bytes = eight_pixel_bytes_avx2(a + 3 * g, alphas);
                    std::uint8_t* og = o + g * 32;
                    if (at + 8 <= n) {
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(og), bytes);
                    } else {
                        alignas(32) std::uint8_t part[32];
                        _mm256_store_si256(reinterpret_cast<__m256i*>(part), bytes);
                        std::memcpy(og, part, static_cast<std::size_t>(n - at) * 4u);
                    }
                }
                i += groups * 8;
            }
        }
    }
}

TINDREL_AVX2 inline __m256i load_32(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// bloom_saturated_groups on AVX2 for a least channel value `least`. The frame's pixels are
// tested first (most groups that fail, fail there); then the smallest of each byte over the
// pixels' 5x5 neighbourhoods as two passes of byte minima, rows and then columns.
TINDREL_AVX2 void saturated_groups_avx2(const std::uint8_t* frame_row, const std::uint8_t* top, std::size_t stride,
                                        int w, std::uint8_t least, std::uint8_t* bits) {
    const int groups = (w - 4) / 8;
    // Colour bytes at least `least`, alpha bytes 255.
    const __m256i wanted = _mm256_or_si256(_mm256_set1_epi8(static_cast<char>(least)),
                                           _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    const auto at_least = [wanted](__m256i v) TINDREL_AVX2 {
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, wanted), v)) == -1;
    };
    alignas(32) std::uint8_t columns[56];  // pixels 8j to 8j + 13: each byte's least over the five rows
    for (int j = 0; j < groups; ++j) {
        const std::size_t first = static_cast<std::size_t>(8 * j) * 4u;  // two pixels left of the group
        if (!at_least(load_32(frame_row + first + 8u))) continue;
        __m256i lo = load_32(top + first);
        __m256i hi = load_32(top + first + 24u);
        for (int r = 1; r < 5; ++r) {
            const std::uint8_t* row = top + static_cast<std::size_t>(r) * stride + first;
            lo = _mm256_min_epu8(lo, load_32(row));
            hi = _mm256_min_epu8(hi, load_32(row + 24));
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(columns), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + 24), hi);
        const __m256i m = _mm256_min_epu8(
            _mm256_min_epu8(_mm256_min_epu8(load_32(columns), load_32(columns + 4)),
                            _mm256_min_epu8(load_32(columns + 8), load_32(columns + 12))),
            load_32(columns + 16));
        if (at_least(_mm256_or_si256(m, _mm256_set1_epi32(static_cast<int>(0xFF000000u))))) {
            bits[j >> 3] = static_cast<std::uint8_t>(bits[j >> 3] | (1u << (j & 7)));
        }
    }
}
#endif

// Whether the 5x5 blur of a neighbourhood whose channel values are all at least m is at least
// m - 1 for every m: the kernel sums to 1 within a few units in its last place, so it is; checked
// once, in the blur's order of operations, since the bloom's saturation test relies on it.
bool blur_keeps_least_less_one() {
    static const bool holds = [] {
        fill_gaussian_kernel_5x5();
        for (int m = 0; m < 256; ++m) {
            float sum = 0.0f;
            for (int dy = 0; dy < 5; ++dy) {
                for (int dx = 0; dx < 5; ++dx) sum += gaussian_kernel_5x5[dx * 5 + dy] * static_cast<float>(m);
            }
            if (static_cast<int>(channel_byte(sum)) < m - 1) return false;
        }
        return true;
    }();
    return holds;
}

}  // namespace

std::size_t bloom_saturated_bytes(int w) {
    const int groups = w > 4 ? (w - 4 + 7) / 8 : 0;
    return static_cast<std::size_t>((groups + 7) / 8);
}

bool bloom_saturated_groups(const std::uint8_t* frame_row, const std::uint8_t* top, std::size_t stride, int w,
                            float strength, std::uint8_t* saturated) {
#if defined(__SSE2__)
    // Only the AVX2 blur reads the bits; a strength that is not a finite positive value, or a
    // kernel that could fall more than one below its least input, gets none.
    if (active_blend_path() != blend_path::avx2 || w < 5 || !(strength > 0.0f) ||
        !(strength <= std::numeric_limits<float>::max()) || !blur_keeps_least_less_one()) {
        return false;
    }
    std::memset(saturated, 0, bloom_saturated_bytes(w));
    // The least t with t + (t - 1) * strength reaching 255 in the add's float operations: a frame
    // channel f and a least neighbour m both at least t give f + (m - 1) * strength at least that
    // (each operation rounds monotonically), and a blur of at least m - 1 at least that again.
    const auto reaches = [strength](int t) {
        return static_cast<float>(t) + static_cast<float>(t - 1) * strength >= 255.0f;
    };
    int lo = 1;
    int hi = 255;  // reaches(255) holds for every positive strength
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (reaches(mid)) hi = mid;
        else lo = mid + 1;
    }
    saturated_groups_avx2(frame_row, top, stride, w, static_cast<std::uint8_t>(lo), saturated);
    return true;
#else
    (void)frame_row, (void)top, (void)stride, (void)w, (void)strength, (void)saturated;
    return false;
#endif
}

bool bloom_threshold_row(const std::uint8_t* s, std::uint8_t* d, int w, std::uint8_t threshold) {
    int x = 0;
    bool opaque = true;
    const blend_path path = active_blend_path();
    if (path == blend_path::avx512) {
        x = bloom_threshold_row_avx512(s, d, w, threshold, opaque);
        s += static_cast<std::size_t>(x) * 4u;
        d += static_cast<std::size_t>(x) * 4u;
    }
#if defined(__SSE2__)
    if (path == blend_path::avx2) {
        x = threshold_row_avx2(s, d, w, threshold, opaque);
        s += static_cast<std::size_t>(x) * 4u;
        d += static_cast<std::size_t>(x) * 4u;
    }
    __m128i all = _mm_set1_epi32(-1);
    for (; x + 4 <= w; x += 4, s += 16, d += 16) threshold_four(s, d, threshold, all);
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    opaque = opaque && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alphas), alphas)) == 0xFFFF;
#endif
    for (; x < w; ++x, s += 4, d += 4) {
        opaque = opaque && s[3] == 255;
        const int avg = (s[0] + s[1] + s[2]) / 3;
        if (avg > threshold) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        } else {
            d[0] = d[1] = d[2] = d[3] = 0;
        }
    }
    return opaque;
}

bool bloom_threshold_rows(const pixel_data& source, pixel_data& destination, std::uint8_t threshold,
                          int first_row, int end_row) {
    bool opaque = true;
    for (int y = first_row; y < end_row; ++y) {
        opaque = bloom_threshold_row(source.pixels + row_offset(source, y), destination.pixels + row_offset(destination, y),
                                     source.width, threshold) &&
                 opaque;
    }
    return opaque;
}

void gaussian_blur_rows_at(const std::uint8_t* centre, std::size_t stride, int w, int h, int y, int rows,
                           std::uint8_t* d, std::size_t d_stride, const std::uint8_t* saturated,
                           std::size_t saturated_stride) {
    fill_gaussian_kernel_5x5();
    const float* kernel = gaussian_kernel_5x5;
    const auto source_row = [&](int r) {
        return centre + static_cast<std::ptrdiff_t>(r - y) * static_cast<std::ptrdiff_t>(stride);
    };
    const auto destination_row = [&](int r) { return d + static_cast<std::size_t>(r - y) * d_stride; };
    // Rows whose whole neighbourhood lies inside the image: [inside_first, inside_end).
    int inside_first = std::max(y, 2);
    int inside_end = std::min(y + rows, h - 2);
#if defined(__SSE2__)
    if (w < 5 || inside_first >= inside_end) inside_first = inside_end = y + rows;
#else
    inside_first = inside_end = y + rows;
#endif
#if defined(__SSE2__)
    const blend_path path = active_blend_path();
    // The inside kernel of this path: columns [2, w - 2) of `count` rows, `from` the source row two
    // above the first.
    const auto inside = [&](const std::uint8_t* from, std::size_t from_stride, int span, int count,
                            std::uint8_t* to, std::size_t to_stride, const std::uint8_t* full) {
        if (path == blend_path::avx512) {
            gaussian_blur_inside_rows_avx512(from, from_stride, span, count, kernel, to, to_stride);
        } else if (path == blend_path::avx2) {
            blur_inside_rows_avx2(from, from_stride, span, count, kernel, to, to_stride, full, saturated_stride);
        } else {
            blur_inside_rows_sse(from, from_stride, span, count, kernel, to, to_stride);
        }
    };
#endif
    for (int r = y; r < y + rows; ++r) {
        if (r == inside_first) r = inside_end;
        if (r >= y + rows) break;
        std::uint8_t* out = destination_row(r);
        const int dy0 = std::max(-2, -r);
        const int dy1 = std::min(2, h - 1 - r);
#if defined(__SSE2__)
        if (w >= 5) {
            // A row next to the top or bottom edge through the inside kernel, from copies of its
            // five source rows where those beyond the edge are zero: their products add +0 to
            // sums that are never -0, so each sum is the clipped one. Columns in segments, so the
            // copies stay on the stack.
            constexpr int segment = 256;
            alignas(64) std::uint8_t near_rows[5][(segment + 4) * 4];
            for (int x0 = 2; x0 < w - 2; x0 += segment) {
                const int n = std::min(segment, w - 2 - x0);
                const std::size_t bytes = static_cast<std::size_t>(n + 4) * 4u;
                for (int k = 0; k < 5; ++k) {
                    if (k - 2 < dy0 || k - 2 > dy1) {
                        std::memset(near_rows[k], 0, bytes);
                    } else {
                        std::memcpy(near_rows[k], source_row(r + k - 2) + static_cast<std::size_t>(x0 - 2) * 4u, bytes);
                    }
                }
                inside(near_rows[0], sizeof near_rows[0], n + 4, 1, out + static_cast<std::size_t>(x0 - 2) * 4u, 0, nullptr);
            }
            for (int x = 0; x < 2; ++x) blur_pixel_clipped(source_row(r), stride, kernel, x, -x, 2, dy0, dy1, out + x * 4);
            for (int x = w - 2; x < w; ++x) {
                blur_pixel_clipped(source_row(r), stride, kernel, x, -2, w - 1 - x, dy0, dy1,
                                   out + static_cast<std::size_t>(x) * 4u);
            }
            continue;
        }
#endif
        for (int x = 0; x < w; ++x) {
            blur_pixel_clipped(source_row(r), stride, kernel, x, std::max(-2, -x), std::min(2, w - 1 - x), dy0, dy1,
                               out + static_cast<std::size_t>(x) * 4u);
        }
    }
#if defined(__SSE2__)
    if (inside_first >= inside_end) return;
    for (int r = inside_first; r < inside_end; ++r) {
        std::uint8_t* out = destination_row(r);
        for (int x = 0; x < 2; ++x) blur_pixel_clipped(source_row(r), stride, kernel, x, -x, 2, -2, 2, out + x * 4);
        for (int x = w - 2; x < w; ++x) {
            blur_pixel_clipped(source_row(r), stride, kernel, x, -2, w - 1 - x, -2, 2, out + static_cast<std::size_t>(x) * 4u);
        }
    }
    inside(source_row(inside_first - 2), stride, w, inside_end - inside_first, destination_row(inside_first), d_stride,
           saturated != nullptr ? saturated + static_cast<std::size_t>(inside_first - y) * saturated_stride : nullptr);
#endif
}

void gaussian_blur_rows(const pixel_data& source, pixel_data& destination, int first_row, int end_row) {
    if (first_row >= end_row) return;
    const std::size_t stride = static_cast<std::size_t>(source.width) * 4u;
    gaussian_blur_rows_at(source.pixels + row_offset(source, first_row), stride, source.width, source.height,
                          first_row, end_row - first_row, destination.pixels + row_offset(destination, first_row),
                          static_cast<std::size_t>(destination.width) * 4u);
}

void bloom_add_row(std::uint8_t* f, const std::uint8_t* b, int w, float strength, const std::uint8_t* saturated) {
    int x = 0;
#if defined(__SSE2__)
    const blend_path path = active_blend_path();
    // At a finite strength a blurred pixel of zero leaves its frame pixel as it was (f + 0 and
    // max(0, f) are f, at most 255): groups of sixteen such pixels, most of a bloom, are passed over.
    const bool zero_keeps = std::fabs(strength) <= std::numeric_limits<float>::max();
    const auto marked = [saturated](int j) { return ((saturated[j >> 3] >> (j & 7)) & 1) != 0; };
    for (; x + 16 <= w; x += 16, f += 64, b += 64) {
        if (zero_keeps && zero_sixteen(b)) continue;
        // Sixteen pixels from x = 16q lie in the groups 2q - 1 to 2q + 1 (from column 2 + 8j).
        if (saturated != nullptr && x > 0 && marked(x / 8 - 1) && marked(x / 8) && marked(x / 8 + 1)) {
            std::memset(f, 0xFF, 64);
            continue;
        }
        if (path == blend_path::avx512) {
            bloom_add_row_avx512(f, b, 16, strength);
        } else if (path == blend_path::avx2) {
            bloom_add_sixteen_avx2(f, b, strength);
        } else {
            for (int q = 0; q < 64; q += 16) bloom_add_four(f + q, b + q, strength);
        }
    }
    for (; x + 4 <= w; x += 4, f += 16, b += 16) bloom_add_four(f, b, strength);
#endif
    for (; x < w; ++x, f += 4, b += 4) {
        for (int c = 0; c < 3; ++c) {
            f[c] = channel_byte(std::min(static_cast<float>(f[c]) + static_cast<float>(b[c]) * strength, 255.0f));
        }
        const float a = std::max(static_cast<float>(f[3]), static_cast<float>(b[3]) * strength);
        f[3] = channel_byte(std::min(a, 255.0f));
    }
}

void bloom_add_rows(pixel_data& frame, const pixel_data& blurred, float strength, int first_row, int end_row) {
    for (int y = first_row; y < end_row; ++y) {
        bloom_add_row(frame.pixels + row_offset(frame, y), blurred.pixels + row_offset(blurred, y), frame.width,
                      strength);
    }
}

void fade_rows(pixel_data& frame, float keep, const float* add, int first_row, int end_row) {
    fade_rows_into(frame, frame, keep, add, first_row, end_row);
}

void fade_rows_into(const pixel_data& source, pixel_data& destination, float keep, const float* add, int first_row,
                    int end_row) {
    if (first_row >= end_row) return;
    const int w = source.width;
    const blend_path path = active_blend_path();
    if (path != blend_path::sse2) {
        for (int y = first_row; y < end_row; ++y) {
            const std::uint8_t* s = source.pixels + row_offset(source, y);
            std::uint8_t* p = destination.pixels + row_offset(destination, y);
            int x = 0;
            if (path == blend_path::avx512) x = fade_row_avx512(s, p, w, keep, add);
#if defined(__SSE2__)
            if (path == blend_path::avx2) x = fade_row_avx2(s, p, w, keep, add);
#endif
            s += static_cast<std::size_t>(x) * 4u;
            for (p += static_cast<std::size_t>(x) * 4u; x < w; ++x, s += 4, p += 4) {
                for (int c = 0; c < 3; ++c) p[c] = channel_byte(keep * static_cast<float>(s[c]) + add[c]);
                p[3] = 255;
            }
        }
        return;
    }
    // A channel's result depends on its byte alone: each of the 256 worked out once.
    std::uint8_t faded[3][256];
    for (int v = 0; v < 256; ++v) {
        for (int c = 0; c < 3; ++c) faded[c][v] = channel_byte(keep * static_cast<float>(v) + add[c]);
    }
    for (int y = first_row; y < end_row; ++y) {
        const std::uint8_t* s = source.pixels + row_offset(source, y);
        std::uint8_t* p = destination.pixels + row_offset(destination, y);
        for (int x = 0; x < w; ++x, s += 4, p += 4) {
            const std::uint8_t r = faded[0][s[0]];
            const std::uint8_t g = faded[1][s[1]];
            const std::uint8_t b = faded[2][s[2]];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    }
}

void zoom_blur_rows(const pixel_data& source, pixel_data& destination, float strength, int samples,
                    int first_row, int end_row) {
    const int w = source.width;
    const float cx = static_cast<float>(w) * 0.5f;
    const float cy = static_cast<float>(source.height) * 0.5f;
    const float n = static_cast<float>(samples);
    for (int y = first_row; y < end_row; ++y) {
        std::uint8_t* d = destination.pixels + row_offset(destination, y);
        const float dy = static_cast<float>(y) - cy;
        for (int x = 0; x < w; ++x, d += 4) {
            const float dx = static_cast<float>(x) - cx;
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < samples; ++k) {
                const float f = 1.0f - static_cast<float>(k) / n * strength;
                const rgba_floats s = sample_rgba_bilinear_clamped(source, cx + dx * f, cy + dy * f);
                sum[0] += s.r;
                sum[1] += s.g;
                sum[2] += s.b;
                sum[3] += s.a;
            }
            for (int c = 0; c < 4; ++c) d[c] = channel_byte(sum[c] / n);
        }
    }
}

}  // namespace velmar::gamedev::core
