#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmar::gamedev::engine::project_validation {

// A keyframe time in whole microseconds, halfway cases away from zero: two
// keyframes collide when their keys are equal. Saturates instead of
// overflowing; NaN gives 0 (callers report non-finite times before keying).
inline std::int64_t keyframe_time_key(double seconds) {
    const double micros = std::round(seconds * 1000000.0);
    if (std::isnan(micros)) return 0;
    // 2^63 is exact in a double; anything at or above it does not fit.
    if (micros >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (micros <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(micros);
}

}  // namespace velmar::gamedev::engine::project_validation
