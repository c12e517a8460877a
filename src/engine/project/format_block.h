#pragma once

#include "engine/project/format_tokenizer.h"
#include "engine/project/format_values.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace velmar::gamedev::engine::project_format {

// ---- reading -------------------------------------------------------------

// Reads one token and requires it to be `expected`, else throws
// "Expected '{}' at line {}, got '{}'".
void expect_token(tokenizer& tok, std::string_view expected);

[[noreturn]] void throw_unexpected_eof(std::string_view block_name);
// "line N: <key> expects <expected>, found '<found>'" for a value of `key` that did not read.
[[noreturn]] void throw_bad_value(const tokenizer& tok, std::string_view key, const value_error& e);
[[noreturn]] void throw_unexpected_key(std::string_view block_name, std::string_view key);

// Reads "{ key ... }": calls on_key(key) for every key until the closing
// brace; on_key reads the key's values and returns false for an unknown key.
// End of text and unknown keys throw with the block's name; a value that
// does not read throws with its line and key.
template <typename OnKey>
void read_block(tokenizer& tok, std::string_view block_name, OnKey&& on_key) {
    expect_token(tok, "{");
    for (;;) {
        const std::string key = tok.next_token();
        if (key.empty()) throw_unexpected_eof(block_name);
        if (key == "}") return;
        bool known = false;
        try {
            known = on_key(key);
        } catch (const value_error& e) {
            throw_bad_value(tok, key, e);
        }
        if (!known) throw_unexpected_key(block_name, key);
    }
}

// A reading error as the reader reports it: the message and, unless it names one already, " at line N"
// with the line the tokenizer stopped on.
std::string with_line(const std::string& message, const tokenizer& tok);

// After a top-level block: only whitespace may follow (a trailing quoted ""
// reads as the end too), else "Unexpected trailing token '{}'".
void expect_end_of_text(tokenizer& tok);

// Value readers: take the next token(s) and convert them.
std::string read_text(tokenizer& tok);
std::int32_t read_int(tokenizer& tok);
double read_double(tokenizer& tok);
float read_float(tokenizer& tok);  // read as double, stored as float
bool read_bool(tokenizer& tok);
void read_floats(tokenizer& tok, float* out, int count);

// ---- writing -------------------------------------------------------------

// Writes the lines of one block level: every line is indented two spaces per
// level. open() writes "keyword {" at this level and returns the writer of the
// nested level; close() on that nested writer writes its "}".
class block_writer {
public:
    block_writer(std::ostream& out, int level) : out_(out), level_(level) {}

    std::ostream& stream() const { return out_; }
    int level() const { return level_; }

    block_writer open(std::string_view keyword) const;
    void close() const;

    void raw(std::string_view key, std::string_view value_text) const;  // bare value
    void text(std::string_view key, std::string_view value) const;      // quoted, escaped
    void text_if_set(std::string_view key, std::string_view value) const { if (!value.empty()) text(key, value); }
    void integer(std::string_view key, std::int64_t value) const;
    void real(std::string_view key, float value) const;
    void time(std::string_view key, double value) const;
    void boolean(std::string_view key, bool value) const;
    void floats(std::string_view key, const float* values, int count) const;
    void color(std::string_view key, std::uint32_t rgba) const;

private:
    std::ostream& out_;
    int level_;
};

void write_indent(std::ostream& out, int level);

// One indented key line whose value is already text.
void write_key_value(std::ostream& out, int level, std::string_view key, std::string_view value);

}  // namespace velmar::gamedev::engine::project_format
