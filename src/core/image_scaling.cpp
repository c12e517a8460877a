/*
 * Copies, blends and cross-fades images of four bytes a pixel into a destination of any size, and
 * takes single bilinear samples. Each whole-image call hands the full row range to its _rows form,
 * which limits the range, derives source-to-destination ratios from the whole image and walks the
 * rows. Blends and cross-fades of equal width run a wide vector loop first if the active path
 * offers one, then four pixels at a time, then a scalar loop that finishes the row and also serves
 * resampled widths. The loops share one arithmetic order, so changing one means changing all of
 * them.
 */
#include "core/image_scaling.h"

#include <cmath>
#include <cstring>

#include "core/postprocess_rows_avx512.h"
#include "core/row_blend.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace velmar::gamedev::core {

namespace {

// Nearest-neighbour source index for destination index i: (int)(i * (s / d)).
// Equal sizes (ratio exactly 1) map i to itself.
inline int nearest(int i, float ratio, int source_size) {
    // Skips the float round trip, which could not hold every index above 2^24 exactly.
    if (ratio == 1.0f) return i;
    // Truncation picks the source pixel: 3 pixels stretched over 7 give a ratio near 0.4286, so i
    // = 6 gives 2.57 and index 2. The limit below catches a product that rounds up to source_size.
    const int s = static_cast<int>(static_cast<float>(i) * ratio);
    return s < source_size ? s : source_size - 1;
}

// Rows are tightly packed, with no padding between them. The offset is widened to 64 bits before
// multiplying so large images do not overflow int. Nothing is range-checked here: x and y must
// already lie inside the image.
const std::uint8_t* pixel_at(const pixel_data& p, int x, int y) {
    return p.pixels + (static_cast<std::int64_t>(y) * p.width + x) * 4;
}

#if defined(__SSE2__)
// Four pixels of blend_scaled's loop side by side, one a lane, with its operations in its order;
// pixels whose source alpha is 0 keep their bytes.
inline void blend_four(const std::uint8_t* s, std::uint8_t* d, float c) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i ff = _mm_set1_epi32(255);
    const __m128 half = _mm_set1_ps(0.5f);
    // Byte 3 is alpha, the top byte of the little-endian word. The logical shift brings in zeros,
    // so an alpha of 128 or more does not turn negative.
    const __m128 sa = _mm_cvtepi32_ps(_mm_srli_epi32(sv, 24));
    // e is the source's weight, alpha as a fraction times opacity, and o below is what remains for
    // the destination.
    const __m128 e = _mm_mul_ps(_mm_div_ps(sa, _mm_set1_ps(255.0f)), _mm_set1_ps(c));
    const __m128 o = _mm_sub_ps(_mm_set1_ps(1.0f), e);
    __m128i out = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) {
        const __m128 sk = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(sv, 8 * k), ff));
        const __m128 dk = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(dv, 8 * k), ff));
        // No sum is negative, so adding a half and truncating rounds to nearest. The conversion
        // must be the truncating one, as the scalar cast is; the rounding conversion would apply
        // the half twice.
        const __m128i v = _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(_mm_mul_ps(sk, e), _mm_mul_ps(dk, o)), half));
        out = _mm_or_si128(out, _mm_slli_epi32(_mm_and_si128(v, ff), 8 * k));
    }
    const __m128 da = _mm_cvtepi32_ps(_mm_srli_epi32(dv, 24));
    // Alpha adds sa * c directly, the same quantity as 255 * e, so a clear destination takes on
    // the scaled source alpha.
    __m128i a = _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(_mm_mul_ps(da, o), _mm_mul_ps(sa, _mm_set1_ps(c))), half));
    // SSE2 has no 32-bit integer minimum, so the cap at 255 is built from a compare and two masks.
    const __m128i over = _mm_cmpgt_epi32(a, ff);
    a = _mm_or_si128(_mm_and_si128(over, ff), _mm_andnot_si128(over, a));
    out = _mm_or_si128(out, _mm_slli_epi32(_mm_and_si128(a, ff), 24));
    // The mask is all ones in lanes where e is not above 0. Those lanes take the loaded
    // destination word whole, alpha included, matching the scalar loop's continue.
    const __m128i keep = _mm_castps_si128(_mm_cmple_ps(e, _mm_setzero_ps()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, out)));
}

