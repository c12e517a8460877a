#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/cow_vector.h"

namespace velmar::gamedev::engine {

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

// The keyframe whose time has the same microsecond key as `time`: the one at
// `preferred` when it matches (several keys may share a time in a project
// that has not been validated), else the first in list order.
template <typename Keyframe>
std::optional<std::size_t> find_keyframe_by_time_key(const std::vector<Keyframe>& keyframes, double time,
                                                     std::size_t preferred = static_cast<std::size_t>(-1)) {
    const std::int64_t key = keyframe_time_key(time);
    if (preferred < keyframes.size() && keyframe_time_key(keyframes[preferred].time) == key) return preferred;
    for (std::size_t i = 0; i < keyframes.size(); ++i)
        if (keyframe_time_key(keyframes[i].time) == key) return i;
    return std::nullopt;
}
template <typename Keyframe>
std::optional<std::size_t> find_keyframe_by_time_key(const core::cow_vector<Keyframe>& keyframes, double time,
                                                     std::size_t preferred = static_cast<std::size_t>(-1)) {
    return find_keyframe_by_time_key(keyframes.get(), time, preferred);
}

}  // namespace velmar::gamedev::engine
