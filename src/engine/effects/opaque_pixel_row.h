#pragma once

#include <bit>
#include <cstdint>

namespace velmar::gamedev::engine::playback {

// channel_byte(v * 255) of a channel, written without branches so that a row of them goes in
// vector lanes: NaN and anything not above 0 give 0, 255 and above give 255, else truncated.
inline std::uint32_t opaque_channel(float v) {
    float c = v * 255.0f;
    c = c > 0.0f ? c : 0.0f;
    c = c < 255.0f ? c : 255.0f;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(c));
}

// out[k * step + j] for j < step is the opaque pixel of channels r[k], g[k], b[k] (0..1), its
// four bytes in memory order red, green, blue, 255; step is 1 or 2.
inline void opaque_pixel_row(const float* r, const float* g, const float* b, int count, int step,
                             std::uint32_t* out) {
    static_assert(std::endian::native == std::endian::little, "pixels are packed little end first");
    if (step == 2) {
        for (int k = 0; k < count; ++k) {
            const std::uint32_t p =
                opaque_channel(r[k]) | (opaque_channel(g[k]) << 8) | (opaque_channel(b[k]) << 16) | 0xFF000000u;
            out[2 * k] = p;
            out[2 * k + 1] = p;
        }
    } else {
        for (int k = 0; k < count; ++k) {
            out[k] = opaque_channel(r[k]) | (opaque_channel(g[k]) << 8) | (opaque_channel(b[k]) << 16) | 0xFF000000u;
        }
    }
}

}  // namespace velmar::gamedev::engine::playback