// Four pixels of crossfade_scaled's loop side by side, one a lane, with its operations in its order.
inline void crossfade_four(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, float t, float u) {
    const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i ff = _mm_set1_epi32(255);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 tv = _mm_set1_ps(t);
    const __m128 uv = _mm_set1_ps(u);
    const __m128 aa = _mm_cvtepi32_ps(_mm_srli_epi32(av, 24));
    const __m128 ba = _mm_cvtepi32_ps(_mm_srli_epi32(bv, 24));
    const __m128 fa = _mm_div_ps(aa, _mm_set1_ps(255.0f));
    const __m128 fb = _mm_div_ps(ba, _mm_set1_ps(255.0f));
    __m128i out = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) {
        const __m128 ak = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(av, 8 * k), ff));
        const __m128 bk = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(bv, 8 * k), ff));
        // Colour is scaled by its own image's alpha first and by its share of the fade second;
        // this is the scalar loop's order, and regrouping the products could round differently.
        const __m128i v = _mm_cvttps_epi32(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(bk, fb), tv), _mm_mul_ps(_mm_mul_ps(ak, fa), uv)), half));
        out = _mm_or_si128(out, _mm_slli_epi32(_mm_and_si128(v, ff), 8 * k));
    }
    // Alpha is mixed straight from the two alphas, without the black compositing the colours get,
    // so the result can stay translucent.
    const __m128i alpha = _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ba, tv), _mm_mul_ps(aa, uv)), half));
    out = _mm_or_si128(out, _mm_slli_epi32(_mm_and_si128(alpha, ff), 24));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}

// Lets a function use AVX2 while the rest of the file keeps the build's baseline. Such a function
// may run only on a processor with AVX2, so the callers below enter one only when the active path
// is avx2.
#define TINDREL_AVX2 __attribute__((target("avx2")))

// Channel k (0..3) of eight packed pixels as floats.
TINDREL_AVX2 inline __m256 channel_floats_avx2(__m256i v, int k) {
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8 * k), _mm256_set1_epi32(255)));
}

// blend_four eight pixels at a time over the first count / 8 * 8 pixels; returns how many it did.
TINDREL_AVX2 int blend_same_size_row_avx2(const std::uint8_t* s, std::uint8_t* d, int count, float c) {
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 cv = _mm256_set1_ps(c);
    int x = 0;
    // Stops before a group that would pass count, so no load or store goes beyond the row; the
    // last 0 to 7 pixels are left to the caller.
    for (; x + 8 <= count; x += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + static_cast<std::size_t>(x) * 4u));
        std::uint8_t* dp = d + static_cast<std::size_t>(x) * 4u;
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp));
        const __m256 sa = channel_floats_avx2(sv, 3);
        const __m256 e = _mm256_mul_ps(_mm256_div_ps(sa, _mm256_set1_ps(255.0f)), cv);
        const __m256 o = _mm256_sub_ps(_mm256_set1_ps(1.0f), e);
        __m256i out = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            const __m256 sum = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(channel_floats_avx2(sv, k), e), _mm256_mul_ps(channel_floats_avx2(dv, k), o)),
                half);
            out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(_mm256_cvttps_epi32(sum), ff), 8 * k));
        }
        const __m256 da = channel_floats_avx2(dv, 3);
        const __m256i a = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(da, o), _mm256_mul_ps(sa, cv)), half));
        // The compare fills a lane with all ones or all zeros, so this bytewise select takes whole
        // lanes.
        const __m256i capped = _mm256_blendv_epi8(a, ff, _mm256_cmpgt_epi32(a, ff));
        out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(capped, ff), 24));
        // Pixels the source does not cover keep their bytes.
        const __m256i keep = _mm256_castps_si256(_mm256_cmp_ps(e, _mm256_setzero_ps(), _CMP_LE_OS));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), _mm256_blendv_epi8(out, dv, keep));
    }
    // A multiple of 8, and 0 for rows shorter than that; the caller carries on from this pixel.
    return x;
}

