/*
 * Loads whole text files through regular_file and strips a leading byte order mark; the caller's
 * text is assigned only after a full read, so a failure leaves it unchanged.
 */
#include "core/text_file.h"

#include "core/regular_file.h"

namespace velmar::gamedev::core {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

std::string_view without_byte_order_mark(std::string_view text) {
    if (text.substr(0, byte_order_mark.size()) == byte_order_mark) text.remove_prefix(byte_order_mark.size());
    return text;
}

bool read_text(regular_file& in, std::uint64_t max_bytes, std::string& text) {
    std::string contents;
    if (!in.read_all(contents, max_bytes)) return false;
    // The difference in sizes is the mark's length or 0: a 10-byte file with the 3-byte mark keeps
    // 7.
    contents.erase(0, contents.size() - without_byte_order_mark(contents).size());
    text = std::move(contents);
    return true;
}

bool read_text_file(const std::filesystem::path& file, std::uint64_t max_bytes, std::string& text,
                    std::string& reason) {
    regular_file in(file);
    if (read_text(in, max_bytes, text)) return true;
    reason = in.reason();
    return false;
}

}  // namespace velmar::gamedev::core
