/*
 * Checks a path as plain text, element by element, without touching the disk, so the answer
 * doesn't depend on what exists there.
 */
#include "engine/export/safe_relative_path.h"

#include <string_view>

namespace velmar::gamedev::engine::resource_archive {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool is_safe_relative_path(const std::filesystem::path& path) {
    const std::string_view text = path.native();
    if (text.empty()) return false;
    if (text.find('\0') != std::string_view::npos || text.find('\\') != std::string_view::npos) return false;
    if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') return false;

    // Splitting on "/" also catches a leading separator (empty first element)
    // and a trailing one (empty last element).
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('/', start);
        // For "a/b" the elements are "a" and "b". For "a/" the second search starts at the text's
        // end, which substr allows, and gives the empty element that is refused.
        const std::string_view element = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (element.empty() || element == "." || element == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace velmar::gamedev::engine::resource_archive
