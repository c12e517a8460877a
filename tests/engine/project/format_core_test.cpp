/*
 * Checks the text layer of project files from its smallest parts upward: cutting tokens,
 * converting scalars and enum names, then reading and writing whole blocks. One tokenizer is
 * passed through all nested reads, so its position and line count are shared state that each
 * reader moves forward. Bad input is checked by comparing the exact error message, which error_of
 * returns as a string. Written text is compared byte for byte or read back to the same value. The
 * blend method registry is covered too, because its order has to match the mode numbers.
 */
#include "engine/project/blend_methods.h"
#include "engine/project/project_format.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pf = velmar::gamedev::engine::project_format;
namespace engine = velmar::gamedev::engine;
using project_test::error_of;

namespace {

// Collects tokens until the first empty one, which means the end of the text. A quoted empty
// string gives the same empty token, so a text with "" in the middle would be cut short here.
std::vector<std::string> tokens_of(std::string_view text) {
    pf::tokenizer tok(text);
    std::vector<std::string> out;
    for (std::string t = tok.next_token(); !t.empty(); t = tok.next_token()) out.push_back(t);
    return out;
}

}  // namespace

TEST(Tokenizer, CutsWordsBracesAndStrings) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Braces are tokens even without spaces around them. A quoted brace comes out as the same
    // string as a bare one, so the token text alone does not tell them apart.
    const Case cases[] = {
        {"a{b", {"a", "{", "b"}},
        {"  key  value\r\n}", {"key", "value", "}"}},
        {"ab\"c d", {"ab\"c", "d"}},        // quote inside a bare word is a byte
        {"\"ab c\" d", {"ab c", "d"}},
        {"\"x\\qy\\\\z\\n\"", {"xqy\\z\n"}},  // unknown escape drops the backslash
        {"\"}\" x", {"}", "x"}},
        {"\"a\\tb\\rc\\\"\"", {"a\tb\rc\""}},
        {"\xC3\xA9t\xC3\xA9", {"\xC3\xA9t\xC3\xA9"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens_of(c.text), c.tokens) << c.text;
}

TEST(Tokenizer, CountsLinesIncludingRawNewlinesInStrings) {
    pf::tokenizer tok("a\n\"x\ny\"\n\nb");
    EXPECT_EQ(tok.next_token(), "a");
    EXPECT_EQ(tok.line(), 1);
    EXPECT_EQ(tok.next_token(), "x\ny");
    EXPECT_EQ(tok.line(), 3);
    EXPECT_EQ(tok.next_token(), "b");
    EXPECT_EQ(tok.line(), 5);
    // An escaped newline does not move the line counter.
    pf::tokenizer esc("\"a\\nb\" c");
    esc.next_token();
    EXPECT_EQ(esc.line(), 1);
}

TEST(Tokenizer, UnterminatedStringNamesLastLine) {
    EXPECT_EQ(error_of([] { pf::tokenizer("\"abc\n\ndef").next_token(); }), "Unterminated string literal at line 3");
    EXPECT_EQ(error_of([] { pf::tokenizer("\"abc\\").next_token(); }), "Unterminated string literal at line 1");
}

TEST(ScalarValues, Integers) {
    struct Case {
        const char* token;
        int value;
    };
    // Parsing stops at the first character that is not a digit, so "3.9" gives 3 and "12px" gives
    // 12. The lowest int is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const Case ok[] = {{"007", 7}, {"-0", 0}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
                       {"3.9", 3}, {"12px", 12}};
    for (const Case& c : ok) EXPECT_EQ(pf::parse_int(c.token), c.value) << c.token;
    // One past either int limit, a leading plus and a token that does not start with a number all
    // give the same message.
    for (const char* bad : {"2147483648", "-2147483649", "+1", "", "-", "x1", "99999999999999999999"}) {
        EXPECT_EQ(error_of([&] { pf::parse_int(bad); }), std::string("Invalid integer token '") + bad + "'");
    }
}

