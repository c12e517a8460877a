#pragma once

#include <filesystem>
#include <string_view>

namespace velmar::gamedev::core {

// The file with `extension` (".mp4") added to its name unless the name already ends with it: a name with
// a dot of its own ("take.1") keeps every part. A path without a file name, or an empty extension, is
// returned as it is.
std::filesystem::path with_extension(const std::filesystem::path& file, std::string_view extension);

}  // namespace velmar::gamedev::core
