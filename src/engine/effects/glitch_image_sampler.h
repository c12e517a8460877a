#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/procedural_effect.h"
#include "renderer/simd4.h"

namespace velmar::gamedev::engine::playback {

// What a bilinear read with repeat addressing takes from v alone: the two rows and the weight
// between them. Callers pass v in 0..1.
struct bilinear_rows {
    int y0;
    int y1;
    float ty;
};

inline bilinear_rows bilinear_rows_at(const core::pixel_data* image, float v) {
    float fv = v - std::floor(v);
    if (fv < 0.0f) fv += 1.0f;
    const float yf = static_cast<float>(image->height - 1) * fv;
    const int y0 = static_cast<int>(std::floor(yf));
    // fv lies in [0, 1], so y0 + 1 is at most height: that wraps to 0, as % would, without a division.
    return {y0, y0 + 1 < image->height ? y0 + 1 : 0, yf - static_cast<float>(y0)};
}

// The bilinear texel at the wrapped fu (0..1) on those rows of an image with pixels, packed RGBA8 (red
// lowest). xf is not negative, so the int conversion is its floor.
inline std::uint32_t sample_bilinear_packed_at(const core::pixel_data* image, float fu, const bilinear_rows& rows) {
    const float xf = static_cast<float>(image->width - 1) * fu;
    const int x0 = static_cast<int>(xf);
    const int x1 = x0 + 1 < image->width ? x0 + 1 : 0;
    const float tx = xf - static_cast<float>(x0);
    const float ty = rows.ty;
    const std::size_t w = static_cast<std::size_t>(image->width);
    const std::size_t top = static_cast<std::size_t>(rows.y0) * w;
    const std::size_t bottom = static_cast<std::size_t>(rows.y1) * w;
    const std::uint8_t* p00 = image->pixels + (top + static_cast<std::size_t>(x0)) * 4u;
    const std::uint8_t* p10 = image->pixels + (top + static_cast<std::size_t>(x1)) * 4u;
    const std::uint8_t* p01 = image->pixels + (bottom + static_cast<std::size_t>(x0)) * 4u;
    const std::uint8_t* p11 = image->pixels + (bottom + static_cast<std::size_t>(x1)) * 4u;
    // The four channels side by side in SSE lanes, each with the one-channel float steps in order.
    namespace simd4 = renderer::simd4;
    const simd4::v4f sx = simd4::splat(tx);
    const simd4::v4f sy = simd4::splat(ty);
    const simd4::v4f rx = simd4::splat(1.0f - tx);
    const simd4::v4f ry = simd4::splat(1.0f - ty);
    const simd4::v4f mixed = simd4::ops::from_bytes(p00) * rx * ry + simd4::ops::from_bytes(p10) * sx * ry +
                             simd4::ops::from_bytes(p01) * rx * sy + simd4::ops::from_bytes(p11) * sx * sy;
    const simd4::v4i bytes = simd4::ops::truncate_to_byte(simd4::clamp4(mixed, 255.0f));
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The bilinear texel at u on those rows of an image with pixels, packed RGBA8 (red lowest).
inline std::uint32_t sample_bilinear_wrap_packed_on(const core::pixel_data* image, float u, const bilinear_rows& rows) {
    float fu = u - std::floor(u);
    if (fu < 0.0f) fu += 1.0f;
    return sample_bilinear_packed_at(image, fu, rows);
}

// Bilinear texel with repeat addressing over width - 1 intervals, packed RGBA8
// (red lowest); opaque white for a missing or empty image. Callers pass u and
// v in 0..1 (the glitch sampler screens them).
inline std::uint32_t sample_bilinear_wrap_packed(const core::pixel_data* image, float u, float v) {
    if (!core::has_pixels(image)) return 0xFFFFFFFFu;
    return sample_bilinear_wrap_packed_on(image, u, bilinear_rows_at(image, v));
}

// How the glitch effects read their image: fitted (letterboxed) or filled
// (cropped) into the target, with an optional alpha source's brightness as
// opacity. The fit rectangle is computed once, at construction.
struct glitch_image_sampler {
    const core::pixel_data* image = nullptr;
    const core::pixel_data* alpha_source = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t filter_mode = 1;
    bool fill = false;
    bool invert_alpha = false;

    glitch_image_sampler(const core::pixel_data* image_in, const core::pixel_data* alpha_in, std::int32_t w,
                         std::int32_t h, std::int32_t filter, bool fill_in, bool invert)
        : image(image_in), alpha_source(alpha_in), width(w), height(h), filter_mode(filter), fill(fill_in),
          invert_alpha(invert) {
        if (!core::has_pixels(image)) return;
        const float tw = static_cast<float>(width);
        const float th = static_cast<float>(height);
        const float ta = tw / static_cast<float>(height > 1 ? height : 1);
        const float ia = static_cast<float>(image->width) / static_cast<float>(image->height > 1 ? image->height : 1);
        float dw;
        float dh;
        if (fill == (ia > ta)) {
            dw = th * ia;
            dh = th;
        } else {
            dw = tw;
            dh = tw / ia;
        }
        left_ = (tw - dw) * 0.5f;
        top_ = (th - dh) * 0.5f;
        span_x_ = dw > 1.0f ? dw : 1.0f;
        span_y_ = dh > 1.0f ? dh : 1.0f;
        if (alpha_source != nullptr && !core::has_pixels(alpha_source)) alpha_source = nullptr;
    }

    // What sample() takes from py alone, for a run of samples on one target row.
    struct row {
        float v;
        bool inside;  // v within the image (0..1)
        bilinear_rows image_rows;
        bilinear_rows alpha_rows;
    };

    row row_at(float py) const {
        row r{};
        if (!core::has_pixels(image)) return r;
        r.v = (py - top_) / span_y_;
        r.inside = r.v >= 0.0f && r.v <= 1.0f;
        if (r.inside && filter_mode == 1) {
            r.image_rows = bilinear_rows_at(image, r.v);
            if (alpha_source != nullptr) r.alpha_rows = bilinear_rows_at(alpha_source, r.v);
        }
        return r;
    }

    // sample(px, py) for the row of py.
    std::uint32_t sample_on(float px, const row& r) const {
        if (!core::has_pixels(image)) return 0;
        const float u = (px - left_) / span_x_;
        if (!(u >= 0.0f && r.inside && u <= 1.0f)) return 0;
        std::uint32_t c = texel(image, u, r.v, r.image_rows);
        if (alpha_source != nullptr) {
            const std::uint32_t a = texel(alpha_source, u, r.v, r.alpha_rows);
            const float l = static_cast<float>((a >> 8) & 0xFFu) * 0.7152f + static_cast<float>(a & 0xFFu) * 0.2126f +
                            static_cast<float>((a >> 16) & 0xFFu) * 0.0722f;
            const float m = invert_alpha ? 255.0f - l : l;
            float opacity = static_cast<float>(c >> 24) * m / 255.0f;
            opacity = opacity > 0.0f ? (opacity < 255.0f ? opacity : 255.0f) : 0.0f;
            c = (c & 0x00FFFFFFu) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(opacity)) << 24;
        }
        return c;
    }

    // Packed RGBA of the fitted image at target position (px, py); 0 outside it
    // (and for positions that are not numbers).
    std::uint32_t sample(float px, float py) const { return sample_on(px, row_at(py)); }

    // The fitted rectangle in target pixels (span at least 1), for a GPU pass that samples the same way.
    float left() const { return left_; }
    float top() const { return top_; }
    float span_x() const { return span_x_; }
    float span_y() const { return span_y_; }

private:
    // u within 0..1: its wrap is u itself, 1 going to 0.
    std::uint32_t texel(const core::pixel_data* from, float u, float v, const bilinear_rows& rows) const {
        return filter_mode == 1 ? sample_bilinear_packed_at(from, u < 1.0f ? u : 0.0f, rows)
                                : sample_nearest_wrap(from, u, v);
    }

    float left_ = 0.0f;
    float top_ = 0.0f;
    float span_x_ = 1.0f;
    float span_y_ = 1.0f;
};

}  // namespace velmar::gamedev::engine::playback
