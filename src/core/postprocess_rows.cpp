#include "core/postprocess_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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

// One blurred pixel from the neighbours inside the image: rows dy0..dy1, columns dx0..dx1 around
// (x, y), summed in that order.
inline void blur_pixel_clipped(const pixel_data& source, const float* kernel, int x, int y, int dx0, int dx1,
                               int dy0, int dy1, std::uint8_t* d) {
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int dy = dy0; dy <= dy1; ++dy) {
        const std::uint8_t* s = source.pixels + row_offset(source, y + dy) + static_cast<std::size_t>(x + dx0) * 4u;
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
// A pixel whose whole 5x5 neighbourhood lies inside the image, `s` at its top-left neighbour:
// the four channels side by side in one register, each lane the same products and sums in the
// same order as blur_pixel_clipped. A neighbourhood of zero bytes sums to +0 and is written
// straight away (most of a bloom's bright mask).
inline void blur_pixel_inside(const std::uint8_t* s, std::size_t stride, const float* kernel, std::uint8_t* d) {
    const std::uint8_t* r0 = s;
    const std::uint8_t* r1 = r0 + stride;
    const std::uint8_t* r2 = r1 + stride;
    const std::uint8_t* r3 = r2 + stride;
    const std::uint8_t* r4 = r3 + stride;
    const auto wide = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto last = [](const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p + 16, 4);
        return _mm_cvtsi32_si128(v);
    };
    const __m128i any = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(wide(r0), wide(r1)), _mm_or_si128(wide(r2), wide(r3))),
        _mm_or_si128(_mm_or_si128(wide(r4), last(r0)),
                     _mm_or_si128(_mm_or_si128(last(r1), last(r2)), _mm_or_si128(last(r3), last(r4)))));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) {
        std::memset(d, 0, 4);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    __m128 sum = _mm_setzero_ps();
    const std::uint8_t* rows[5] = {r0, r1, r2, r3, r4};
    for (int dy = 0; dy < 5; ++dy) {
        const std::uint8_t* p = rows[dy];
        for (int dx = 0; dx < 5; ++dx, p += 4) {
            std::int32_t bytes;
            std::memcpy(&bytes, p, 4);
            const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(kernel[dx * 5 + dy]), _mm_cvtepi32_ps(b)));
        }
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    for (int c = 0; c < 4; ++c) d[c] = channel_byte(lanes[c]);
}

// Four pixels of bloom_threshold_rows: the channel sum (at most 765) over 3 as (sum * 43691) >> 17,
// which is the integer quotient for every such sum.
inline void threshold_four(const std::uint8_t* s, std::uint8_t* d, std::uint8_t threshold) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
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

// Four neighbouring pixels of blur_pixel_inside, two a register: the same products and sums in the
// same order in every lane; four all-zero neighbourhoods are written straight away.
TINDREL_AVX2 void blur_four_inside_avx2(const std::uint8_t* s, std::size_t stride, const float* kernel,
                                        std::uint8_t* d) {
    __m256i any = _mm256_setzero_si256();
    for (int dy = 0; dy < 5; ++dy) {
        any = _mm256_or_si256(any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + static_cast<std::size_t>(dy) * stride)));
    }
    if (_mm256_testz_si256(any, any) != 0) {
        std::memset(d, 0, 16);
        return;
    }
    __m256 sum01 = _mm256_setzero_ps();
    __m256 sum23 = _mm256_setzero_ps();
    for (int dy = 0; dy < 5; ++dy) {
        const std::uint8_t* p = s + static_cast<std::size_t>(dy) * stride;
        for (int dx = 0; dx < 5; ++dx, p += 4) {
            const __m256 k = _mm256_set1_ps(kernel[dx * 5 + dy]);
            const __m256 v01 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
            const __m256 v23 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8))));
            sum01 = _mm256_add_ps(sum01, _mm256_mul_ps(k, v01));
            sum23 = _mm256_add_ps(sum23, _mm256_mul_ps(k, v23));
        }
    }
    const __m256i c01 = channel_bytes_avx2(sum01);
    const __m256i c23 = channel_bytes_avx2(sum23);
    const __m128i w01 = _mm_packus_epi32(_mm256_castsi256_si128(c01), _mm256_extracti128_si256(c01, 1));
    const __m128i w23 = _mm_packus_epi32(_mm256_castsi256_si128(c23), _mm256_extracti128_si256(c23, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(w01, w23));
}

