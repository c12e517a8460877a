#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/cow_vector.h"
#include "engine/editing/record_lookups.h"
#include "engine/project/modifier.h"

namespace velmar::gamedev::engine::gui {

// The first key closer to t than the key tolerance (strict).
template <typename Key>
std::optional<std::size_t> key_at(const std::vector<Key>& keys, double t) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (std::fabs(keys[i].time - t) < key_time_tolerance) return i;
    }
    return std::nullopt;
}

// The first key at most the key tolerance from t (inclusive).
template <typename Key>
std::optional<std::size_t> key_within(const std::vector<Key>& keys, double t) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (std::fabs(keys[i].time - t) <= key_time_tolerance) return i;
    }
    return std::nullopt;
}

// The key nearest to t with its time narrowed as the rows show it; the first of equal distances, 0 for none.
// A NaN time is never the nearest.
template <typename Key>
std::size_t nearest_row_key(const std::vector<Key>& keys, float t) {
    std::size_t best = 0;
    bool found = false;
    float best_distance = 0.0f;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const float d = std::fabs(static_cast<float>(keys[i].time) - t);
        if (std::isnan(d)) continue;
        if (!found || d < best_distance) {
            best = i;
            best_distance = d;
            found = true;
        }
    }
    return best;
}

// The same over a project's keyframe list.
template <typename Key>
std::optional<std::size_t> key_at(const core::cow_vector<Key>& keys, double t) {
    return key_at(keys.get(), t);
}
template <typename Key>
std::optional<std::size_t> key_within(const core::cow_vector<Key>& keys, double t) {
    return key_within(keys.get(), t);
}
template <typename Key>
std::size_t nearest_row_key(const core::cow_vector<Key>& keys, float t) {
    return nearest_row_key(keys.get(), t);
}

// A modifier that starts at t, compared in single precision as the rows show it.
inline std::optional<std::size_t> modifier_at(const std::vector<modifier>& modifiers, float t) {
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (std::fabs(static_cast<float>(modifiers[i].start_time) - t) < 0.001f) return i;
    }
    return std::nullopt;
}

}  // namespace velmar::gamedev::engine::gui
