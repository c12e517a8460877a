/*
 * Appends a code to a message as unsigned hex, so -2147467259 reads 0x80004005 instead of a
 * negative number.
 */
#include "platform/hresult_error.h"

#include <fmt/format.h>

namespace velmar::gamedev::runtime {

void format_hresult_error(std::string* error, const std::string& message, std::int32_t code) {
    if (error == nullptr) return;
    *error = fmt::format("{} (HRESULT 0x{:08X})", message, static_cast<std::uint32_t>(code));
}

}  // namespace velmar::gamedev::runtime
