#pragma once

#include "engine/editing/timeline_command.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

// Create, update, delete, reorder, trim and duplicate scenes (kinds 0 to 5). Scenes are
// matched by stored id; the list stays in stable start-time order (NaN last) after every
// kind but delete and reorder.
timeline_command_result apply_scene_command(project& p, const timeline_command& command);

}  // namespace velmar::gamedev::engine
