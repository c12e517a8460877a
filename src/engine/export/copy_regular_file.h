#pragma once

#include <filesystem>
#include <system_error>

namespace velmar::gamedev::engine::demo_export {

// Copies a regular file's bytes and permissions over `to` (made or truncated), reading and writing in
// blocks so that a failure carries the system's own reason: a disk that fills up mid-copy says "No space
// left on device" (std::filesystem::copy_file reports a short copy as "Input/output error"). On failure
// `to` may hold part of the file; the caller removes what it made.
bool copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

}  // namespace velmar::gamedev::engine::demo_export
