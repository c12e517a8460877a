#pragma once

#include <string>

namespace velmar::gamedev::engine::gui {

// Appends a float with one or two decimals, the text "{:.1f}" or "{:.2f}" gives (the exact value rounded
// half to even, "-" on any negative value, "nan" and "inf" as such), several times faster: the explorer
// writes some ten of them on each of tens of thousands of rows.
void append_fixed(std::string& out, float value, int decimals);

}  // namespace velmar::gamedev::engine::gui
