#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "gui/gui_control.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::gui {

class frame_follow_up;
class gui_panel;
class gui_menu_bar;
class gui_toggle_button;
class gui_context_menu;

// Owns the top-level controls and runs them once per frame: picks the control that gets the pointer,
// runs every control in list order (first drawn first), draws the one open popup last and raises
// controls after the pass. The topmost popup open when a pass starts gets the pointer alone for that
// whole pass; the topmost open modal window gets the keys alone. A modal window that a key opened (a
// refusal raised by Return or Tab in a box) gets no keys until the keyboard has rested for two frames:
// keys typed on without a break were meant for the typing, not as its answer. A frame of several acts (a fast
// typist on a slow frame, a click among keys, a drag pressed, moved and released) runs one pass for each, in
// the order the events came (the frame's input events: key-downs with their text, pointer presses, moves with
// a button held and releases at their positions), so each acts on whatever holds the pointer and the keyboard
// after the one before it: a Tab has moved the focus, a click has focused another box, a refusal has opened,
// a dragged handle has followed the move, before the next is read. The same events one a frame
// or all in one frame leave the same state. Only the last pass draws where the frame is shown; the passes
// before it are marked unseen. What such passes ask to follow their acts at the cost of a whole project or
// picture (a frame_follow_up) runs once, after them, or before a later pass that may read it. Main thread only;
// not copied.
class gui_manager {
public:
    gui_manager() = default;
    ~gui_manager();
    gui_manager(const gui_manager&) = delete;
    gui_manager& operator=(const gui_manager&) = delete;

    gui_panel* add_panel();
    gui_menu_bar* add_menu_bar();
    gui_toggle_button* add_toggle_button();
    // Hidden: shown by opening it with items.
    gui_context_menu* add_context_menu();
    // Appends a control of any class; the manager owns it. Added during a pass, it runs from the next one.
    template <typename Control, typename... Args>
    Control* add(Args&&... args) {
        auto control = std::make_unique<Control>(std::forward<Args>(args)...);
        Control* raw = control.get();
        controls.push_back(std::move(control));
        return raw;
    }

    void update_and_draw(const frame_context& ctx);

    // The first visible control from the top that blocks the pointer and contains (x, y).
    bool blocks_pointer_at(float x, float y) const;
    // Moves the control to the end of the list (the top); during a pass the move waits until it ends.
    void move_to_front(gui_control* control);
    // Raises the control now, or after the pass while one runs; sets its front_requested.
    void bring_to_front(gui_control* control);

    // Whether a control acted on this key during the last pass (a dialog's Escape).
    bool key_consumed(std::uint16_t code) const;

    // Keeps a follow-up that a pass of a frame of several acts marked, to run after the frame's passes; false
    // (nothing kept) in a frame of one pass.
    bool hold_follow_up(frame_follow_up& work);
    // Forgets a kept follow-up (it runs now, or goes).
    void let_go_follow_up(frame_follow_up& work);

    // Drawing order: first entry at the bottom.
    std::vector<std::unique_ptr<gui_control>> controls;
    std::vector<gui_control*> pending_front;
    gui_control* overlay_owner = nullptr;
    // True while update_and_draw runs.
    bool dispatching = false;
    // Keys that controls acted on during the current or last pass, so key rules that run after the GUI
    // leave them alone; cleared when a pass starts.
    std::vector<std::uint16_t> consumed_keys;
    // Whether a menu or list open as the current pass began gets the pass's keys (no modal window above it
    // takes them).
    bool popup_has_keys = false;

private:
    void move_now(gui_control* control);
    void run_pass(const frame_context& ctx);
    // One pass per act of the frame's input events, from the keyboard and pointer as the frame found them.
    void run_event_by_event(const frame_context& ctx);
    // One pass per key-down of the frame, for a frame without a record of its events; the pointer's edges and
    // the picture go with the last one.
    void run_key_by_key(const frame_context& ctx);
    // The surface the passes before a frame's last draw into, the frame's size.
    core::pixel_data* unseen_surface(const frame_context& ctx);
    void note_burst_consumed();
    // Runs every kept follow-up, each once.
    void settle_follow_ups();
    // Before a later pass of a frame of several acts: the kept follow-ups run unless the pass's act is a key
    // typed into the box that holds the keyboard, which reads only that box and what its owner writes.
    void settle_follow_ups_before(const frame_context& step);

    // The modal window a key opened while the typing goes on, and the passes since its last key; null and 0
    // otherwise.
    gui_control* opened_by_typing_ = nullptr;
    int resting_passes_ = 0;
    // Kept between bursts: the record one key (one act) sees, the pointer it sees, and a surface the passes
    // before the last draw into.
    runtime::keyboard_state one_key_;
    core::mouse_state pointer_before_;
    core::owned_pixels unseen_surface_;
    std::vector<std::uint16_t> burst_consumed_;
    // While the passes of a frame of several acts run; the follow-ups they marked.
    bool several_passes_ = false;
    std::vector<frame_follow_up*> follow_ups_;
};

// The manager whose pass runs now, or null.
gui_manager* running_gui_manager();

// Records that the calling control acted on `code` in the pass of the manager now running; nothing
// outside a pass.
void consume_key(std::uint16_t code);
// Whether a control already acted on `code` in the pass now running.
bool key_consumed_in_pass(std::uint16_t code);
// Whether a menu or list was open as the pass now running began: the innermost open thing, it takes the
// frame's Escape, and a box being typed in leaves that Escape to it.
bool popup_takes_escape();

}  // namespace velmar::gamedev::gui
