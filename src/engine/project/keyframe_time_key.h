#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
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

// The time keys of a keyframe list in list order.
template <typename Keyframe>
std::vector<std::int64_t> keyframe_time_keys(const std::vector<Keyframe>& keyframes) {
    std::vector<std::int64_t> keys;
    keys.reserve(keyframes.size());
    for (const Keyframe& k : keyframes) keys.push_back(keyframe_time_key(k.time));
    return keys;
}

// Where the keyframe keyed `key` in the list `before` stands in the list `after` (both as time keys): where
// that key still is, else, when the list kept its length and the times that left pair up in order with the
// times that came (one key dragged, a run of keys shifted, an undo of either), the one that took its place;
// none when it was removed or the change is not one of those.
inline std::optional<std::size_t> follow_keyframe(const std::vector<std::int64_t>& before,
                                                  const std::vector<std::int64_t>& after, std::int64_t key) {
    if (const auto it = std::find(after.begin(), after.end(), key); it != after.end())
        return static_cast<std::size_t>(it - after.begin());
    if (before.size() != after.size()) return std::nullopt;
    std::vector<std::int64_t> old_sorted = before, new_sorted = after, left, came;
    std::sort(old_sorted.begin(), old_sorted.end());
    std::sort(new_sorted.begin(), new_sorted.end());
    std::set_difference(old_sorted.begin(), old_sorted.end(), new_sorted.begin(), new_sorted.end(),
                        std::back_inserter(left));
    std::set_difference(new_sorted.begin(), new_sorted.end(), old_sorted.begin(), old_sorted.end(),
                        std::back_inserter(came));
    const auto at = std::find(left.begin(), left.end(), key);
    if (at == left.end() || left.size() != came.size()) return std::nullopt;
    const std::int64_t taken = came[static_cast<std::size_t>(at - left.begin())];
    return static_cast<std::size_t>(std::find(after.begin(), after.end(), taken) - after.begin());
}

}  // namespace velmar::gamedev::engine
