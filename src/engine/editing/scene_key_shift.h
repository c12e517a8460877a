#pragma once

#include <optional>
#include <string>

#include "engine/project/scene_record.h"

namespace velmar::gamedev::engine {

// A scene's keys count in project seconds (settings, track, material and layer keys, modifier starts) while
// its clips count from its start: when the start moves, the keys move by the same amount so that the scene
// plays as before, as its clips do.

// Why the keys cannot move by `delta`: a key would land before 0 s, or two keys of one list would land on
// one microsecond. None when they can; a non-finite delta (a start that was not a time) moves nothing.
std::optional<std::string> scene_key_shift_refusal(const scene_record& scene, double delta);

// Moves every key of the scene by `delta`; non-finite times stay as they are.
void shift_scene_keys(scene_record& scene, double delta);

}  // namespace velmar::gamedev::engine
