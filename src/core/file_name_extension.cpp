#include "core/file_name_extension.h"

#include <string>

namespace velmar::gamedev::core {

bool has_extension(std::string_view name, std::string_view extension) {
    if (name.size() <= extension.size()) return false;
    // ASCII only: the extensions are ASCII, and a byte of a UTF-8 name never folds into one.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::size_t at = name.size() - extension.size();
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (lower(name[at + i]) != lower(extension[i])) return false;
    return true;
}

std::filesystem::path with_extension(const std::filesystem::path& file, std::string_view extension) {
    if (extension.empty() || !file.has_filename()) return file;
    if (has_extension(file.filename().native(), extension)) return file;
    std::filesystem::path out = file;
    out += std::string(extension);
    return out;
}

}  // namespace velmar::gamedev::core
