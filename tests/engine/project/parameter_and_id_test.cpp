/*
 * Checks the parameter list helpers, the param line format and the rules for numbered record ids.
 * The parameter tests cover lookup with conversion, the throwing variants, changes to a list, and
 * text in both directions. The id tests start with parsing a suffix, then build on it with the
 * next free id and the repair of blank or repeated ids. That repair is finally compared with a
 * slow, literal version of its rule on generated lists and run on a very long list.
 */
#include "engine/project/parameter.h"
#include "engine/project/project_format.h"
#include "engine/project/record_ids.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

namespace pf = velmar::gamedev::engine::project_format;
namespace engine = velmar::gamedev::engine;
using engine::parameter;
using engine::parameter_list;
using project_test::error_of;

namespace {

// Gives a braced list its type. The call's parentheses also keep the commas inside the braces from
// splitting the arguments of the EXPECT macros.
parameter_list list_of(std::initializer_list<parameter> l) { return parameter_list(l); }

}  // namespace

// The first entry with a name wins, so v is 3 and not 7.5. parameter_int rounds halves away from
// zero (2.5 to 3, -2.5 to -3), while the truncated form cuts towards zero (2.9 to 2). Types are
// not converted between text and number: the string 12 yields the fallback in a numeric lookup,
// and a number does so in a string lookup.
TEST(Parameters, LookupsTakeFirstEntryAndConvert) {
    parameter_list p = list_of({{"v", 3}, {"v", 7.5f}, {"f", 2.5f}, {"n", -2.5f}, {"s", std::string("12")},
                                {"g", 2.49f}, {"t", 2.9f}, {"u", -2.9f}});
    EXPECT_EQ(engine::parameter_int(p, "v", 0), 3);
    EXPECT_EQ(engine::parameter_float(p, "v", 0.0f), 3.0f);
    EXPECT_EQ(engine::parameter_int(p, "f", 0), 3);
    EXPECT_EQ(engine::parameter_int(p, "n", 0), -3);
    EXPECT_EQ(engine::parameter_int(p, "g", 0), 2);
    EXPECT_EQ(engine::parameter_int_truncated(p, "t", 0), 2);
    EXPECT_EQ(engine::parameter_int_truncated(p, "u", 0), -2);
    EXPECT_EQ(engine::parameter_float(p, "s", 9.0f), 9.0f);
    EXPECT_EQ(engine::parameter_int(p, "s", 4), 4);
    EXPECT_EQ(engine::parameter_string(p, "v", "fb"), "fb");
    EXPECT_EQ(engine::parameter_string(p, "s", "fb"), "12");
    EXPECT_EQ(engine::parameter_string_or(p, "missing", "x"), "x");
    EXPECT_EQ(engine::find_parameter(p, "V"), nullptr);
    // Removes both entries named v. If the second one were left, the next lookup would find 7.5
    // and return 8.
    engine::erase_parameter(p, "v");
    EXPECT_EQ(engine::parameter_int(p, "v", -1), -1);
    EXPECT_EQ(engine::parameter_float(p, "v", -1.0f), -1.0f);
}

