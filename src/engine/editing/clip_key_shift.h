#pragma once

#include <optional>
#include <string>

#include "engine/project/audio_track.h"

namespace velmar::gamedev::engine {

// An audio clip's automation keys count in scene seconds, as its start does: when the start moves, the keys
// move by the same amount so that a fade stays where it was on the clip's sound.

// Moves every key of the clip by `delta` and says nothing; or, when a key would land before 0 s or two keys on
// one microsecond, leaves the clip as it was and says why. A zero or non-finite delta moves nothing.
std::optional<std::string> move_clip_keys(audio_track& clip, double delta);

}  // namespace velmar::gamedev::engine
