#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmar::gamedev::engine::project_format {

// Cuts project text into tokens: bare words, quoted strings (escapes decoded)
// and single braces. Owns nothing; the text must outlive it. Once returned, a
// token no longer says whether it was quoted, so a quoted "" reads as the end.
class tokenizer {
public:
    explicit tokenizer(std::string_view text) : text_(text) {}
    explicit tokenizer(const char* text) : text_(text) {}
    explicit tokenizer(std::string&&) = delete;  // would dangle

    // The next token, or the empty string at the end of the text.
    std::string next_token();

    // Line on which the last token ended (1-based); used in error messages.
    int line() const { return line_; }
    std::size_t position() const { return pos_; }

    // Skips whitespace (counting lines) and says whether bytes remain.
    bool skip_whitespace_has_more();

    // Reads a quoted string; the position is on the opening quote.
    std::string read_string_literal();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// C-locale isspace over bytes.
inline bool is_space_byte(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace velmar::gamedev::engine::project_format
