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

// The opaque pixel of channels r, g, b (0..1), its four bytes in memory order red, green, blue, 255.
inline std::uint32_t opaque_pixel(float r, float g, float b) {
    static_assert(std::endian::native == std::endian::little, "pixels are packed little end first");
    return opaque_channel(r) | (opaque_channel(g) << 8) | (opaque_channel(b) << 16) | 0xFF000000u;
}

// out[k * step + j] for j < step is opaque_pixel(r[k], g[k], b[k]); step is 1 or 2. In lanes of
// the active vector path.
void opaque_pixel_row(const float* r, const float* g, const float* b, int count, int step, std::uint32_t* out);

// The same on one instruction set; callers check the processor has it.
void opaque_pixel_row_sse(const float* r, const float* g, const float* b, int count, int step, std::uint32_t* out);
void opaque_pixel_row_avx2(const float* r, const float* g, const float* b, int count, int step, std::uint32_t* out);
void opaque_pixel_row_avx512(const float* r, const float* g, const float* b, int count, int step,
                             std::uint32_t* out);

}  // namespace velmar::gamedev::engine::playback
