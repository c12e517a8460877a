#pragma once

#include <string>
#include <string_view>

namespace velmar::gamedev::core {

// Without leading and trailing blanks, tabs, line feeds and carriage returns.
std::string trim(std::string_view text);

// Base-10 int with optional leading whitespace and sign; the whole text must
// be used, with at least one digit, and fit a 32-bit int. Else fallback.
int parse_int_or(std::string_view text, int fallback);

}  // namespace velmar::gamedev::core
