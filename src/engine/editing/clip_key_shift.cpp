/*
 * Shifts an audio clip's automation keys in two passes: the first works out every new time and may
 * refuse, the second writes. No key changes before all have passed.
 */
#include "engine/editing/clip_key_shift.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/project/keyframe_time_key.h"

namespace velmar::gamedev::engine {

std::optional<std::string> move_clip_keys(audio_track& clip, double delta) {
    if (delta == 0.0 || !std::isfinite(delta) || clip.control_keyframes.get().empty()) return std::nullopt;
    // Distinct times before and after the move. Fewer after means that two keys merged; keys that
    // already shared a time count once on both sides and cause no refusal.
    std::unordered_set<std::int64_t> before;
    std::unordered_set<std::int64_t> after;
    for (const audio_control_keyframe& k : clip.control_keyframes.get()) {
        if (!std::isfinite(k.time)) continue;
        const double moved = k.time + delta;
        // Below 0 by less than the half microsecond keys are told apart by is 0.
        if (keyframe_time_key(moved) < 0)
            return fmt::format("Moving audio clip '{}' would place a key at {:.3f}s, before the scene starts",
                               clip.name.empty() ? clip.id : clip.name, moved);
        before.insert(keyframe_time_key(k.time));
        after.insert(keyframe_time_key(moved));
    }
    if (after.size() < before.size())
        return fmt::format("Moving audio clip '{}' would place two keys on one time",
                           clip.name.empty() ? clip.id : clip.name);
    for (audio_control_keyframe& k : clip.control_keyframes.write())
        if (std::isfinite(k.time)) k.time = std::max(k.time + delta, 0.0);
    return std::nullopt;
}

}  // namespace velmar::gamedev::engine
