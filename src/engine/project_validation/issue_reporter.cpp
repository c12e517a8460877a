/*
 * Appends one fault of a record to the issue list, setting the channel on a copy so the shared
 * base location stays unchanged.
 */
#include "engine/project_validation/issue_reporter.h"

#include <fmt/format.h>

namespace velmar::gamedev::engine::project_validation {

void issue_reporter::report(std::string channel, std::string_view detail) const {
    issue_location location = *base;
    location.channel = std::move(channel);
    add_issue(*issues, fmt::format("{} {}", *prefix, detail), std::move(location));
}

}  // namespace velmar::gamedev::engine::project_validation
