/*
 * Moves a byte index to the character boundary before or after it, or tests for one, treating an
 * index past the end as the end.
 */
#pragma once

#include <cstddef>
#include <string_view>

namespace velmar::gamedev::gui {

// Byte positions stepped over whole UTF-8 characters: continuation bytes (10xxxxxx) never start one.
inline bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// In "aé" (3 bytes) index 3 steps to 2, a continuation byte, then to 1.
inline std::size_t previous_char_start(std::string_view text, std::size_t i) {
    if (i > text.size()) i = text.size();
    if (i == 0) return 0;
    --i;
    while (i > 0 && is_continuation_byte(text[i])) --i;
    return i;
}

inline std::size_t next_char_start(std::string_view text, std::size_t i) {
    if (i >= text.size()) return text.size();
    ++i;
    while (i < text.size() && is_continuation_byte(text[i])) ++i;
    return i;
}

// The end counts as a start, and text[i] is not read there.
inline bool is_char_start(std::string_view text, std::size_t i) {
    return i >= text.size() || !is_continuation_byte(text[i]);
}

}  // namespace velmar::gamedev::gui
