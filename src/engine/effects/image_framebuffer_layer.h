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
        const float fx = static_cast<float>(w - 1) * u;
        const float fy = static_cast<float>(h - 1) * v;
        int x0 = static_cast<int>(std::floor(fx));
        int y0 = static_cast<int>(std::floor(fy));
        x0 = x0 < 0 ? 0 : (x0 > w - 1 ? w - 1 : x0);
        y0 = y0 < 0 ? 0 : (y0 > h - 1 ? h - 1 : y0);
        const int x1 = x0 + 1 < w - 1 ? x0 + 1 : w - 1;
        const int y1 = y0 + 1 < h - 1 ? y0 + 1 : h - 1;
        const float tx = fx - static_cast<float>(x0);
        const float ty = fy - static_cast<float>(y0);
        const std::uint8_t* p00 = at(x0, y0);
        const std::uint8_t* p10 = at(x1, y0);
        const std::uint8_t* p01 = at(x0, y1);
        const std::uint8_t* p11 = at(x1, y1);
        std::uint8_t out[4];
        for (int c = 0; c < 4; ++c) {
            const float c00 = static_cast<float>(p00[c]);
            const float c01 = static_cast<float>(p01[c]);
            const float top = c00 + (static_cast<float>(p10[c]) - c00) * tx;
            const float bottom = c01 + (static_cast<float>(p11[c]) - c01) * tx;
            float value = top + (bottom - top) * ty;
            value = value > 0.0f ? (value < 255.0f ? value : 255.0f) : 0.0f;
            out[c] = static_cast<std::uint8_t>(value);
        }
        return {out[0], out[1], out[2], out[3]};
    }
    int x = static_cast<int>(static_cast<float>(w) * u);
    int y = static_cast<int>(static_cast<float>(h) * v);
    x = x < w - 1 ? x : w - 1;
    y = y < h - 1 ? y : h - 1;
    const std::uint8_t* p = at(x, y);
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

}  // namespace velmar::gamedev::engine::playback
