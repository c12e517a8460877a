#pragma once

#include <string>
#include <vector>

#include "engine/assets/resource_manager.h"

namespace velmar::gamedev::engine::playback {

// Drops every built texture, and its revision count, whose name is not in ids.
void retain_project_textures(assets::resource_manager& resources, const std::vector<std::string>& ids);

}  // namespace velmar::gamedev::engine::playback