TEST(ScalarValues, Doubles) {
    EXPECT_EQ(pf::parse_double("1e3"), 1000.0);
    EXPECT_EQ(pf::parse_double("0x10"), 16.0);
    EXPECT_EQ(pf::parse_double(".5"), 0.5);
    EXPECT_EQ(pf::parse_double("-2.25"), -2.25);
    EXPECT_TRUE(std::isinf(pf::parse_double("inf")));
    EXPECT_TRUE(std::isnan(pf::parse_double("nan")));
    // std::stod may throw for subnormal values, since strtod can report a range error on
    // underflow. The smallest one must still be read, while 1e-999 below, which is too small for
    // any double, is an error.
    EXPECT_EQ(pf::parse_double("4.9406564584124654e-324"), std::numeric_limits<double>::denorm_min());
    struct Bad {
        const char* token;
        const char* message;
    };
    // Unlike parse_int, a number followed by other characters is refused: "1.5f" leaves the "f"
    // unread and gives "partial".
    const Bad bad[] = {{"1.5f", "partial"},
                       {"abc", "invalid stod argument"},
                       {"", "invalid stod argument"},
                       {"1e999", "stod argument out of range"},
                       {"-1e999", "stod argument out of range"},
                       {"1e-999", "stod argument out of range"}};
    for (const Bad& b : bad) EXPECT_EQ(error_of([&] { pf::parse_double(b.token); }), b.message) << b.token;
}

TEST(ScalarValues, BooleansAndColours) {
    EXPECT_TRUE(pf::parse_bool("true"));
    EXPECT_FALSE(pf::parse_bool("false"));
    EXPECT_EQ(error_of([] { pf::parse_bool("True"); }), "Invalid boolean token 'True'");
    // Four components are read and cut to their low eight bits, not clamped: 256 becomes 0 and -1
    // becomes 255. With red in the low byte that packs to 0xFFFF0000, written back as red 0, green
    // 0, blue 255, alpha 255.
    pf::tokenizer tok("256 0 -1 255");
    const std::uint32_t c = pf::parse_color(tok);
    EXPECT_EQ(c, 0xFFFF0000u);
    EXPECT_EQ(pf::format_color(c), "0 0 255 255");
}

