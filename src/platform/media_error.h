#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::runtime {

// The code of a media step that failed without a code of its own: the encoders on this system do not
// take what was asked of them.
constexpr std::int32_t media_unsupported = static_cast<std::int32_t>(0x80004005u);

// FFmpeg's text for one of its (negative) codes; for a system error the system's own ("No space left on
// device").
std::string media_error_text(int code);

}  // namespace velmar::gamedev::runtime
