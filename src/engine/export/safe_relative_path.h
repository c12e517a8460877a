#pragma once

#include <filesystem>

namespace velmar::gamedev::engine::resource_archive {

// True for a path that stays below the folder it is joined to, read the same way
// on every platform: not empty, no leading separator, no drive-letter prefix
// ("C:x", "C:/x"), no backslash (a separator on Windows), no NUL, and no element
// that is empty, "." or "..".
bool is_safe_relative_path(const std::filesystem::path& path);

}  // namespace velmar::gamedev::engine::resource_archive
