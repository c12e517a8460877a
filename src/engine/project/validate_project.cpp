#include "engine/project/validate_project.h"

namespace velmar::gamedev::engine::project_validation {

// Accepts every document until the full set of project checks lands.
std::vector<issue> validate_project(const project&, const validation_context&) { return {}; }

}  // namespace velmar::gamedev::engine::project_validation
