#include "engine/gui/explorer/fixed_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

void append_fixed(std::string& out, float value, int decimals) {
    const bool one = decimals == 1;
    // Exact: a float's 24 significant bits times the 5 of 100 (or 3 of 10) fit a double's 53, so rounding
    // this product to an integer is rounding the value itself.
    const double scaled = static_cast<double>(value) * (one ? 10.0 : 100.0);
    if (!(std::fabs(scaled) < 1e17) || (decimals != 1 && decimals != 2)) {
        fmt::format_to(std::back_inserter(out), "{:.{}f}", value, decimals);
        return;
    }
    // The default rounding mode rounds half to even, as the exact decimal conversion does.
    const auto units = static_cast<std::uint64_t>(std::fabs(std::nearbyint(scaled)));
    const std::uint64_t unit = one ? 10 : 100;
    char text[32];
    char* end = text;
    if (std::signbit(value)) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, units / unit).ptr;
    *end++ = '.';
    const std::uint64_t fraction = units % unit;
    if (!one) *end++ = static_cast<char>('0' + fraction / 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    out.append(text, end);
}

}  // namespace velmar::gamedev::engine::gui
