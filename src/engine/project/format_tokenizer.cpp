/*
 * Splits text into tokens in one forward pass. After whitespace, the first byte decides: a quote
 * leads to read_string_literal, a brace is a token by itself, and other bytes start a bare word.
 */
#include "engine/project/format_tokenizer.h"

#include <fmt/format.h>

#include <stdexcept>

namespace velmar::gamedev::engine::project_format {

bool tokenizer::skip_whitespace_has_more() {
    while (pos_ < text_.size() && is_space_byte(static_cast<unsigned char>(text_[pos_]))) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
    }
    return pos_ < text_.size();
}

std::string tokenizer::next_token() {
    if (!skip_whitespace_has_more()) return {};
    const char c = text_[pos_];
    if (c == '"') return read_string_literal();
    if (c == '{' || c == '}') {
        ++pos_;
        return std::string(1, c);
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
        const char b = text_[pos_];
        // A quote does not end a bare word, so ab"c" is one token, while name{ gives name and
        // leaves the brace for the next call.
        if (is_space_byte(static_cast<unsigned char>(b)) || b == '{' || b == '}') break;
        ++pos_;
    }
    return std::string(text_.substr(start, pos_ - start));
}

std::string tokenizer::read_string_literal() {
    ++pos_;  // opening quote
    std::string value;
    while (pos_ < text_.size()) {
        const char c = text_[pos_++];
        if (c == '"') return value;
        if (c == '\\') {
            // A backslash as the last byte has nothing to escape, so the string counts as
            // unterminated.
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
            switch (e) {
            case 'n': value.push_back('\n'); break;
            case 'r': value.push_back('\r'); break;
            case 't': value.push_back('\t'); break;
            default: value.push_back(e); break;  // quote, backslash, anything else literally
            }
            continue;
        }
        if (c == '\n') ++line_;
        value.push_back(c);
    }
    throw std::runtime_error(fmt::format("Unterminated string literal at line {}", line_));
}

}  // namespace velmar::gamedev::engine::project_format
