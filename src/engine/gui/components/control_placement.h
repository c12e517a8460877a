#pragma once

#include "engine/gui/components/toolkit.h"

namespace velmar::gamedev::gui {
class gui_control;
class gui_panel;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

// Places a control a component made: its stored local position in `panel` when there is one, else its own
// x and y; then its size. Nothing for a null control.
void place_control(toolkit::gui_panel* panel, toolkit::gui_control* control, float x, float y, float w, float h);
// Sets `visible` of a control that exists.
void show_control(toolkit::gui_control* control, bool visible);

}  // namespace velmar::gamedev::engine::gui