// The inside pixels [2, w - 2) of one row, four at a time, the last few one at a time.
TINDREL_AVX2 void blur_inside_row_avx2(const std::uint8_t* s, std::size_t stride, int w, const float* kernel,
                                       std::uint8_t* d) {
    int x = 2;
    for (; x + 4 <= w - 2; x += 4) {
        blur_four_inside_avx2(s + static_cast<std::size_t>(x - 2) * 4u, stride, kernel, d + static_cast<std::size_t>(x) * 4u);
    }
    for (; x < w - 2; ++x) {
        blur_pixel_inside(s + static_cast<std::size_t>(x - 2) * 4u, stride, kernel, d + static_cast<std::size_t>(x) * 4u);
    }
}
#endif

}  // namespace

void bloom_threshold_rows(const pixel_data& source, pixel_data& destination, std::uint8_t threshold,
                          int first_row, int end_row) {
    const int w = source.width;
    const bool widest = active_blend_path() == blend_path::avx512;
    for (int y = first_row; y < end_row; ++y) {
        const std::uint8_t* s = source.pixels + row_offset(source, y);
        std::uint8_t* d = destination.pixels + row_offset(destination, y);
        int x = 0;
        if (widest) {
            x = bloom_threshold_row_avx512(s, d, w, threshold);
            s += static_cast<std::size_t>(x) * 4u;
            d += static_cast<std::size_t>(x) * 4u;
        }
#if defined(__SSE2__)
        for (; x + 4 <= w; x += 4, s += 16, d += 16) threshold_four(s, d, threshold);
#endif
        for (; x < w; ++x, s += 4, d += 4) {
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
    }
}

void gaussian_blur_rows(const pixel_data& source, pixel_data& destination, int first_row, int end_row) {
    fill_gaussian_kernel_5x5();
    const float* kernel = gaussian_kernel_5x5;
    const int w = source.width;
    const int h = source.height;
#if defined(__SSE2__)
    const blend_path path = active_blend_path();
#endif
    for (int y = first_row; y < end_row; ++y) {
        const int dy0 = std::max(-2, -y);
        const int dy1 = std::min(2, h - 1 - y);
        std::uint8_t* d = destination.pixels + row_offset(destination, y);
#if defined(__SSE2__)
        if (dy0 == -2 && dy1 == 2 && w >= 5) {
            const std::size_t stride = static_cast<std::size_t>(w) * 4u;
            for (int x = 0; x < 2; ++x) blur_pixel_clipped(source, kernel, x, y, -x, 2, -2, 2, d + x * 4);
            const std::uint8_t* s = source.pixels + row_offset(source, y - 2);
            if (path == blend_path::avx512) {
                gaussian_blur_inside_row_avx512(s, stride, w, kernel, d);
            } else if (path == blend_path::avx2) {
                blur_inside_row_avx2(s, stride, w, kernel, d);
            } else {
                for (int x = 2; x < w - 2; ++x) {
                    blur_pixel_inside(s + static_cast<std::size_t>(x - 2) * 4u, stride, kernel, d + static_cast<std::size_t>(x) * 4u);
                }
            }
            for (int x = w - 2; x < w; ++x) {
                blur_pixel_clipped(source, kernel, x, y, -2, w - 1 - x, -2, 2, d + static_cast<std::size_t>(x) * 4u);
            }
            continue;
        }
#endif
        for (int x = 0; x < w; ++x, d += 4) {
            blur_pixel_clipped(source, kernel, x, y, std::max(-2, -x), std::min(2, w - 1 - x), dy0, dy1, d);
        }
    }
}

void bloom_add_rows(pixel_data& frame, const pixel_data& blurred, float strength, int first_row, int end_row) {
    const int w = frame.width;
    const bool widest = active_blend_path() == blend_path::avx512;
    for (int y = first_row; y < end_row; ++y) {
        std::uint8_t* f = frame.pixels + row_offset(frame, y);
        const std::uint8_t* b = blurred.pixels + row_offset(blurred, y);
        int x = 0;
        if (widest) {
            x = bloom_add_row_avx512(f, b, w, strength);
            f += static_cast<std::size_t>(x) * 4u;
            b += static_cast<std::size_t>(x) * 4u;
        }
#if defined(__SSE2__)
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
}

void fade_rows(pixel_data& frame, float keep, const float* add, int first_row, int end_row) {
    const int w = frame.width;
    if (active_blend_path() == blend_path::avx512) {
        for (int y = first_row; y < end_row; ++y) {
            std::uint8_t* p = frame.pixels + row_offset(frame, y);
            int x = fade_row_avx512(p, w, keep, add);
            for (p += static_cast<std::size_t>(x) * 4u; x < w; ++x, p += 4) {
                for (int c = 0; c < 3; ++c) p[c] = channel_byte(keep * static_cast<float>(p[c]) + add[c]);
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
        std::uint8_t* p = frame.pixels + row_offset(frame, y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = faded[0][p[0]];
            p[1] = faded[1][p[1]];
            p[2] = faded[2][p[2]];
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
