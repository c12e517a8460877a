/*
 * Checks time_display_text against exact hour, minute, second and millisecond strings, with
 * negative and NaN input reading as zero.
 */
#include "engine/app/time_display_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmar::gamedev::engine {
namespace {

TEST(TimeDisplayText, HoursMinutesSecondsMilliseconds) {
    // 3723.0045 is 1 h, 2 min, 3 s and 4.5 ms, cut to 004; hours grow to three digits at 100.
    const struct {
        double seconds;
        const char* text;
    } rows[] = {
        {0.0, "00:00:00:000"},
        {65.25, "00:01:05:250"},
        {59.9999, "00:00:59:999"},  // truncated, never rounded up
        {3600.0, "01:00:00:000"},
        {3723.0045, "01:02:03:004"},
        {360000.5, "100:00:00:500"},
        {-1.0, "00:00:00:000"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00:000"},
    };
    for (const auto& row : rows) EXPECT_EQ(time_display_text(row.seconds), row.text) << row.seconds;
    // Huge times stay defined.
    EXPECT_FALSE(time_display_text(std::numeric_limits<double>::infinity()).empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine
