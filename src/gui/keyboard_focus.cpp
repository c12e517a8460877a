/*
 * Keeps track of which input box or tree view has the keyboard, in file-level pointers that own
 * nothing. When the focus moves, the pointers change before the old box's lose_focus runs, since
 * that may call the owner's code. Tab takes two steps: panels record offers, then
 * apply_pending_tab uses the last one unless a box has the focus.
 */
#include "gui/keyboard_focus.h"

#include <functional>

#include "gui/gui_input_box.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::gui {

namespace {
gui_input_box* focused = nullptr;
gui_tree_view* focused_view = nullptr;
gui_panel* tab_target = nullptr;
bool tab_shift = false;
}  // namespace

gui_input_box* focused_input_box() { return focused; }
bool has_keyboard_focus() { return focused != nullptr; }

void take_keyboard_focus(gui_input_box* box) {
    // A null `box` leaves the view focused; take_tree_focus relies on this when it ends with a
    // null call.
    if (box && focused_view) drop_tree_focus(focused_view);
    if (focused == box) return;
    gui_input_box* previous = focused;
    // Set before lose_focus, so that a drop_keyboard_focus for the old box finds no match and
    // leaves the new holder in place.
    focused = box;
    if (previous) previous->lose_focus();
}

void drop_keyboard_focus(gui_input_box* box) {
    if (focused == box) focused = nullptr;
}

void leave_focus_for_press(float screen_x, float screen_y, runtime::keyboard_state* keys) {
    gui_input_box* box = focused;
    if (!box || box->shown_at(screen_x, screen_y)) return;
    // Cancel or close of a dialog whose OK is the box's commit: what was typed is not applied.
    if (box->cancelled_by_press_at && box->cancelled_by_press_at(screen_x, screen_y)) {
        box->drop_entry();
        return;
    }
    // A copy: the owner's work may destroy the box.
    const std::function<void()> after = box->on_left_by_press;
    box->leave_for_press(keys);
    if (after) after();
}

namespace {
bool holds(const gui_panel& panel, const gui_input_box* box) {
    for (const gui_panel::child& c : panel.children) {
        const gui_control* control = c.control.get();
        if (control == box) return true;
        // A slider's entry box is its member, not a panel child, so its address is compared here.
        if (const auto* slider = dynamic_cast<const gui_slider*>(control); slider && &slider->value_box == box)
            return true;
        if (const auto* inner = dynamic_cast<const gui_panel*>(control); inner && holds(*inner, box)) return true;
    }
    return false;
}
}  // namespace

void release_focus_inside(const gui_panel& panel) {
    gui_input_box* box = focused;
    if (!box || !holds(panel, box)) return;
    // Marks the typed text as already committed before lose_focus runs, which then has nothing new
    // to commit.
    box->committed_text = box->text;
    box->lose_focus();
}

gui_tree_view* focused_tree_view() { return focused_view; }

void take_tree_focus(gui_tree_view* view) {
    if (!view) return;
    if (focused_view && focused_view != view) focused_view->focused = false;
    focused_view = view;
    view->focused = true;
    // A box losing the focus commits, and its owner's code may run: done last.
    take_keyboard_focus(nullptr);
}

void drop_tree_focus(gui_tree_view* view) {
    if (!view) return;
    view->focused = false;
    if (focused_view == view) focused_view = nullptr;
}

void offer_tab_target(gui_panel* panel, bool shift) {
    tab_target = panel;
    tab_shift = shift;
}

void withdraw_tab_target(gui_panel* panel) {
    if (tab_target == panel) tab_target = nullptr;
}

void apply_pending_tab() {
    gui_panel* panel = tab_target;
    // Cleared even when a box is focused, so an unused offer does not carry over to a later call.
    tab_target = nullptr;
    if (panel && !focused) panel->move_tab_focus(tab_shift);
}

}  // namespace velmar::gamedev::gui
