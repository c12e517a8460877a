#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::runtime {

// Writes "<message> (HRESULT 0x%08X)" into error when it is given. Media calls report
// the media library's own (negative) error code here, shown as its 32-bit pattern.
void format_hresult_error(std::string* error, const std::string& message, std::int32_t code);

// The generic failure code, for a step that failed without a code of its own.
constexpr std::int32_t hresult_fail = static_cast<std::int32_t>(0x80004005u);

}  // namespace velmar::gamedev::runtime
