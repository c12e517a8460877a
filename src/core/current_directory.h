#pragma once

#include <filesystem>

namespace velmar::gamedev::core {

// The process's current directory; empty when it cannot be read (e.g. removed).
std::filesystem::path current_directory_or_empty();

}  // namespace velmar::gamedev::core