// Converting a float outside the int range is undefined in C++, so large and infinite values are
// clamped to the nearest limit first. NaN has no nearest limit: the optional lookup returns its
// fallback, and the required one, which has none, returns 0.
TEST(Parameters, HostileFloatsNeverReachAnUndefinedConversion) {
    const parameter_list p = list_of({{"big", 1e30f},
                                      {"small", -1e30f},
                                      {"inf", std::numeric_limits<float>::infinity()},
                                      {"nan", std::nanf("")}});
    EXPECT_EQ(engine::parameter_int(p, "big", 0), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(engine::parameter_int_truncated(p, "small", 0), -2147483647 - 1);
    EXPECT_EQ(engine::parameter_int(p, "inf", 0), 2147483647);
    EXPECT_EQ(engine::parameter_int(p, "nan", 5), 5);
    EXPECT_EQ(engine::require_int_parameter(p, "nan"), 0);
}

TEST(Parameters, RequiredLookupsThrow) {
    const parameter_list p = list_of({{"s", std::string("x")}, {"i", 4}, {"f", 1.5f}});
    EXPECT_EQ(engine::require_int_parameter(p, "i"), 4);
    EXPECT_EQ(engine::require_int_parameter(p, "f"), 2);
    EXPECT_EQ(engine::require_float_parameter(p, "i"), 4.0f);
    EXPECT_EQ(error_of([&] { engine::require_int_parameter(p, "w"); }), "Missing required int param 'w'");
    EXPECT_EQ(error_of([&] { engine::require_float_parameter(p, "w"); }), "Missing required float param 'w'");
    EXPECT_EQ(error_of([&] { engine::require_int_parameter(p, "s"); }), "Param 's' must be numeric");
    EXPECT_EQ(error_of([&] { engine::require_float_parameter(p, "s"); }), "Param 's' must be numeric");
}

TEST(Parameters, SetAndErase) {
    parameter_list p = list_of({{"a", 1}, {"a", 2}});
    // Replaces the first entry in place, even with a value of another type, and leaves the second
    // a alone. A name not yet present is appended.
    engine::set_parameter(p, "a", std::string("x"));
    engine::set_parameter(p, "b", 3.0f);
    EXPECT_EQ(p, list_of({{"a", std::string("x")}, {"a", 2}, {"b", 3.0f}}));
    parameter_list e = list_of({{"effect", 1}, {"effect_", 1}, {"effects", 1}, {"my_effect_x", 1},
                                {"effect_speed", 1}});
    // The test is for names that begin with effect_, underscore included. The bare effect_ goes
    // too, while effects and my_effect_x stay.
    engine::erase_effect_parameters(e);
    EXPECT_EQ(e, list_of({{"effect", 1}, {"effects", 1}, {"my_effect_x", 1}}));
    EXPECT_EQ(engine::interpolation_mode_from_int(7), 0);
    EXPECT_EQ(engine::interpolation_mode_from_int(6), 6);
    EXPECT_EQ(engine::distorter_from_int(3), 3);
    EXPECT_EQ(engine::distorter_from_int(4), 0);
}

// The type word decides how the value is stored, so 12 after string stays text. An int takes the
// leading digits, turning 4x into 4, but a float must use up its whole token, and 1.5f fails with
// the message partial.
TEST(Parameters, ParamLinesReadAndWrite) {
    struct Case {
        const char* text;
        parameter value;
    };
    const Case cases[] = {
        {"noise string 12", {"noise", std::string("12")}},
        {"\"w\" int 4x", {"w", 4}},
        {"\"f\" float 0.25", {"f", 0.25f}},
        {"\"a b\" string \"{\"", {"a b", std::string("{")}},
    };
    for (const Case& c : cases) {
        pf::tokenizer tok(c.text);
        EXPECT_EQ(pf::read_parameter(tok), c.value) << c.text;
    }
    EXPECT_EQ(error_of([] {
                  pf::tokenizer tok("x double 1");
                  pf::read_parameter(tok);
              }),
              "Unsupported parameter type 'double'");
    EXPECT_EQ(error_of([] {
                  pf::tokenizer tok("x float 1.5f");
                  pf::read_parameter(tok);
              }),
              "partial");

    std::ostringstream out;
    // The last argument is the indent level at two spaces each, so 2 gives four spaces. Quotes and
    // newlines are escaped, which keeps a parameter on one line.
    pf::write_parameter(out, {"t\"x", std::string("a\nb")}, 2);
    pf::write_parameter(out, {"n", -5}, 1);
    pf::write_parameter(out, {"f", 0.123456789f}, 0);
    EXPECT_EQ(out.str(), "    param \"t\\\"x\" string \"a\\nb\"\n  param \"n\" int -5\nparam \"f\" float 0.12345679\n");
    // Written floats read back to the same value.
    const std::string written = out.str();
    pf::tokenizer tok(written);
    const parameter expected[] = {{"t\"x", std::string("a\nb")}, {"n", -5}, {"f", 0.123456789f}};
    for (const parameter& e : expected) {
        // Reading a parameter starts at its name, so the param keyword must be consumed first. One
        // tokenizer runs through all three lines.
        ASSERT_EQ(tok.next_token(), "param");
        EXPECT_EQ(pf::read_parameter(tok), e);
    }
}

// A valid id is the prefix, an underscore and then digits alone, with a value from 1 to
// 2147483647. Leading zeros are allowed, so cam_007 gives 7.
TEST(RecordIds, SuffixRule) {
    struct Case {
        const char* id;
        bool ok;
        int n;
    };
    const Case cases[] = {{"cam_3", true, 3},    {"cam_007", true, 7},  {"cam_0", false, 0},
                          {"cam_-2", false, 0},  {"cam_", false, 0},    {"cam_3a", false, 0},
                          {"cam3", false, 0},    {"camera_3", false, 0}, {"cam_1_modifier_1", false, 0},
                          {"cam_2147483647", true, 2147483647}, {"cam_2147483648", false, 0}, {"cam", false, 0}};
    for (const Case& c : cases) {
        // The marker value shows that a failed parse leaves the output untouched.
        int n = -99;
        EXPECT_EQ(engine::parse_id_suffix(c.id, "cam", &n), c.ok) << c.id;
        EXPECT_EQ(n, c.ok ? c.n : -99) << c.id;
    }
}

TEST(RecordIds, NextIdAndUniqueRepair) {
    struct R {
        std::string id;
    };
    // The result is one above the highest number in use, so the gap between 2 and 7 is not filled.
    // Ids with another prefix are ignored, and a prefix may contain digits and underscores itself.
    EXPECT_EQ(engine::next_record_id(std::vector<R>{{"cam_2"}, {"cam_7"}, {"x"}}, "cam"), "cam_8");
    EXPECT_EQ(engine::next_record_id(std::vector<R>{{"light_2"}}, "cam"), "cam_1");
    EXPECT_EQ(engine::next_record_id(std::vector<R>{{"cam_1_modifier_1"}, {"cam_1_modifier_3"}}, "cam_1_modifier"),
              "cam_1_modifier_4");
    // Past the 32-bit suffix range the result still never repeats an id.
    std::vector<R> full{{"cam_2147483647"}, {"cam_2147483648"}};
    // One above the highest valid suffix would be 2147483648, which the second record already
    // holds, so the result moves on by one more.
    EXPECT_EQ(engine::next_record_id(full, "cam"), "cam_2147483649");

    std::vector<R> list{{""}, {"x"}, {"x"}, {" \t"}, {"p_4"}, {"p_4"}};
    // The highest p number at the start is 4, so the repairs take 5, 6, 7 and 8 in list order. The
    // first x and the first p_4 keep their ids.
    EXPECT_TRUE(engine::assign_unique_ids(list, "p"));
    std::vector<std::string> ids;
    for (const R& r : list) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"p_5", "x", "p_6", "p_7", "p_4", "p_8"}));
    EXPECT_FALSE(engine::assign_unique_ids(list, "p"));
}

