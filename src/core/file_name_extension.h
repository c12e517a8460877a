#pragma once

#include <filesystem>
#include <string_view>

namespace velmar::gamedev::core {

// Whether the name ends with `extension` (".mp4") in any letter case and has more before it: a name is
// never only its extension. Every picker and check of a kind's extension asks this one question, so
// "take.MP4" counts as a video and "Caps.QDY.TXT" as a project wherever either is looked for.
bool has_extension(std::string_view name, std::string_view extension);

// The file with `extension` (".mp4") added to its name unless the name already has it (in any case:
// "take.MP4" stays): a name with a dot of its own ("take.1") keeps every part. A path without a file
// name, or an empty extension, is returned as it is.
std::filesystem::path with_extension(const std::filesystem::path& file, std::string_view extension);

}  // namespace velmar::gamedev::core
