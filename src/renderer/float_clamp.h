#pragma once

#include <cstdint>

#include "core/channel_byte.h"

namespace velmar::gamedev::renderer {

// Clamp that sends NaN to the low bound, so a hostile value never reaches a
// float-to-int conversion unclamped.
inline float clamp_nan_low(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// A colour channel: clamped to 0..255 (NaN to 0) and truncated.
inline std::uint8_t to_channel(float v) { return core::channel_byte(v); }

}  // namespace velmar::gamedev::renderer
