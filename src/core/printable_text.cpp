/*
 * Copies text into a new string byte by byte, turning what a message can't show into escapes.
 * Printable ASCII goes through directly, a byte from 0x80 up is kept only with the whole valid
 * sequence it starts, and the rest is escaped. The file message applies this to the path alone and
 * puts the reason in as given.
 */
#include "core/printable_text.h"

#include <cstddef>
#include <cstdint>

#include <fmt/format.h>

namespace velmar::gamedev::core {

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence starting at `at` (no overlong forms, no surrogates, nothing past
// U+10FFFF), or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // Bounds for the second byte, narrowed for four leads: E0 80 would be overlong, ED A0 a
    // surrogate, F4 90 past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its bytes are read.
    if (text.size() - at < length) return 0;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!continuation(static_cast<unsigned char>(text[at + k]))) return 0;
    return length;
}

}  // namespace

std::string printable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t n = utf8_sequence(text, i); n != 0) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        }
        switch (c) {
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += fmt::format("\\x{:02X}", c); break;
        }
        // Only one byte is consumed after an escape, so E2 82 41 gives \xE2, \x82 and then a plain
        // A.
        ++i;
    }
    return out;
}

std::string file_message(const std::filesystem::path& file, std::string_view reason) {
    return fmt::format("{}: {}", printable_text(file.string()), reason);
}

}  // namespace velmar::gamedev::core
