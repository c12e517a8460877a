/*
 * Blends the four texels around a wrapped u, v into one colour: bilinear_wrap_taps_at chooses the
 * columns, rows and weights, and the code here reads the bytes and mixes them channel by channel.
 */
#include "engine/project/sample_bilinear_wrap.h"

#include "core/channel_byte.h"

namespace velmar::gamedev::engine::playback {

rgb_bytes sample_bilinear_wrap(const core::pixel_data* image, float u, float v) {
    // The empty braces take the member defaults of rgb_bytes, 255 each, which is the white the
    // header promises.
    if (!core::has_pixels(image)) return {};
    const std::int32_t w = image->width;
    const std::int32_t h = image->height;
    const bilinear_wrap_taps taps = bilinear_wrap_taps_at(w, h, u, v);
    const float tx = taps.tx;
    const float ty = taps.ty;

    const std::uint8_t* p = image->pixels;
    // Rows follow each other without padding, 4 bytes per texel; widening before the
    // multiplication keeps large images from overflowing 32 bits.
    const auto at = [&](std::int32_t px, std::int32_t py) {
        return p + (static_cast<std::size_t>(py) * static_cast<std::size_t>(w) + static_cast<std::size_t>(px)) * 4u;
    };
    const std::uint8_t* p00 = at(taps.x0, taps.y0);
    const std::uint8_t* p10 = at(taps.x1, taps.y0);
    const std::uint8_t* p01 = at(taps.x0, taps.y1);
    const std::uint8_t* p11 = at(taps.x1, taps.y1);
    const float sx = 1.0f - tx;
    const float sy = 1.0f - ty;
    rgb_bytes out;
    std::uint8_t* dst[3] = {&out.r, &out.g, &out.b};
    // Only the first three bytes are blended. With tx 0.25 and ty 0.5 the weights are 0.375,
    // 0.125, 0.375 and 0.125, which sum to 1.
    for (int c = 0; c < 3; ++c) {
        // Evaluated left to right as p * wx * wy, the order the results are defined in.
        const float value = static_cast<float>(p00[c]) * sx * sy + static_cast<float>(p10[c]) * tx * sy +
                            static_cast<float>(p01[c]) * sx * ty + static_cast<float>(p11[c]) * tx * ty;
        *dst[c] = core::channel_byte(value);
    }
    return out;
}

}  // namespace velmar::gamedev::engine::playback
