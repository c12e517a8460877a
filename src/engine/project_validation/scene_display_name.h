#pragma once

#include <string>

#include "engine/project/scene_record.h"

namespace velmar::gamedev::engine::project_validation {

// A scene as messages show it: its name, or "<unnamed>" when that is empty.
inline const std::string& scene_display_name(const scene_record& scene) {
    static const std::string unnamed = "<unnamed>";
    return scene.name.empty() ? unnamed : scene.name;
}

}  // namespace velmar::gamedev::engine::project_validation
