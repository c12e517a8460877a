#pragma once

#include <cstdint>
#include <string_view>

namespace velmar::gamedev::core {

// What reading a typed number found at the start of a text.
enum class typed_number_status {
    number,        // a number in the type's range (NaN and infinities, when written, count here)
    none,          // no number at the start
    out_of_range,  // a number beyond the type's range
};

// Reads the number at the start of `text` as the C library does in the C locale, whatever the process
// locale: leading blanks skipped, an optional sign, anything after the number ignored.
// Out of range, `out` is what the C library gives: an infinity of the number's sign for a float or a
// double too large, a zero of its sign for one too small, and nothing for an int (`out` untouched).
typed_number_status read_leading_float(std::string_view text, float& out);
typed_number_status read_leading_double(std::string_view text, double& out);
typed_number_status read_leading_int32(std::string_view text, std::int32_t& out);

// The forms that editor fields use: true only for a finite number in range; NaN, infinities, no
// number and out-of-range numbers give false and leave `out` untouched.
bool parse_finite_float(std::string_view text, float& out);
bool parse_finite_double(std::string_view text, double& out);
bool parse_int32(std::string_view text, std::int32_t& out);

}  // namespace velmar::gamedev::core
