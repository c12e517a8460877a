#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::gamedev::core {

// Whether the name ends with `extension` (".mp4") in any letter case and has more before it: a name is
// never only its extension. Every picker and check of a kind's extension asks this one question, so
// "take.MP4" counts as a video and "Caps.QDY.TXT" as a project wherever either is looked for.
bool has_extension(std::string_view name, std::string_view extension);

// The file with `extension` (".mp4") added to its name unless the name already has it (in any case:
// "take.MP4" stays): a name with a dot of its own ("take.1") keeps every part. A path without a file
// name, or an empty extension, is returned as it is.
std::filesystem::path with_extension(const std::filesystem::path& file, std::string_view extension);

// The file in `bare`'s folder (a plain file, or a link to one) named exactly `bare`'s name followed by one of
// `extensions` in any case ("take.MP4" for "take"); empty when there is none or the folder cannot be read.
std::filesystem::path find_with_extension(const std::filesystem::path& bare, const std::vector<std::string>& extensions);

// with_extension for a name about to be written: a bare name whose file is there with the extension in other
// capitals ("take" beside "take.MP4") is that file, so a save of it asks about it instead of writing a second
// file beside it. The extension's own spelling, when that file is there, comes first.
std::filesystem::path with_existing_extension(const std::filesystem::path& file, std::string_view extension);

}  // namespace velmar::gamedev::core
