/*
 * Checks the readers that take a number from the front of a text and report a status beside it.
 * The read_leading forms skip leading blanks, stop at the first character that cannot continue the
 * number, and tell a missing number from one out of range. The parse forms answer yes or no and
 * leave the output alone when they refuse. Tables of texts drive most cases, with the output
 * preset to a marker so that an untouched value can be told from a written one.
 */
#include "core/typed_number.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace velmar::gamedev::core {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
using status = typed_number_status;

TEST(TypedNumber, DoubleReadsTheLeadingNumberLikeTheCLibrary) {
    struct row {
        std::string text;
        status expected;
        double value;
    };
    const row rows[] = {
        {"  2.5abc", status::number, 2.5},
        {"\t\n+4", status::number, 4.0},
        {"3,5", status::number, 3.0},
        {"-.5", status::number, -0.5},
        {"5.", status::number, 5.0},
        {"1e3x", status::number, 1000.0},
        {"2e", status::number, 2.0},
        {"-7-", status::number, -7.0},
        {"1e400", status::out_of_range, inf},
        {"-1e400", status::out_of_range, -inf},
        {"1e-400", status::out_of_range, 0.0},
        // Underflow written without an exponent is still too small, not too large.
        {"0." + std::string(400, '0') + "1", status::out_of_range, 0.0},
        {std::string(400, '9') + ".5", status::out_of_range, inf},
        {"0.000001e-400", status::out_of_range, 0.0},
        {"123456e-320", status::number, 123456e-320},
    };
    for (const row& r : rows) {
        // No row expects 42, so a reader that forgets to store its result fails the value check.
        // Out of range still stores here: 1e400 gives infinity and 1e-400 gives 0.
        double v = 42.0;
        EXPECT_EQ(read_leading_double(r.text, v), r.expected) << r.text;
        EXPECT_EQ(v, r.value) << r.text;
    }
    for (const char* text : {"", "  ", "-", ".", "+-1", "--1", "abc", "e5", " . 5"}) {
        double v = 42.0;
        EXPECT_EQ(read_leading_double(text, v), status::none) << text;
        EXPECT_EQ(v, 42.0) << text;
    }
}

TEST(TypedNumber, FloatRangeIsTheFloatsOwn) {
    float v = 0.0f;
    EXPECT_EQ(read_leading_float("1e39", v), status::out_of_range);
    EXPECT_EQ(v, std::numeric_limits<float>::infinity());
    // Too small for a float, so it becomes minus zero. Since -0.0f == 0.0f, only signbit shows
    // that the sign survived.
    EXPECT_EQ(read_leading_float("-1e-50", v), status::out_of_range);
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(std::signbit(v));
    // Just under the largest float, about 3.4028e38, so the limit must not be set too low.
    EXPECT_EQ(read_leading_float("3.25e38", v), status::number);
    EXPECT_EQ(v, 3.25e38f);
    // The double form reads what is beyond a float.
    double d = 0.0;
    EXPECT_TRUE(parse_finite_double("1e39", d));
    EXPECT_FALSE(parse_finite_float("1e39", v));
}

TEST(TypedNumber, FiniteFormsRefuseNanInfinityAndRange) {
    for (const char* text : {"nan", "NaN(12)", "-nan", "inf", "-Infinity", "1e999", "", "x1"}) {
        double d = 7.0;
        float f = 7.0f;
        EXPECT_FALSE(parse_finite_double(text, d)) << text;
        EXPECT_FALSE(parse_finite_float(text, f)) << text;
        EXPECT_EQ(d, 7.0) << text;
        EXPECT_EQ(f, 7.0f) << text;
    }
    // As read, NaN and infinities are numbers: the slider takes them.
    double d = 0.0;
    EXPECT_EQ(read_leading_double(" nan", d), status::number);
    EXPECT_TRUE(std::isnan(d));
    EXPECT_EQ(read_leading_double("-inf", d), status::number);
    EXPECT_EQ(d, -inf);
    EXPECT_TRUE(parse_finite_double(" 5s", d));
    EXPECT_EQ(d, 5.0);
}

TEST(TypedNumber, Int32StopsAtTheFirstNonDigitAndKeepsTheRange) {
    struct row {
        const char* text;
        status expected;
        std::int32_t value;
    };
    // Unlike the double form, an out of range integer leaves the output at 5. The least value is
    // written as -2147483647 - 1 because the literal 2147483648 does not fit a 32-bit int before
    // the minus applies.
    const row rows[] = {
        {"640px", status::number, 640},
        {"  +12", status::number, 12},
        {"-0", status::number, 0},
        {"12.9", status::number, 12},
        {"2147483647", status::number, 2147483647},
        {"-2147483648", status::number, -2147483647 - 1},
        {"2147483648", status::out_of_range, 5},
        {"-2147483649", status::out_of_range, 5},
        {"99999999999999999999999", status::out_of_range, 5},
        {"abc", status::none, 5},
        {"-", status::none, 5},
        {"+-3", status::none, 5},
        {"", status::none, 5},
        {".5", status::none, 5},
    };
    for (const row& r : rows) {
        std::int32_t v = 5;
        EXPECT_EQ(read_leading_int32(r.text, v), r.expected) << r.text;
        EXPECT_EQ(v, r.value) << r.text;
        std::int32_t p = 5;
        EXPECT_EQ(parse_int32(r.text, p), r.expected == status::number) << r.text;
        EXPECT_EQ(p, r.value) << r.text;
    }
}

TEST(TypedNumber, ProcessLocaleDoesNotChangeTheReading) {
    // Copied at once, because a later setlocale call may overwrite the string behind the returned
    // pointer.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    double v = 0.0;
    EXPECT_EQ(read_leading_double("1.5", v), status::number);
    EXPECT_EQ(v, 1.5);
    // The comma must end the number even where the locale uses it as the decimal sign, which would
    // give 1.5.
    EXPECT_EQ(read_leading_double("1,5", v), status::number);
    EXPECT_EQ(v, 1.0);
    // The locale belongs to the whole process, so it is put back before the skip below can leave
    // the test.
    std::setlocale(LC_NUMERIC, old.c_str());
    if (!switched) GTEST_SKIP() << "no comma locale installed; read in the C locale only";
}

}  // namespace
}  // namespace velmar::gamedev::core
