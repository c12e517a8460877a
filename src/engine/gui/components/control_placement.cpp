/*
 * Applies position, size and visibility to controls and lets null ones pass, so components can lay
 * out and hide their controls without checking each pointer first.
 */
#include "engine/gui/components/control_placement.h"

#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void place_control(toolkit::gui_panel* panel, toolkit::gui_control* control, float x, float y, float w, float h) {
    if (!control) return;
    if (panel) {
        panel->set_child_position(control, x, y);
    } else {
        control->x = x;
        control->y = y;
    }
    control->w = w;
    control->h = h;
}

void show_control(toolkit::gui_control* control, bool visible) {
    if (control) control->visible = visible;
}

}  // namespace velmar::gamedev::engine::gui
