/*
 * Feeds printable_text a table of byte strings and compares the results: control bytes and bytes
 * of malformed UTF-8 come out as escapes, while well-formed UTF-8, quotes and backslashes pass
 * unchanged, so the output cannot be turned back into the input without ambiguity.
 */
#include "core/printable_text.h"

#include <string>

#include <gtest/gtest.h>

namespace velmar::gamedev::core {
namespace {

TEST(PrintableText, EscapesControlBytesAndBrokenUtf8AndKeepsTheRest) {
    using namespace std::string_literals;
    struct row {
        // Held as std::string with the s suffix where a NUL is embedded; a plain literal would end
        // at it.
        std::string text;
        std::string shown;
    };
    const row rows[] = {
        {"plain 'quoted' \\ \"text\"", "plain 'quoted' \\ \"text\""},
        {"grain\0scale"s, "grain\\0scale"},
        {"\0"s, "\\0"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        {"wood\xFF\xFE_grain", "wood\\xFF\\xFE_grain"},
        {"\xC3", "\\xC3"},                          // cut sequence
        {"\xC3(", "\\xC3("},                        // lead without its continuation
        {"\xC0\xAF", "\\xC0\\xAF"},                 // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},        // surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\x80", "\\x80"},
        {"", ""},
    };
    for (const row& r : rows) EXPECT_EQ(printable_text(r.text), r.shown) << r.shown;
}

}  // namespace
}  // namespace velmar::gamedev::core
