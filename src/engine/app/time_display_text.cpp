#include "engine/app/time_display_text.h"

#include <cstdint>

#include <fmt/format.h>

namespace velmar::gamedev::engine {

std::string time_display_text(double seconds) {
    // A time from a file may be anything; it must not reach the conversion unbounded.
    constexpr double largest = 1e15;  // seconds; far beyond any timeline, well inside int64 milliseconds
    if (!(seconds > 0.0)) seconds = 0.0;
    if (seconds > largest) seconds = largest;
    const auto ms = static_cast<std::int64_t>(seconds * 1000.0);
    const std::int64_t hours = ms / 3600000;
    const std::int64_t minutes = ms % 3600000 / 60000;
    const std::int64_t secs = ms % 60000 / 1000;
    return fmt::format("{:02}:{:02}:{:02}:{:03}", hours, minutes, secs, ms % 1000);
}

}  // namespace velmar::gamedev::engine
