#pragma once

namespace velmar::gamedev::renderer {

// Clamp that sends NaN to the low bound, so a hostile value never reaches a
// float-to-int conversion unclamped.
inline float clamp_nan_low(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

}  // namespace velmar::gamedev::renderer
