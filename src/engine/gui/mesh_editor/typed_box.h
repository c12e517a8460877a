#pragma once

#include <string>

#include "engine/gui/components/toolkit.h"

namespace velmar::gamedev::gui {
class gui_input_box;
}

namespace velmar::gamedev::engine::gui {

// A panel fills its boxes from a record and writes back only what the user typed over them: the text each
// box was filled with is kept beside it, so an untouched value keeps its stored bits whatever its display
// rounds to. After a commit the record is what was written, so the box and the record never disagree.

// Fills the box and remembers the text as shown.
void show_box_text(toolkit::gui_input_box* box, std::string& shown, const std::string& text);
// True when the box holds text other than what was shown (and not empty): the user typed it.
bool box_typed(const toolkit::gui_input_box* box, const std::string& shown);
// After the box's value was written: the record moves on to the text written, so a later value is told apart
// from it, the first one shown too.
void box_written(const toolkit::gui_input_box* box, std::string& shown);

}  // namespace velmar::gamedev::engine::gui