// crossfade_four eight pixels at a time over the first count / 8 * 8 pixels; returns how many it did.
TINDREL_AVX2 int crossfade_same_size_row_avx2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, int count,
                                              float t, float u) {
    const __m256i ff = _mm256_set1_epi32(255);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 tv = _mm256_set1_ps(t);
    const __m256 uv = _mm256_set1_ps(u);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const std::size_t at = static_cast<std::size_t>(x) * 4u;
        const __m256i av = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
        const __m256i bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
        const __m256 aa = channel_floats_avx2(av, 3);
        const __m256 ba = channel_floats_avx2(bv, 3);
        const __m256 fa = _mm256_div_ps(aa, _mm256_set1_ps(255.0f));
        const __m256 fb = _mm256_div_ps(ba, _mm256_set1_ps(255.0f));
        __m256i out = _mm256_setzero_si256();
        for (int k = 0; k < 3; ++k) {
            const __m256 sum = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(channel_floats_avx2(bv, k), fb), tv),
                              _mm256_mul_ps(_mm256_mul_ps(channel_floats_avx2(av, k), fa), uv)),
                half);
            out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(_mm256_cvttps_epi32(sum), ff), 8 * k));
        }
        // As in crossfade_four, alpha uses the plain shares t and u, not the alpha-scaled colours.
        const __m256i alpha =
            _mm256_cvttps_epi32(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ba, tv), _mm256_mul_ps(aa, uv)), half));
        out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(alpha, ff), 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), out);
    }
    return x;
}
#endif

}  // namespace

void blit_scaled(const pixel_data* src, pixel_data* dst) {
    // dst is checked here because its height is read before the rows form can test it; src is left
    // to that form.
    if (has_pixels(dst)) blit_scaled_rows(src, dst, 0, dst->height);
}

void blit_scaled_rows(const pixel_data* src, pixel_data* dst, int first_row, int end_row) {
    if (!has_pixels(src) || !has_pixels(dst)) return;
    // Bands may reach outside the image: rows before 0 or from height on are dropped, and an empty
    // or reversed range does nothing.
    const int first = first_row < 0 ? 0 : first_row;
    const int end = end_row < dst->height ? end_row : dst->height;
    if (first >= end) return;
    const std::size_t row_bytes = static_cast<std::size_t>(dst->width) * 4u;
    if (src->width == dst->width && src->height == dst->height) {
        // Equal sizes make the band one contiguous block. memmove also allows src and dst to share
        // pixels.
        std::memmove(dst->pixels + static_cast<std::size_t>(first) * row_bytes,
                     src->pixels + static_cast<std::size_t>(first) * row_bytes,
                     static_cast<std::size_t>(end - first) * row_bytes);
        return;
    }
    // The ratios come from full image sizes, never from the band, so a row gets the same source
    // row however the image is split among calls.
    const float rx = static_cast<float>(src->width) / static_cast<float>(dst->width);
    const float ry = static_cast<float>(src->height) / static_cast<float>(dst->height);
    // Every row takes its pixels from the same columns, and rows that take the same source row are the same
    // bytes: the columns are worked out once for a strip of the image and a repeated row is copied whole.
    constexpr int strip = 2048;
    // Holds byte offsets into a source row, not pixel indices. The fixed size bounds the stack
    // use; a destination 5000 wide is done in strips of 2048, 2048 and 904 columns.
    std::int32_t columns[strip];
    for (int x0 = 0; x0 < dst->width; x0 += strip) {
        const int n = dst->width - x0 < strip ? dst->width - x0 : strip;
        for (int k = 0; k < n; ++k) columns[k] = nearest(x0 + k, rx, src->width) * 4;
        int previous = -1;  // the rows above the band may not be written yet
        for (int i = first; i < end; ++i) {
            std::uint8_t* d = dst->pixels + static_cast<std::size_t>(i) * row_bytes + static_cast<std::size_t>(x0) * 4u;
            const int sy = nearest(i, ry, src->height);
            if (sy == previous) {
                // Row i - 1 of this strip was written in the previous pass of this loop, so it
                // already holds these pixels. Because previous restarts at -1 for each strip, the
                // first row is always read from the source.
                std::memcpy(d, d - row_bytes, static_cast<std::size_t>(n) * 4u);
                continue;
            }
            previous = sy;
            const std::uint8_t* s = pixel_at(*src, 0, sy);
            // These are memcpy calls, so on this resampling path src and dst must not overlap.
            for (int k = 0; k < n; ++k) std::memcpy(d + static_cast<std::size_t>(k) * 4u, s + columns[k], 4);
        }
    }
}

