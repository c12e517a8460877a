#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "engine/effects/framebuffer_layer_render_stats.h"
#include "engine/project/framebuffer_layer.h"

namespace velmar::gamedev::engine::playback {

struct layer_texel {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;
};

// The two texels (i0, i1) and the weight of i1 along one side of `size` (at least 2) texels for a
// bilinear sample at t in 0..1.
struct layer_tap {
    int i0;
    int i1;
    float f;
};

inline layer_tap bilinear_layer_tap(int size, float t) {
    const float ft = static_cast<float>(size - 1) * t;
    int i0 = static_cast<int>(std::floor(ft));
    i0 = i0 < 0 ? 0 : (i0 > size - 1 ? size - 1 : i0);
    const int i1 = i0 + 1 < size - 1 ? i0 + 1 : size - 1;
    return {i0, i1, ft - static_cast<float>(i0)};
}

// The blend of four texels of `texture` by the column and row taps.
inline layer_texel bilinear_layer_texel(const core::pixel_data& texture, const layer_tap& tx, const layer_tap& ty) {
    const std::size_t w = static_cast<std::size_t>(texture.width);
    const std::uint8_t* row0 = texture.pixels + static_cast<std::size_t>(ty.i0) * w * 4u;
    const std::uint8_t* row1 = texture.pixels + static_cast<std::size_t>(ty.i1) * w * 4u;
    const std::uint8_t* p00 = row0 + static_cast<std::size_t>(tx.i0) * 4u;
    const std::uint8_t* p10 = row0 + static_cast<std::size_t>(tx.i1) * 4u;
    const std::uint8_t* p01 = row1 + static_cast<std::size_t>(tx.i0) * 4u;
    const std::uint8_t* p11 = row1 + static_cast<std::size_t>(tx.i1) * 4u;
    std::uint8_t out[4];
    for (int c = 0; c < 4; ++c) {
        const float c00 = static_cast<float>(p00[c]);
        const float c01 = static_cast<float>(p01[c]);
        const float top = c00 + (static_cast<float>(p10[c]) - c00) * tx.f;
        const float bottom = c01 + (static_cast<float>(p11[c]) - c01) * tx.f;
        float value = top + (bottom - top) * ty.f;
        value = value > 0.0f ? (value < 255.0f ? value : 255.0f) : 0.0f;
        out[c] = static_cast<std::uint8_t>(value);
    }
    return {out[0], out[1], out[2], out[3]};
}

// The nearest texel index along one side of `size` texels at t in 0..1.
inline int nearest_layer_index(int size, float t) {
    const int i = static_cast<int>(static_cast<float>(size) * t);
    return i < size - 1 ? i : size - 1;
}

// One texel of a layer picture at (u, v), each clamped to 0..1: bilinear
// (between texel corners 0 and size - 1) when asked and both sides exceed 1
// pixel, else nearest. An image without pixels gives (0, 0, 0, 0).
inline layer_texel sample_layer_texture(const core::pixel_data& texture, float u, float v, bool bilinear) {
    if (texture.pixels == nullptr || texture.width < 1 || texture.height < 1) return {0, 0, 0, 0};
    u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    const int w = texture.width;
    const int h = texture.height;
    const auto at = [&](int x, int y) {
        return texture.pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4u;
    };
    if (bilinear && w != 1 && h != 1) {
        const layer_tap tx = bilinear_layer_tap(w, u);
        const layer_tap ty = bilinear_layer_tap(h, v);
        return bilinear_layer_texel(texture, tx, ty);
    }
    const std::uint8_t* p = at(nearest_layer_index(w, u), nearest_layer_index(h, v));
    return {p[0], p[1], p[2], p[3]};
}

// Draws `source` onto `target` as the evaluated `layer`: placed by its layout,
// cropped, colour-keyed or masked by `alpha_source`, warped, hidden behind
// `depth` when asked, and blended by the layer's blend mode and opacity.
// Large layers are drawn in row bands on the worker pool. Adds to `stats`
// when given.
void draw_image_framebuffer_layer(core::pixel_data* target, const core::pixel_data& source,
                                  const framebuffer_layer& layer, framebuffer_layer_render_stats* stats,
                                  const core::float_data* depth, const core::pixel_data* alpha_source);

// Plain layers (not rotated or warped, no depth test or alpha source, at most 4096 pixels wide,
// repeated or not) take a loop that works out each column's texel taps once per layer and blends
// whole rows on the active vector path; false sends them through the general one-pixel loop too
// (tests compare the two). On by default.
void set_plain_layer_rows_enabled(bool enabled);

}  // namespace velmar::gamedev::engine::playback
