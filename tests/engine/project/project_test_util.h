#pragma once

#include "engine/project/project_format.h"

#include <gtest/gtest.h>

#include <exception>
#include <initializer_list>
#include <sstream>
#include <string>

namespace project_test {

namespace pf = velmar::gamedev::engine::project_format;

// Message of the exception f throws, or "<no error>".
template <typename F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

struct bad_input {
    const char* text;
    const char* message;
};

// Each text, read with reader, fails with exactly its message.
template <typename Reader>
void expect_read_errors(Reader reader, std::initializer_list<bad_input> cases) {
    for (const bad_input& b : cases) {
        const std::string text = b.text;
        EXPECT_EQ(error_of([&] {
                      pf::tokenizer tok(text);
                      reader(tok);
                  }),
                  b.message)
            << b.text;
    }
}

// Reads one block with reader (the keyword already consumed) and requires the
// whole text to be used.
template <typename Reader>
auto read_from(Reader reader, const std::string& text) {
    pf::tokenizer tok(text);
    auto record = reader(tok);
    EXPECT_FALSE(tok.skip_whitespace_has_more()) << "text left after the block:\n" << text;
    return record;
}

// Text written by writer(stream, record).
template <typename Writer, typename Record>
std::string write_to(Writer writer, const Record& record) {
    std::ostringstream out;
    writer(out, record);
    return out.str();
}

// Reads back a written block: the keyword first, then the block.
template <typename Reader>
auto read_written(Reader reader, const std::string& text, const std::string& keyword) {
    pf::tokenizer tok(text);
    EXPECT_EQ(tok.next_token(), keyword) << text;
    return reader(tok);
}

// Round trip through a block whose writer emits the keyword first: the
// written text, read back after the keyword, gives the same record, and
// writing that record again gives the same text.
template <typename Reader, typename Writer, typename Record>
void expect_round_trip(Reader reader, Writer writer, const Record& record, const std::string& keyword) {
    const std::string text = write_to(writer, record);
    pf::tokenizer tok(text);
    ASSERT_EQ(tok.next_token(), keyword) << text;
    const Record again = reader(tok);
    EXPECT_FALSE(tok.skip_whitespace_has_more()) << text;
    EXPECT_TRUE(again == record) << text;
    EXPECT_EQ(write_to(writer, again), text);
}

}  // namespace project_test
