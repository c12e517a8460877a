#pragma once

#include <string>

namespace velmar::gamedev::engine {

// The editor's time label: "HH:MM:SS:mmm" from whole milliseconds (65.25 s -> "00:01:05:250").
// Hours grow past two digits; negative and NaN times show as zero.
std::string time_display_text(double seconds);

}  // namespace velmar::gamedev::engine
