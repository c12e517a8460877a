#pragma once

namespace velmar::gamedev::gui {

class gui_input_box;
class gui_panel;

// One keyboard focus for the whole GUI: focusing an input box unfocuses (and commits) whichever other box
// had it, wherever that box lives. Main thread only.
gui_input_box* focused_input_box();
// Whether a box has the keyboard focus (shortcuts stay off while one does).
bool has_keyboard_focus();
// Gives the focus to `box`; the box that had it loses it and commits its text.
void take_keyboard_focus(gui_input_box* box);
// Forgets `box` as the focused one (it lost focus or is being destroyed).
void drop_keyboard_focus(gui_input_box* box);

// Tab with no focused box anywhere goes to the topmost visible panel with boxes: each such panel offers
// itself during the pass (later ones are drawn above), and the manager applies the last offer after it.
void offer_tab_target(gui_panel* panel, bool shift);
void withdraw_tab_target(gui_panel* panel);
void apply_pending_tab();

}  // namespace velmar::gamedev::gui
