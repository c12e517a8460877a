#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/cow_vector.h"
#include "engine/project/keyframe_time_key.h"

namespace velmar::gamedev::engine {

// Which key a keyframe record is while the program runs, so that whatever holds a key across edits (a
// keyframe window, the inspector) finds that key again wherever its time went. Every key made gets a
// fresh one and copies keep it, so undo snapshots hold their keys' identities; a copy that becomes another
// key takes a fresh one. Files never hold it and it is no part of a key's value: any two compare equal.
class keyframe_identity {
public:
    keyframe_identity() : value_(next()) {}

    std::uint64_t value() const { return value_; }

    friend bool operator==(const keyframe_identity&, const keyframe_identity&) { return true; }

private:
    static std::uint64_t next();

    std::uint64_t value_;
};

// The keyframe that is `identity`. A list that holds copies of one key (made before they were told apart)
// gives the one whose time is `time` to the microsecond, else the first.
template <typename Keyframe>
std::optional<std::size_t> find_keyframe_by_identity(const std::vector<Keyframe>& keyframes, std::uint64_t identity,
                                                     double time) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < keyframes.size(); ++i) {
        if (keyframes[i].identity.value() != identity) continue;
        if (keyframe_time_key(keyframes[i].time) == keyframe_time_key(time)) return i;
        if (!found) found = i;
    }
    return found;
}
template <typename Keyframe>
std::optional<std::size_t> find_keyframe_by_identity(const core::cow_vector<Keyframe>& keyframes,
                                                     std::uint64_t identity, double time) {
    return find_keyframe_by_identity(keyframes.get(), identity, time);
}

}  // namespace velmar::gamedev::engine
