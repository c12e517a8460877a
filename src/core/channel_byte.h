#pragma once

#include <cstdint>

namespace velmar::gamedev::core {

// A colour channel from a float: clamped to 0..255 (NaN gives 0) and truncated.
inline std::uint8_t channel_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

}  // namespace velmar::gamedev::core
