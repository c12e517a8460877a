/*
 * Reduces a list of issues to something a test can compare: the message texts in list order, or a
 * yes or no on whether all locations are blank.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/project/validation_issue.h"

namespace validation_test {

inline std::vector<std::string> messages(const std::vector<velmar::gamedev::engine::project_validation::issue>& issues) {
    std::vector<std::string> out;
    out.reserve(issues.size());
    for (const auto& i : issues) out.push_back(i.message);
    return out;
}

// True when no issue carries any location content.
inline bool all_unlocated(const std::vector<velmar::gamedev::engine::project_validation::issue>& issues) {
    for (const auto& i : issues)
        if (!(i.location == velmar::gamedev::engine::project_validation::issue_location{})) return false;
    // An empty list also ends here and counts as unlocated.
    return true;
}

}  // namespace validation_test
