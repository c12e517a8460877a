#pragma once

#include <filesystem>
#include <vector>

#include "engine/project/project.h"
#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine::project_validation {

// The project's own values: version, name, render size (each side 1 to core::max_render_side) and aspect, shadow
// scale, shading model, normalised back-end settings, driver choices, and the
// icon and splash file types (resolved against `project_path`; a missing file
// is not reported here). Issues carry their message only.
void check_project_values(const project& document, const std::filesystem::path& project_path,
                          std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation
