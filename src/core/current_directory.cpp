/*
 * Uses the error-code overload, so a failed lookup yields an empty path rather than a thrown
 * filesystem_error.
 */
#include "core/current_directory.h"

#include <system_error>

namespace velmar::gamedev::core {

std::filesystem::path current_directory_or_empty() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path{} : cwd;
}

}  // namespace velmar::gamedev::core
