#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmar::gamedev::core {

// Text from a user's file as a message quotes it: control bytes (\0, \t, \n, \r short; others \xNN) and
// bytes that are not part of valid UTF-8 (\xNN) are written as escapes, everything else as it is. A NUL
// would otherwise end the message wherever it passes through a C string, and a line break would split it.
std::string printable_text(std::string_view text);

// A refusal of a file's content as the user sees it: "<file>: <reason>", the path shown as above.
std::string file_message(const std::filesystem::path& file, std::string_view reason);

}  // namespace velmar::gamedev::core
