/*
 * Turns the number at the start of a text into a float, double or 32-bit integer through
 * std::from_chars, which neither skips blanks nor takes a plus sign. Each reader therefore strips
 * the blanks and one sign first, converts the unsigned rest and puts the sign back last. The parse
 * functions sit on top of the readers, reduce the status to a bool and write their output only on
 * success.
 */
#include "core/typed_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace velmar::gamedev::core {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips leading blanks and takes one sign; false when a second sign follows (from_chars would read it).
bool skip_to_digits(const char*& p, const char* end, bool& negative) {
    while (p < end && is_blank(*p)) ++p;
    negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    return !(p < end && (*p == '+' || *p == '-'));
}

// For a decimal number from_chars found out of range in [first, last): whether it is too large (true)
// or too small (false), from the position of its first non-zero digit and its exponent.
bool magnitude_overflows(const char* first, const char* last) {
    long long lead = 0;  // decimal exponent of the first non-zero digit, before the written exponent
    bool seen_point = false, seen_digit = false;
    long long integer_digits = 0, zeros_after_point = 0;
    const char* p = first;
    for (; p < last && (is_digit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            seen_point = true;
            continue;
        }
        if (!seen_digit && *p == '0') {
            if (seen_point) ++zeros_after_point;
            continue;
        }
        if (!seen_digit) seen_digit = true;
        if (!seen_point) ++integer_digits;
    }
    // Gives the power of ten of the first non-zero digit: "123.4" has three integer digits, so 2;
    // "0.00012" has three zeros after the point, so -4.
    lead = integer_digits > 0 ? integer_digits - 1 : -(zeros_after_point + 1);
    long long exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exp_negative = false;
        if (p < last && (*p == '+' || *p == '-')) exp_negative = *p++ == '-';
        // Stops accumulating once the exponent reaches 1000000000, so a very long one cannot
        // overflow; the remaining digits are still stepped over.
        for (; p < last && is_digit(*p); ++p)
            if (exponent < 1000000000LL) exponent = exponent * 10 + (*p - '0');
        if (exp_negative) exponent = -exponent;
    }
    // The number is already known to be out of range, so its size is far from 1 and the sign of
    // the sum decides: "1e400" gives 400, too large; "0.001e-400" gives -403, too small.
    return lead + exponent >= 0;
}

template <typename Float>
typed_number_status read_leading(std::string_view text, Float& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (!skip_to_digits(p, end, negative)) return typed_number_status::none;
    Float v = 0;
    const std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return typed_number_status::none;
    typed_number_status status = typed_number_status::number;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves v unmodified when out of range, so the result is chosen here; r.ptr
        // marks the end of the number's text.
        v = magnitude_overflows(p, r.ptr) ? std::numeric_limits<Float>::infinity() : Float(0);
        status = typed_number_status::out_of_range;
    }
    // Negating after the conversion also gives zero and infinity their sign, so "-0" yields a
    // negative zero.
    out = negative ? -v : v;
    return status;
}

template <typename Float>
bool parse_finite(std::string_view text, Float& out) {
    // Reads into a local because read_leading also writes its output when out of range. A written
    // "inf" or "nan" has status number, so isfinite has to reject it.
    Float v = 0;
    if (read_leading(text, v) != typed_number_status::number || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

typed_number_status read_leading_float(std::string_view text, float& out) { return read_leading(text, out); }
typed_number_status read_leading_double(std::string_view text, double& out) { return read_leading(text, out); }

typed_number_status read_leading_int32(std::string_view text, std::int32_t& out) {
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (!skip_to_digits(p, end, negative)) return typed_number_status::none;
    std::uint64_t magnitude = 0;
    const std::from_chars_result r = std::from_chars(p, end, magnitude, 10);
    if (r.ec == std::errc::invalid_argument) return typed_number_status::none;
    // The negative side reaches one further: 2147483648 is accepted after a minus, but only
    // 2147483647 without one.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (r.ec == std::errc::result_out_of_range || magnitude > limit) return typed_number_status::out_of_range;
    // Negated in 64 bits, since a magnitude of 2147483648 does not fit in std::int32_t until it is
    // negative.
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
    return typed_number_status::number;
}

bool parse_finite_float(std::string_view text, float& out) { return parse_finite(text, out); }
bool parse_finite_double(std::string_view text, double& out) { return parse_finite(text, out); }

bool parse_int32(std::string_view text, std::int32_t& out) {
    std::int32_t v = 0;
    if (read_leading_int32(text, v) != typed_number_status::number) return false;
    out = v;
    return true;
}

}  // namespace velmar::gamedev::core
