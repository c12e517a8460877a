#pragma once

#include "engine/editing/timeline_command.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

// Hands the command to the handler of its kind and stamps the command's change kind on a
// success. Kinds without a handler fail with "Unsupported timeline command '{}'".
timeline_command_result apply_timeline_command(project& p, const timeline_command& command);

}  // namespace velmar::gamedev::engine
