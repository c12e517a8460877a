/*
 * Matches, adds and looks up file name extensions without regard to ASCII case. The plain test and
 * the adding work on text alone, while the two lookups read the file system. For a name about to
 * be written, the extension is added first, and the folder is searched for another spelling only
 * when that exact name is absent. Folder errors are not thrown from the search but end it with an
 * empty path.
 */
#include "core/file_name_extension.h"

#include <string>
#include <system_error>

namespace velmar::gamedev::core {

bool has_extension(std::string_view name, std::string_view extension) {
    // Refuses a bare ".mp4" (4 <= 4) and also keeps the unsigned subtraction below from wrapping.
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
    // Appends to the text with no separator; replace_extension would turn "take.1" into "take.mp4"
    // and lose the ".1".
    out += std::string(extension);
    return out;
}

std::filesystem::path find_with_extension(const std::filesystem::path& bare,
                                          const std::vector<std::string>& extensions) {
    namespace fs = std::filesystem;
    const std::string base = bare.filename().string();
    if (base.empty()) return {};
    std::error_code ec;
    fs::directory_iterator it(bare.has_parent_path() ? bare.parent_path() : fs::path("."), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The base must match in exact case; only the extension is compared loosely.
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        for (const std::string& extension : extensions) {
            // The exact length rules out names with something in between: for "take", "take.1.mp4"
            // has 10 characters, not 8.
            if (name.size() != base.size() + extension.size() || !has_extension(name, extension)) continue;
            // Starting from the caller's path keeps its form: "take" gives "take.MP4", not
            // "./take.MP4".
            fs::path found = bare;
            found.replace_filename(it->path().filename());
            return found;
        }
    }
    return {};
}

std::filesystem::path with_existing_extension(const std::filesystem::path& file, std::string_view extension) {
    namespace fs = std::filesystem;
    fs::path named = with_extension(file, extension);
    if (named == file) return named;
    // That spelling there (or unknown, a folder that cannot be read) stays what is written and asked about.
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link under this name counts as
    // present.
    if (fs::symlink_status(named, ec).type() != fs::file_type::not_found) return named;
    fs::path found = find_with_extension(file, {std::string(extension)});
    return found.empty() ? named : found;
}

}  // namespace velmar::gamedev::core
