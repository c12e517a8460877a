/*
 * Converts scalar values between project text and memory. The parsers raise value_error, which
 * carries the expected kind and the found text so that a block reader can name both.
 * Floating-point reading and writing meet in strtod_c: parse_double reads through it, and the
 * formatters read their own text back with it to see whether a short form is enough.
 */
#include "engine/project/format_values.h"

#include "core/printable_text.h"
#include "core/same_bits.h"

#include "engine/project/format_tokenizer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdexcept>

namespace velmar::gamedev::engine::project_format {

namespace {

// Created on first use and then kept; passing it to strtod_l keeps the decimal point a dot
// whatever setlocale has chosen.
locale_t c_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Parses with the C locale; sets ok false when nothing was read.
double strtod_c(const std::string& s, std::size_t* used, bool* out_of_range) {
    const char* begin = s.c_str();
    char* end = nullptr;
    // strtod_l does not reset errno on success, so a leftover ERANGE would make a valid 0 look
    // like an underflow.
    errno = 0;
    const double v = strtod_l(begin, &end, c_locale());
    *used = static_cast<std::size_t>(end - begin);
    // Overflow, or underflow to zero, is out of range; a subnormal result is
    // kept so that any written double reads back.
    *out_of_range = (errno == ERANGE) && (std::isinf(v) || v == 0.0);
    return v;
}

using core::same_bits;

double read_back(const std::string& text) {
    std::size_t used = 0;
    bool range = false;
    return strtod_c(text, &used, &range);
}

}  // namespace

std::int32_t parse_int(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && token[i] == '-') {
        negative = true;
        ++i;
    }
    const std::size_t digits_start = i;
    std::int64_t value = 0;
    bool overflow = false;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        if (!overflow) {
            value = value * 10 + (token[i] - '0');
            // The limit is one above the largest positive value because -2147483648 is valid; the
            // same digits without a minus fail in the check below. Once overflow is set, later
            // digits are skipped, so value cannot overflow however long the token is.
            if (value > 2147483648LL) overflow = true;
        }
        ++i;
    }
    if (i == digits_start || overflow || (!negative && value > 2147483647LL)) {
        throw value_error(fmt::format("Invalid integer token '{}'", core::printable_text(token)),
                          i == digits_start ? "a whole number" : "a whole number in range", token);
    }
    // Negated in 64 bits, where 2147483648 can change sign.
    return static_cast<std::int32_t>(negative ? -value : value);
}

double parse_double(std::string_view token) {
    const std::string s(token);
    std::size_t used = 0;
    bool out_of_range = false;
    const double v = strtod_c(s, &used, &out_of_range);
    // This test comes first so that "abc" is not reported as partial. "1.5x" uses 3 of its 4
    // characters and fails at the last test.
    if (used == 0) throw value_error("invalid stod argument", "a number", token);
    if (out_of_range) throw value_error("stod argument out of range", "a number in range", token);
    if (used != s.size()) throw value_error("partial", "a number", token);
    return v;
}

bool parse_bool(std::string_view token) {
    if (token == "true") return true;
    if (token == "false") return false;
    throw value_error(fmt::format("Invalid boolean token '{}'", core::printable_text(token)), "true or false", token);
}

std::uint32_t parse_color(tokenizer& tok) {
    std::uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        // The mask wraps instead of clamping: 256 becomes 0 and -1 becomes 255. Tokens 255 128 0
        // 255 pack to 0xFF0080FF.
        const auto c = static_cast<std::uint32_t>(parse_int(tok.next_token())) & 0xFFu;
        packed |= c << (8 * i);
    }
    return packed;
}

std::uint32_t parse_opaque_color(tokenizer& tok) {
    // Alpha is preset and the loop fills the lower three bytes: 300 -5 16 is clamped to 255 0 16
    // and gives 0xFF1000FF.
    std::uint32_t packed = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const auto c = static_cast<std::uint32_t>(std::clamp(parse_int(tok.next_token()), 0, 255));
        packed |= c << (8 * i);
    }
    return packed;
}

std::string escape_string(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Counterpart of tokenizer::read_string_literal; a new letter escape here needs a case there,
    // or the reader would yield the bare letter.
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out.push_back(c); break;
        }
    }
    return out;
}

std::string quote(std::string_view text) {
    std::string out = "\"";
    out += escape_string(text);
    out += '"';
    return out;
}

std::string format_double(double value) {
    std::string text = fmt::format("{:.6g}", value);
    // 0.5 stays "0.5", but a third shortens to "0.333333", which reads back differently, so the
    // longer 0.3333333333333333 is written.
    if (same_bits(read_back(text), value)) return text;
    return fmt::format("{}", value);
}

std::string format_float(float value) {
    std::string text = fmt::format("{:.6g}", static_cast<double>(value));
    if (same_bits(static_cast<float>(read_back(text)), value)) return text;
    text = fmt::format("{}", value);
    // The shortest float text is made for reading straight to float; rounding to double first and
    // then to float can land on a neighbour, hence this second test.
    if (same_bits(static_cast<float>(read_back(text)), value)) return text;
    // The float's exact double value always reads back.
    return fmt::format("{}", static_cast<double>(value));
}

std::string format_color(std::uint32_t rgba) {
    return fmt::format("{} {} {} {}", rgba & 0xFFu, (rgba >> 8) & 0xFFu, (rgba >> 16) & 0xFFu,
                       (rgba >> 24) & 0xFFu);
}

// Alpha is dropped and parse_opaque_color sets 255, so only a colour with alpha 255 comes back
// whole.
std::string format_opaque_color(std::uint32_t rgba) {
    return fmt::format("{} {} {}", rgba & 0xFFu, (rgba >> 8) & 0xFFu, (rgba >> 16) & 0xFFu);
}

}  // namespace velmar::gamedev::engine::project_format
