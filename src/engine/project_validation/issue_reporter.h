#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine::project_validation {

// Built on a check's stack for one record: every fault of the record shares
// the record's message prefix and location and differs in its channel.
struct issue_reporter {
    std::vector<issue>* issues = nullptr;
    const std::string* prefix = nullptr;
    const issue_location* base = nullptr;

    // Appends "{prefix} {detail}" at the base location with `channel` set.
    void report(std::string channel, std::string_view detail) const;
};

}  // namespace velmar::gamedev::engine::project_validation
