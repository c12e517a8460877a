#include "core/config_values.h"

#include <cstdint>

namespace velmar::gamedev::core {

std::string trim(std::string_view text) {
    auto trimmed = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && trimmed(text[begin])) ++begin;
    while (end > begin && trimmed(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

int parse_int_or(std::string_view text, int fallback) {
    std::size_t i = 0;
    // Leading white space as the C library's conversion skips it.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first_digit = i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) return fallback;  // checked per digit: no overflow
    }
    if (i == first_digit || i != text.size()) return fallback;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return fallback;
    return static_cast<int>(value);
}

}  // namespace velmar::gamedev::core
