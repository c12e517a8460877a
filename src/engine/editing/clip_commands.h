#pragma once

#include "engine/editing/timeline_command.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

// Audio clips of a scene (kinds 10 to 12 without a timeline clip scene): by stored id.
timeline_command_result apply_audio_clip_command(project& p, const timeline_command& command);
// Animation clips (clip kind 0) or material clips (any other) of a scene: by stored id.
timeline_command_result apply_timeline_clip_command(project& p, const timeline_command& command);
// set_value: replaces an object track, found by effective id, whole.
timeline_command_result apply_object_track_value_command(project& p, const timeline_command& command);
// Creates or replaces a mesh asset of the project (kinds 25 and 26), by stored id.
timeline_command_result apply_object_asset_command(project& p, const timeline_command& command);

}  // namespace velmar::gamedev::engine
