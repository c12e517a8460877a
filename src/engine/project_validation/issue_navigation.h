#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/project/validation_issue.h"

// What the editor's validation dialog needs to take the user to an issue.
namespace velmar::gamedev::engine::project_validation {

// The timeline row key an issue points at; none without a scene id.
std::optional<std::string> issue_timeline_row_path(const issue_location& location);

// "Go to issue N: scene / kind item / channel @ 1.50s", at most 92 bytes; a
// longer label is cut on a whole UTF-8 character and ends in "...".
std::string issue_menu_label(std::uint64_t index, const issue_location& location);

// The inspector property of the issue's channel, when the inspector has one.
std::optional<std::string> issue_property_key(const issue_location& location);

// The text after `prefix` when the text starts with it (possibly empty).
std::optional<std::string> strip_prefix(std::string_view text, std::string_view prefix);

}  // namespace velmar::gamedev::engine::project_validation
