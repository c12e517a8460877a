#pragma once

#include <cmath>
#include <cstdint>

namespace velmar::gamedev::core {

// Float sample to 16 bits: clamped to -1..1, scaled by 32768 below zero and 32767 above,
// rounded to nearest with halves away from zero. NaN is silence.
inline std::int16_t float_to_int16(float v) {
    if (!(v == v)) return 0;
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<std::int16_t>(std::round(v < 0.0f ? v * 32768.0f : v * 32767.0f));
}

}  // namespace velmar::gamedev::core
