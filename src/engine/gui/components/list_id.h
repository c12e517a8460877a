#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::gamedev::engine::gui {

// "audio/3" for ("audio/", 3).
std::string make_list_id(std::string_view prefix, std::size_t index);
// The index of a list id made with `prefix`: the rest read as a 32-bit unsigned long reads it (blanks
// skipped, a sign accepted, the first non-digit stops). Nothing for an id that does not start with the
// prefix or whose rest does not read; ranges are the caller's to check.
std::optional<std::size_t> parse_list_id(std::string_view id, std::string_view prefix);

}  // namespace velmar::gamedev::engine::gui
