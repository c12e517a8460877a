#pragma once

#include <string_view>

#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine::project_validation {

// A copy of the location naming the property at fault.
inline issue_location location_with_channel(const issue_location& location, std::string_view channel) {
    issue_location copy = location;
    copy.channel = channel;
    return copy;
}

}  // namespace velmar::gamedev::engine::project_validation
