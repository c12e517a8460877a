#pragma once

#include <cstddef>
#include <string>

namespace velmar::gamedev::core {

// The text of the user's small settings files: keys and values separated by white space, a value either
// one word or in double quotes with '"' and '\' escaped by a backslash.

// The text in double quotes, '"' and '\' escaped.
std::string quoted_value(const std::string& text);

// Reads words and values in turn over the whole text (which must outlive the reader).
class key_value_reader {
public:
    explicit key_value_reader(const std::string& text) : text_(text) {}

    // The next word; false at the end.
    bool word(std::string& out);
    // A quoted value (escapes undone) or one word. An unterminated quote is not a value.
    bool value(std::string& out);

private:
    void skip_space();

    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace velmar::gamedev::core
