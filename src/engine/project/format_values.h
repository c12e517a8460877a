#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace velmar::gamedev::engine::project_format {

class tokenizer;

// A value text that does not read as its kind. what() is the reader's own
// message; a block reader turns it into "line N: <key> expects <expected>,
// found '<found>'", the form a user mending the file by hand can follow.
class value_error : public std::runtime_error {
public:
    value_error(const std::string& message, std::string expected, std::string_view found)
        : std::runtime_error(message), expected_(std::move(expected)), found_(found) {}
    const std::string& expected() const { return expected_; }
    const std::string& found() const { return found_; }

private:
    std::string expected_;
    std::string found_;
};

// Scalar value texts of the project format. Parsing never consults the C
// locale; failures throw value_error with the format's messages.

// Optional minus, decimal digits; stops at the first non-digit (12px -> 12).
// No digit, or outside the 32-bit range: "Invalid integer token '{}'".
std::int32_t parse_int(std::string_view token);

// C-locale string-to-double; the whole token must be used ("partial"),
// "invalid stod argument" when no number starts it, "stod argument out of
// range" on overflow or total underflow.
double parse_double(std::string_view token);

// Exactly "true" or "false", else "Invalid boolean token '{}'".
bool parse_bool(std::string_view token);

// Four integer tokens r g b a, each cut to its low 8 bits, packed with red
// in the lowest byte.
std::uint32_t parse_color(tokenizer& tok);
// Three integer tokens r g b, each clamped to 0..255, packed the same way with alpha 255.
std::uint32_t parse_opaque_color(tokenizer& tok);

// Backslash, quote, newline, carriage return and tab escaped; other bytes kept.
std::string escape_string(std::string_view text);

// Quoted and escaped, ready to be a value.
std::string quote(std::string_view text);

// Numbers as written: %g with 6 digits when that reads back to the same
// value, otherwise the shortest text that does; never locale-dependent.
std::string format_float(float value);
std::string format_double(double value);
inline const char* format_bool(bool value) { return value ? "true" : "false"; }

// "r g b a" of a packed colour, red from the lowest byte.
std::string format_color(std::uint32_t rgba);
// "r g b": the same without alpha.
std::string format_opaque_color(std::uint32_t rgba);

}  // namespace velmar::gamedev::engine::project_format