void blend_scaled(const pixel_data* src, pixel_data* dst, float opacity) {
    if (has_pixels(dst)) blend_scaled_rows(src, dst, opacity, 0, dst->height);
}

void blend_scaled_rows(const pixel_data* src, pixel_data* dst, float opacity, int first_row, int end_row) {
    // Written as a negated comparison so that a NaN opacity also returns here.
    if (!has_pixels(src) || !has_pixels(dst) || !(opacity > 0.0f)) return;
    const float c = opacity < 1.0f ? opacity : 1.0f;
    const float rx = static_cast<float>(src->width) / static_cast<float>(dst->width);
    const float ry = static_cast<float>(src->height) / static_cast<float>(dst->height);
    // Asked once per call, so all rows of the band take the same path.
    const blend_path path = active_blend_path();
    for (int i = first_row < 0 ? 0 : first_row; i < end_row && i < dst->height; ++i) {
        const int sy = nearest(i, ry, src->height);
        std::uint8_t* d = dst->pixels + static_cast<std::int64_t>(i) * dst->width * 4;
        int j = 0;
#if defined(__SSE2__)
        // Only the widths need to match: sy has already chosen the source row, so a vertically
        // scaled image still gets the vector loops.
        if (rx == 1.0f) {
            const std::uint8_t* s = pixel_at(*src, 0, sy);
            if (path == blend_path::avx512) {
                j = blend_same_size_row_avx512(s, d, dst->width, c);
            } else if (path == blend_path::avx2) {
                j = blend_same_size_row_avx2(s, d, dst->width, c);
            }
            // The scalar loop below finds its source from j but writes through d, so d has to move
            // along with the pixels already done.
            d += static_cast<std::size_t>(j) * 4u;
            s += static_cast<std::size_t>(j) * 4u;
            // For a width of 23 on the avx2 path, the wide loop does 16 pixels, this one 4, and
            // the scalar loop the last 3.
            for (; j + 4 <= dst->width; j += 4, d += 16, s += 16) blend_four(s, d, c);
        }
#endif
        for (; j < dst->width; ++j, d += 4) {
            const std::uint8_t* s = pixel_at(*src, nearest(j, rx, src->width), sy);
            const float sa = static_cast<float>(s[3]);
            // With alpha 128 and c = 0.5, e is about 0.251 and o about 0.749. A source channel of
            // 200 over 100 gives 50.2 + 74.9 + 0.5 = 125.6, stored as 125.
            const float e = (sa / 255.0f) * c;
            if (e <= 0.0f) continue;
            const float o = 1.0f - e;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<std::uint8_t>(
                    static_cast<int>(static_cast<float>(s[k]) * e + static_cast<float>(d[k]) * o + 0.5f));
            // Over an opaque destination the exact sum is 255 whatever sa and c are, so the cap
            // only bounds float rounding.
            const int a = static_cast<int>(static_cast<float>(d[3]) * o + sa * c + 0.5f);
            d[3] = static_cast<std::uint8_t>(a > 255 ? 255 : a);
        }
    }
}

void crossfade_scaled(const pixel_data* a, const pixel_data* b, pixel_data* dst, float t) {
    if (has_pixels(dst)) crossfade_scaled_rows(a, b, dst, t, 0, dst->height);
}

