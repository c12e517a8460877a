#pragma once

#include <string>
#include <vector>

#include "engine/project/modifier.h"
#include "engine/project/validation_issue.h"

// Checks of one track modifier; `owner` names its track in messages, as in
// "object track 'Cube'". Issues carry their message only.
namespace velmar::gamedev::engine::project_validation {

// Motion values that would make an enabled modifier do nothing (zero speed,
// radius, amplitude or frequency), and a negative duration of a one-shot one.
void check_modifier(const modifier& m, const std::string& owner, std::vector<issue>& issues);

// Empty and repeated effect ids; the modifier is named by its name, else its id.
void check_modifier_effect_ids(const modifier& m, const std::string& owner, std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation
