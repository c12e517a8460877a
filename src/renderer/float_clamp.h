#pragma once

#include <cstdint>

namespace velmar::gamedev::renderer {

// Clamp that sends NaN to the low bound, so a hostile value never reaches a
// float-to-int conversion unclamped.
inline float clamp_nan_low(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// A colour channel: clamped to 0..255 (NaN to 0) and truncated.
inline std::uint8_t to_channel(float v) { return static_cast<std::uint8_t>(clamp_nan_low(v, 0.0f, 255.0f)); }

}  // namespace velmar::gamedev::renderer