void crossfade_scaled_rows(const pixel_data* a, const pixel_data* b, pixel_data* dst, float t, int first_row,
                           int end_row) {
    if (!has_pixels(a) || !has_pixels(b) || !has_pixels(dst)) return;
    // The negated test also turns NaN into 0, which shows a alone; t = 1 shows b alone.
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const float u = 1.0f - t;
    const float dw = static_cast<float>(dst->width);
    const float dh = static_cast<float>(dst->height);
    const float ax = static_cast<float>(a->width) / dw, ay = static_cast<float>(a->height) / dh;
    const float bx = static_cast<float>(b->width) / dw, by = static_cast<float>(b->height) / dh;
    const blend_path path = active_blend_path();
    for (int i = first_row < 0 ? 0 : first_row; i < end_row && i < dst->height; ++i) {
        // a and b may differ in size from each other as well as from dst, so each has its own
        // ratios and source row.
        const int say = nearest(i, ay, a->height);
        const int sby = nearest(i, by, b->height);
        std::uint8_t* d = dst->pixels + static_cast<std::int64_t>(i) * dst->width * 4;
        int j = 0;
#if defined(__SSE2__)
        // A crossfade between two scenes: all three of the frame's size.
        if (ax == 1.0f && bx == 1.0f) {
            const std::uint8_t* pa = pixel_at(*a, 0, say);
            const std::uint8_t* pb = pixel_at(*b, 0, sby);
            if (path == blend_path::avx512) {
                j = crossfade_same_size_row_avx512(pa, pb, d, dst->width, t, u);
            } else if (path == blend_path::avx2) {
                j = crossfade_same_size_row_avx2(pa, pb, d, dst->width, t, u);
            }
            for (; j + 4 <= dst->width; j += 4) {
                const std::size_t at = static_cast<std::size_t>(j) * 4u;
                crossfade_four(pa + at, pb + at, d + at, t, u);
            }
            // The vector loops index from the row start, so d is moved just once, to the first
            // pixel left for the scalar loop.
            d += static_cast<std::size_t>(j) * 4u;
        }
#endif
        for (; j < dst->width; ++j, d += 4) {
            const std::uint8_t* pa = pixel_at(*a, nearest(j, ax, a->width), say);
            const std::uint8_t* pb = pixel_at(*b, nearest(j, bx, b->width), sby);
            // With t = 0.25, a channel of 200 at alpha 255 in b and 100 at alpha 51 in a gives 50
            // + 15 + 0.5, stored as 65; alpha becomes 63.75 + 38.25 + 0.5, stored as 102.
            const float fa = static_cast<float>(pa[3]) / 255.0f;
            const float fb = static_cast<float>(pb[3]) / 255.0f;
            // Each image is composited over black before mixing.
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<std::uint8_t>(static_cast<int>(
                    static_cast<float>(pb[k]) * fb * t + static_cast<float>(pa[k]) * fa * u + 0.5f));
            d[3] = static_cast<std::uint8_t>(
                static_cast<int>(static_cast<float>(pb[3]) * t + static_cast<float>(pa[3]) * u + 0.5f));
        }
    }
}

float_rgba sample_bilinear_clamped(const pixel_data& src, float x, float y) {
    // Clamp in float first so no out-of-range value reaches an int conversion.
    auto corner = [](float v, int size) {
        const float f = std::floor(v);
        // False for NaN as well as for negatives, so both give index 0.
        if (!(f > 0.0f)) return 0;
        if (f >= static_cast<float>(size - 1)) return size - 1;
        return static_cast<int>(f);
    };
    const int x0 = corner(x, src.width);
    const int y0 = corner(y, src.height);
    // In the last column or row the neighbour is the corner pixel itself, and since the two
    // weights add up to 1 the blend returns that pixel.
    const int x1 = x0 + 1 < src.width ? x0 + 1 : src.width - 1;
    const int y1 = y0 + 1 < src.height ? y0 + 1 : src.height - 1;
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const std::uint8_t* p00 = pixel_at(src, x0, y0);
    const std::uint8_t* p10 = pixel_at(src, x1, y0);
    const std::uint8_t* p01 = pixel_at(src, x0, y1);
    const std::uint8_t* p11 = pixel_at(src, x1, y1);
    float out[4];
    for (int k = 0; k < 4; ++k) {
        // Blends along x in both rows, then between the rows along y: 100 and 200 at fx = 0.25
        // give 125 for the upper row, which is the result when fy is 0.
        out[k] = (static_cast<float>(p00[k]) * (1.0f - fx) + static_cast<float>(p10[k]) * fx) * (1.0f - fy) +
                 (static_cast<float>(p01[k]) * (1.0f - fx) + static_cast<float>(p11[k]) * fx) * fy;
    }
    return {out[0], out[1], out[2], out[3]};
}

}  // namespace velmar::gamedev::core