TEST(ScalarValues, NumberTextsKeepShortFormAndRoundTrip) {
    struct Case {
        double value;
        const char* text;
    };
    // The texts are those of %g with six digits where that reads back exactly, and with more
    // digits where it does not. So 1e6 stays "1e+06", but 1234567 would be rounded at six digits
    // and needs seven, which also avoids the exponent.
    const Case doubles[] = {{0.5, "0.5"}, {1.0, "1"}, {1e-7, "1e-07"}, {1e6, "1e+06"}, {-0.0, "-0"},
                            {12.3456789, "12.3456789"}, {1234567.0, "1234567"}};
    for (const Case& c : doubles) EXPECT_EQ(pf::format_double(c.value), c.text);
    EXPECT_EQ(pf::format_float(0.1f), "0.1");
    EXPECT_EQ(pf::format_float(3.14159265f), "3.1415927");
    EXPECT_EQ(pf::format_float(100.0f), "100");
    EXPECT_EQ(pf::format_double(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(pf::format_double(-std::numeric_limits<double>::infinity()), "-inf");
    // Two keyframe times that %g would merge stay apart.
    EXPECT_NE(pf::format_double(1.0000001), pf::format_double(1.0000002));
    // Covers a subnormal, the largest float and 16777217, which is 2^24 + 1 and already rounds to
    // 16777216 as a float. The text is parsed as a double, so the result is cast back before
    // comparing.
    const float floats[] = {0.123456789f, 1.0e-40f, 3.4028235e38f, 16777217.0f, 0.3f, -7.000001f};
    for (float f : floats) {
        EXPECT_EQ(static_cast<float>(pf::parse_double(pf::format_float(f))), f) << pf::format_float(f);
    }
    const double ds[] = {0.1, 1.0 / 3.0, 1e300, 5e-324, 2.2250738585072014e-308, 123456.78901234};
    for (double d : ds) EXPECT_EQ(pf::parse_double(pf::format_double(d)), d) << pf::format_double(d);
    // NaN is unequal to itself, so the round trip has to be checked with isnan.
    EXPECT_TRUE(std::isnan(pf::parse_double(pf::format_double(std::nan("")))));
}

TEST(ScalarValues, EscapeRoundTrip) {
    // Holds each character that needs an escape, and a pair of braces, which need none inside
    // quotes.
    const std::string raw = "a\\b\"c\nd\re\tf{}";
    EXPECT_EQ(pf::escape_string(raw), "a\\\\b\\\"c\\nd\\re\\tf{}");
    const std::string quoted = pf::quote(raw);
    pf::tokenizer tok(quoted);
    EXPECT_EQ(tok.next_token(), raw);
}

TEST(EnumTexts, ReadAndWriteWithFallbacks) {
    // Names are matched by exact case, and the fallback depends on the table: "Dissolve" reads as
    // blend mode 0, but an unknown channel as 1.
    EXPECT_EQ(pf::parse_interpolation_mode("hermite"), 6);
    EXPECT_EQ(pf::parse_interpolation_mode("Linear"), 0);
    EXPECT_EQ(pf::interpolation_mode_name(9), "step");
    EXPECT_EQ(pf::parse_shading_model("phong_pixel"), 4);
    EXPECT_EQ(pf::shading_model_name(-1), "default_model");
    EXPECT_EQ(pf::parse_shadow_type("shadow_volume"), 2);
    EXPECT_EQ(pf::shadow_type_name(3), "none");
    EXPECT_EQ(pf::parse_modifier_type("none"), 2);
    EXPECT_EQ(pf::parse_modifier_type("orbit"), 1);
    EXPECT_EQ(pf::modifier_type_name(5), "sine");
    EXPECT_EQ(pf::parse_channel("intensity"), 9);
    EXPECT_EQ(pf::parse_channel("bogus"), 1);
    EXPECT_EQ(pf::channel_name(10), "position_y");
    // Two spellings read as mode 11, while the registry lists that mode as "linear_dodge". Names
    // in files and registry ids are therefore not interchangeable.
    EXPECT_EQ(pf::parse_blend_mode("linear_dodge_add"), 11);
    EXPECT_EQ(pf::parse_blend_mode("linear_add"), 11);
    EXPECT_EQ(pf::parse_blend_mode("dissolve"), 1);
    EXPECT_EQ(pf::parse_blend_mode("Dissolve"), 0);
    EXPECT_EQ(pf::blend_mode_name(27), "luminosity");
    EXPECT_EQ(pf::blend_mode_name(40), "normal");
}

TEST(BlendMethods, RegistryInModeOrder) {
    const auto& reg = engine::framebuffer_blend_methods();
    ASSERT_EQ(reg.size(), 28u);
    const char* ids[] = {"normal", "dissolve", "darken", "additive", "multiply", "color_burn", "linear_burn",
                         "darker_color", "lighten", "screen", "color_dodge", "linear_dodge", "lighter_color",
                         "overlay", "soft_light", "hard_light", "vivid_light", "linear_light", "pin_light",
                         "hard_mix", "difference", "exclusion", "subtract", "divide", "hue", "saturation",
                         "color", "luminosity"};
    // The position in the registry is the mode number. A method inserted in the middle would shift
    // the numbers of all that follow it.
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(reg[i]->mode(), i);
        EXPECT_EQ(reg[i]->id(), ids[i]);
    }
    EXPECT_EQ(reg[5]->label(), "Color Burn");
    // 27 is the last valid mode; 28 and -1 lie just outside. Both fall back to "normal", so the
    // caller gets a method it can use and not a null.
    EXPECT_EQ(engine::find_framebuffer_blend_method(reg, 27)->id(), "luminosity");
    EXPECT_EQ(engine::find_framebuffer_blend_method(reg, 28)->id(), "normal");
    EXPECT_EQ(engine::find_framebuffer_blend_method(reg, -1)->mode(), 0);
    EXPECT_EQ(engine::blend_mode_from_index(-1), 0);
    EXPECT_EQ(engine::blend_mode_from_index(28), 0);
    EXPECT_EQ(engine::blend_mode_from_index(13), 13);
}

TEST(BlockFormat, ReadsBlocksAndReportsErrors) {
    const auto read_pair = [](std::string_view text) {
        pf::tokenizer tok(text);
        std::string a;
        int b = 0;
        // The callback has to consume the value after its key, or read_block would take that value
        // for the next key. Returning false turns the key into an "Unexpected thing token" error.
        pf::read_block(tok, "thing", [&](const std::string& key) {
            if (key == "a") a = pf::read_text(tok);
            else if (key == "b") b = pf::read_int(tok);
            else return false;
            return true;
        });
        return a + ":" + std::to_string(b);
    };
    // The quoted brace is taken as the value of "a" and does not end the block. A repeated key is
    // allowed and the last value wins, so "b" ends as 3.
    EXPECT_EQ(read_pair("{ a \"}\" b 2 b 3 }"), "}:3");
    EXPECT_EQ(read_pair("{}"), ":0");
    struct Bad {
        const char* text;
        const char* message;
    };
    // A quoted empty string where a key is due counts as the end of the text. In the last row
    // "1x2" is accepted as 1, so the error comes from "z".
    const Bad bad[] = {
        {"", "Expected '{' at line 1, got ''"},
        {"\n\nx", "Expected '{' at line 3, got 'x'"},
        {"\r\n\r\nx", "Expected '{' at line 3, got 'x'"},  // CR LF counts one line
        {"\"a\nb\" {", "Expected '{' at line 2, got 'a\\nb'"},  // the line where the token ends, escaped
        {"{ a x", "Unexpected EOF inside thing"},
        {"{ a x \"\" }", "Unexpected EOF inside thing"},
        {"{ A x }", "Unexpected thing token 'A'"},
        {"{ b 1x2 b z }", "line 1: b expects a whole number, found 'z'"},
    };
    for (const Bad& b : bad) EXPECT_EQ(error_of([&] { read_pair(b.text); }), b.message) << b.text;
}

TEST(BlockFormat, WritesIndentedBlocks) {
    std::ostringstream out;
    // The second argument is the nesting depth, at two spaces a level. open() writes the header
    // and returns a writer one level deeper; close() puts the brace back at the header's level.
    pf::block_writer top(out, 0);
    pf::block_writer b = top.open("outer");
    b.text("name", "a\"b");
    b.real("f", 0.5f);
    b.time("t", 12.25);
    b.boolean("on", true);
    b.integer("n", -3);
    const float v[3] = {1.0f, 2.5f, -0.0f};
    b.floats("pos", v, 3);
    // All writers share one stream and text lands in call order, so the inner block must be closed
    // before the outer one. raw() writes its value without the quotes that text() adds.
    pf::block_writer inner = b.open("inner");
    inner.raw("mode", "linear");
    inner.close();
    b.close();
    EXPECT_EQ(out.str(),
              "outer {\n"
              "  name \"a\\\"b\"\n"
              "  f 0.5\n"
              "  t 12.25\n"
              "  on true\n"
              "  n -3\n"
              "  pos 1 2.5 -0\n"
              "  inner {\n"
              "    mode linear\n"
              "  }\n"
              "}\n");
}

TEST(BlockFormat, TrailingTextAfterTopLevelBlock) {
    // The callback refuses every key, so only an empty project block can pass. What follows counts
    // as the end if the next token is empty, which is why a trailing "" is accepted.
    const auto check = [](const char* text) {
        return error_of([&] {
            pf::tokenizer tok(text);
            pf::expect_token(tok, "project");
            pf::read_block(tok, "project", [](const std::string&) { return false; });
            pf::expect_end_of_text(tok);
        });
    };
    EXPECT_EQ(check("project {}\n\n  \r\n"), "<no error>");
    EXPECT_EQ(check("project {} \"\""), "<no error>");
    EXPECT_EQ(check("project {} extra"), "Unexpected trailing token 'extra'");
    EXPECT_EQ(check(""), "Expected 'project' at line 1, got ''");
    EXPECT_EQ(check("   "), "Expected 'project' at line 1, got ''");
    EXPECT_EQ(check("\"\" {}"), "Expected 'project' at line 1, got ''");
    EXPECT_EQ(check("project { \"\" }"), "Unexpected EOF inside project");
}

TEST(BlockFormat, WritingIgnoresTheStreamsFormatting) {
    std::ostringstream out;
    // A stream with a comma decimal point and digit grouping changes nothing.
    struct comma_numpunct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // This is the byte value 3, not the digit character. It asks for groups of three, so the
        // stream itself would print 1234 as 1.234.
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes ownership of the facet and deletes it, so the bare new needs no delete.
    out.imbue(std::locale(std::locale::classic(), new comma_numpunct));
    out.precision(2);
    // Left to these flags, 0.000123 would come out as +0,00 and 42 as +42.
    out << std::fixed << std::showpos;
    pf::block_writer w(out, 1);
    w.real("f", 1234.5678f);
    w.time("t", 0.000123);
    w.integer("n", 42);
    pf::write_key_value(out, 0, "k", "v");
    // 1234.5678f is written as 1234.5677, the shortest text that reads back to the same float.
    EXPECT_EQ(out.str(), "  f 1234.5677\n  t 0.000123\n  n 42\nk v\n");
}
