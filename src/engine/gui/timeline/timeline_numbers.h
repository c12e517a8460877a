#pragma once

#include <cmath>

namespace velmar::gamedev::engine::gui {

// The zoom every conversion divides by: at least 1 pixel a second; NaN counts as 1.
inline float at_least_one(float v) { return v >= 1.0f ? v : 1.0f; }
// Widths and limits: negatives and NaN count as 0.
inline float non_negative(float v) { return v > 0.0f ? v : 0.0f; }

// Ascending times with NaN last: a total order for times from files.
inline bool time_before(float a, float b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace velmar::gamedev::engine::gui
