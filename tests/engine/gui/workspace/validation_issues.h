#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/project/project.h"
#include "engine/project_validation/validate_project.h"

namespace workspace_test {

// The project's validation messages, to tell the ones an edit added from those it started with.
inline std::set<std::string> issue_texts(const velmar::gamedev::engine::project& p) {
    std::set<std::string> out;
    for (const auto& i : velmar::gamedev::engine::project_validation::validate_project(p)) out.insert(i.message);
    return out;
}

// The messages the project gives now that were not among `before`.
inline std::vector<std::string> issues_added(const std::set<std::string>& before,
                                             const velmar::gamedev::engine::project& p) {
    std::vector<std::string> out;
    for (const std::string& issue : issue_texts(p))
        if (before.count(issue) == 0) out.push_back(issue);
    return out;
}

}  // namespace workspace_test
