#pragma once

#include "core/pixel_data.h"

#include <cstdint>

namespace velmar::gamedev::engine::playback {

struct rgb_bytes {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;

    friend bool operator==(const rgb_bytes&, const rgb_bytes&) = default;
};

// Bilinear sample with wrap-around in u and v (fractional parts), texel
// centres of the first and last column at u = 0 and u -> 1. A missing or
// empty image gives white; a non-finite coordinate samples at 0.
rgb_bytes sample_bilinear_wrap(const core::pixel_data* image, float u, float v);

}  // namespace velmar::gamedev::engine::playback