namespace {

// The repair exactly as stated: for every blank or repeated id, the next id
// over the whole list as it is at that moment.
std::vector<std::string> repaired_by_the_rule(std::vector<std::string> ids, std::string_view prefix) {
    std::vector<std::string> seen;
    for (std::string& id : ids) {
        if (engine::is_blank_id(id) || std::find(seen.begin(), seen.end(), id) != seen.end()) {
            // Built again for each repair so that ids assigned earlier in the loop are counted.
            // The views are not used after the assignment below, which may move the text they
            // point to.
            std::vector<std::string_view> current(ids.begin(), ids.end());
            id = engine::next_record_id_among(current, prefix);
        }
        // The repaired id is recorded, not the old one, so a later entry that repeats it is caught
        // as well.
        seen.push_back(id);
    }
    return ids;
}

}  // namespace

// The pool mixes blanks, repeats, malformed suffixes and numbers around the 32-bit limit. The
// fixed start value makes each run test the same 2000 lists of 0 to 8 ids.
TEST(RecordIds, UniqueRepairMatchesTheRuleOnRandomLists) {
    const char* const pool[] = {"",      " ",     "p_1",          "p_2",          "p_3",   "p_10", "p_007",
                                "q_4",   "x",     "p_2147483647", "p_2147483648", "p_0",   "p_",   "p_2147483649"};
    std::uint32_t state = 12345u;
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> ids;
        const int size = static_cast<int>(state % 9u);
        for (int i = 0; i < size; ++i) {
            state = state * 1664525u + 1013904223u;
            // Uses the upper bits, because the low bits of this kind of generator repeat after
            // short cycles.
            ids.emplace_back(pool[(state >> 16) % std::size(pool)]);
        }
        // Needed for empty lists: the inner loop then does not advance the state, and without this
        // step the remaining rounds would all be empty too.
        state = state * 1664525u + 1013904223u;
        struct R {
            std::string id;
        };
        std::vector<R> records;
        for (const std::string& id : ids) records.push_back({id});
        const std::vector<std::string> expected = repaired_by_the_rule(ids, "p");
        // The return value must be true exactly when the repair changed at least one id.
        EXPECT_EQ(engine::assign_unique_ids(records, "p"), expected != ids);
        std::vector<std::string> got;
        for (const R& r : records) got.push_back(r.id);
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

TEST(RecordIds, RepairOfAHugeListOfBlankIdsStaysLinear) {
    struct R {
        std::string id;
    };
    // Would take minutes if every repair rescanned the list.
    std::vector<R> records(50000);
    records[7].id = "tex_2147483647";
    EXPECT_TRUE(engine::assign_unique_ids(records, "tex"));
    // Record 7 holds the highest suffix that still parses, so the new numbers start just past it.
    // Records 0 to 6 take 2147483648 to 2147483654, record 8 continues with 2147483655, and the
    // last record, 49991 places later, ends at 2147533646.
    EXPECT_EQ(records[0].id, "tex_2147483648");
    EXPECT_EQ(records[8].id, "tex_2147483655");
    EXPECT_EQ(records.back().id, "tex_2147533646");
    std::set<std::string> distinct;
    for (const R& r : records) distinct.insert(r.id);
    EXPECT_EQ(distinct.size(), records.size());
}
