/*
 * Writes settings values in quoted form and reads them back. quoted_value adds the escapes that
 * value removes, so text with spaces or quotes survives the round trip. word and value advance one
 * shared position, so calls must follow the order of the text.
 */
#include "core/key_value_text.h"

namespace velmar::gamedev::core {

namespace {

// The C locale's white space, whatever locale the process has set: a byte of a UTF-8 path must never
// split a value.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string quoted_value(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

void key_value_reader::skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

bool key_value_reader::word(std::string& out) {
    skip_space();
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    out.assign(text_, start, pos_ - start);
    return true;
}

bool key_value_reader::value(std::string& out) {
    skip_space();
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] != '"') return word(out);
    out.clear();
    for (std::size_t i = pos_ + 1; i < text_.size(); ++i) {
        const char c = text_[i];
        // The byte after a backslash is taken as it stands: \" gives a quote without ending the
        // value, and \n gives a plain n.
        if (c == '\\' && i + 1 < text_.size()) {
            out.push_back(text_[++i]);
        } else if (c == '"') {
            pos_ = i + 1;
            return true;
        } else {
            out.push_back(c);
        }
    }
    // Later calls then return false as well; out still holds the partial text.
    pos_ = text_.size();
    return false;
}

}  // namespace velmar::gamedev::core
