/*
 * Turns nested "key value" text into values and back, on top of the tokenizer and the value
 * converters. The reading helpers all advance the one tokenizer they are given, so they must be
 * called in the order of the text. For writing, a block_writer holds just a stream reference and a
 * level; its typed methods turn a value into text and hand it to raw, which writes one indented
 * line.
 */
#include "engine/project/format_block.h"

#include "engine/project/format_values.h"

#include <fmt/format.h>

#include "core/printable_text.h"

#include <stdexcept>

namespace velmar::gamedev::engine::project_format {

void expect_token(tokenizer& tok, std::string_view expected) {
    const std::string got = tok.next_token();
    if (got != expected) {
        throw std::runtime_error(fmt::format("Expected '{}' at line {}, got '{}'", expected, tok.line(),
                                             core::printable_text(got)));
    }
}

void throw_unexpected_eof(std::string_view block_name) {
    throw std::runtime_error(fmt::format("Unexpected EOF inside {}", block_name));
}

// An empty found text means the input ended or a quoted "" was read, so the message says nothing
// instead of showing empty quotes.
void throw_bad_value(const tokenizer& tok, std::string_view key, const value_error& e) {
    const std::string found =
        e.found().empty() ? std::string("nothing") : fmt::format("'{}'", core::printable_text(e.found()));
    throw std::runtime_error(fmt::format("line {}: {} expects {}, found {}", tok.line(), key, e.expected(), found));
}

void throw_unexpected_key(std::string_view block_name, std::string_view key) {
    throw std::runtime_error(fmt::format("Unexpected {} token '{}'", block_name, core::printable_text(key)));
}

std::string with_line(const std::string& message, const tokenizer& tok) {
    // Messages such as those of expect_token and throw_bad_value already carry a line and pass
    // unchanged. The rfind from position 0 tests only the start of the message.
    if (message.find(" at line ") != std::string::npos || message.rfind("line ", 0) == 0) return message;
    return fmt::format("{} at line {}", message, tok.line());
}

void expect_end_of_text(tokenizer& tok) {
    if (!tok.skip_whitespace_has_more()) return;
    const std::string extra = tok.next_token();
    if (!extra.empty())
        throw std::runtime_error(fmt::format("Unexpected trailing token '{}'", core::printable_text(extra)));
}

std::string read_text(tokenizer& tok) { return tok.next_token(); }
std::int32_t read_int(tokenizer& tok) { return parse_int(tok.next_token()); }
double read_double(tokenizer& tok) { return parse_double(tok.next_token()); }
// format_float checks its text by the same double-then-float route, so a finite float it wrote
// comes back unchanged.
float read_float(tokenizer& tok) { return static_cast<float>(parse_double(tok.next_token())); }
bool read_bool(tokenizer& tok) { return parse_bool(tok.next_token()); }

void read_floats(tokenizer& tok, float* out, int count) {
    // If a token fails to parse, the values before it are already stored in out.
    for (int i = 0; i < count; ++i) out[i] = read_float(tok);
}

void write_indent(std::ostream& out, int level) {
    for (int i = 0; i < level; ++i) out << "  ";
}

void write_key_value(std::ostream& out, int level, std::string_view key, std::string_view value) {
    write_indent(out, level);
    out << key << ' ' << value << '\n';
}

// This writer keeps its own level and can go on after the nested block. At level 2 the keyword
// gets four spaces and the nested keys six.
block_writer block_writer::open(std::string_view keyword) const {
    write_indent(out_, level_);
    out_ << keyword << " {\n";
    return block_writer(out_, level_ + 1);
}

// Runs on the nested writer, so it steps back one level to line the brace up with its keyword.
void block_writer::close() const {
    write_indent(out_, level_ - 1);
    out_ << "}\n";
}

void block_writer::raw(std::string_view key, std::string_view value_text) const {
    write_key_value(out_, level_, key, value_text);
}

void block_writer::text(std::string_view key, std::string_view value) const { raw(key, quote(value)); }
void block_writer::integer(std::string_view key, std::int64_t value) const { raw(key, fmt::format("{}", value)); }
void block_writer::real(std::string_view key, float value) const { raw(key, format_float(value)); }
void block_writer::time(std::string_view key, double value) const { raw(key, format_double(value)); }
void block_writer::boolean(std::string_view key, bool value) const { raw(key, format_bool(value)); }

// The count is not written, so the reader must ask read_floats for the same number.
void block_writer::floats(std::string_view key, const float* values, int count) const {
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += ' ';
        line += format_float(values[i]);
    }
    raw(key, line);
}

void block_writer::color(std::string_view key, std::uint32_t rgba) const { raw(key, format_color(rgba)); }

}  // namespace velmar::gamedev::engine::project_format
