/*
 * Maps a mouse position in window coordinates to framebuffer pixels by scaling each axis on its
 * own.
 */
#include "platform/pointer_scaling.h"

#include <algorithm>
#include <cstdint>

namespace velmar::gamedev::runtime {

namespace {

// Saturates instead of wrapping: 40000 becomes 32767.
int as_signed_16(int v) { return std::clamp(v, int{INT16_MIN}, int{INT16_MAX}); }

}  // namespace

framebuffer_point client_to_framebuffer(int client_x, int client_y, int client_width, int client_height,
                                        int framebuffer_width, int framebuffer_height) {
    const float cw = static_cast<float>(std::max(client_width, 1));
    const float ch = static_cast<float>(std::max(client_height, 1));
    const float px = static_cast<float>(as_signed_16(client_x));
    const float py = static_cast<float>(as_signed_16(client_y));
    // |px| <= 32768 and framebuffer sides are bounded, so both results fit an int.
    const float x = static_cast<float>(std::clamp(framebuffer_width, 0, 1 << 16)) * px / cw;
    const float y = py * static_cast<float>(std::clamp(framebuffer_height, 0, 1 << 16)) / ch;
    // With an 800-wide client over a 1920-wide framebuffer, x 401 gives 962.4 and so 962, while x
    // -1 gives -2.4 and so -2.
    return {static_cast<int>(x), static_cast<int>(y)};
}

}  // namespace velmar::gamedev::runtime
