#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/project/validation_issue.h"

namespace validation_test {

namespace pv = velmar::gamedev::engine::project_validation;

// One issue as a line holding its message and every location field, so a
// table compares message, location and channel at once:
// "message | scene_id | scene_name | kind | item_id | item_name | channel | time".
// The time shows as "-" when the issue carries none.
inline std::string issue_line(const pv::issue& found) {
    const pv::issue_location& at = found.location;
    const std::string time = at.has_time ? fmt::format("{}", at.time) : (at.time == 0.0 ? "-" : "?");
    return fmt::format("{} | {} | {} | {} | {} | {} | {} | {}", found.message, at.scene_id, at.scene_name, at.kind,
                       at.item_id, at.item_name, at.channel, time);
}

inline std::vector<std::string> issue_lines(const std::vector<pv::issue>& issues) {
    std::vector<std::string> lines;
    lines.reserve(issues.size());
    for (const pv::issue& found : issues) lines.push_back(issue_line(found));
    return lines;
}

}  // namespace validation_test
