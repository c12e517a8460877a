#pragma once

namespace velmar::gamedev::runtime {
struct keyboard_state;
}

namespace velmar::gamedev::gui {

class gui_input_box;
class gui_panel;
class gui_tree_view;

// One keyboard focus for the whole GUI, held by an input box or a tree view: focusing one unfocuses
// whichever other had it, wherever it lives (a box losing it commits its text). Main thread only.
gui_input_box* focused_input_box();
// Whether a box has the keyboard focus (shortcuts stay off while one does).
bool has_keyboard_focus();
// Gives the focus to `box`; the box that had it loses it and commits its text.
void take_keyboard_focus(gui_input_box* box);
// Forgets `box` as the focused one (it lost focus or is being destroyed).
void drop_keyboard_focus(gui_input_box* box);
// A left press at a screen point, before any control sees it: unless it lands on the focused box, the box
// takes the frame's keys typed so far and loses the focus, committing, and its owner's deferred work runs;
// so the control pressed acts on what was typed, wherever it lies. A press the box's owner counts as a no
// (its cancelled_by_press_at) drops what was typed instead.
void leave_focus_for_press(float screen_x, float screen_y, runtime::keyboard_state* keys);

// For a window that hides itself: a box of `panel` (at any depth, a slider's entry included) that holds the
// focus lets it go without committing, its text left as it is; a hidden box never sees the press that would
// unfocus it, and must neither keep the keys nor commit later.
void release_focus_inside(const gui_panel& panel);

// The tree view whose arrow keys are live, or null.
gui_tree_view* focused_tree_view();
// Gives the focus to `view` (its `focused` is set); the box or view that had it loses it.
void take_tree_focus(gui_tree_view* view);
// Clears `view`'s `focused` and forgets it as the focused one.
void drop_tree_focus(gui_tree_view* view);

// Tab with no focused box anywhere goes to the topmost visible panel with boxes: each such panel offers
// itself during the pass (later ones are drawn above), and the manager applies the last offer after it.
void offer_tab_target(gui_panel* panel, bool shift);
void withdraw_tab_target(gui_panel* panel);
void apply_pending_tab();

}  // namespace velmar::gamedev::gui
