#include "gui/gui_manager.h"

#include <algorithm>
#include <limits>

#include "gui/frame_follow_up.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_toggle_button.h"
#include "gui/keyboard_focus.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::gui {

namespace {
// The manager whose pass runs now (the GUI is main-thread only).
gui_manager* running_manager = nullptr;

// The last control in the list (the one drawn on top) that passes `test`, or null.
template <typename Test>
gui_control* topmost(const std::vector<std::unique_ptr<gui_control>>& controls, Test test) {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (test(**it)) return it->get();
    return nullptr;
}

// A key went down or up, or text was typed, since the last frame clear.
bool keys_move(const runtime::keyboard_state* keys) {
    if (keys == nullptr) return false;
    if (!keys->text_input.empty() || !keys->presses.empty()) return true;
    for (const auto& entry : keys->keys)
        if (entry.second.pressed || entry.second.released) return true;
    return false;
}

bool is_open_modal(const gui_control& c) { return c.visible && c.is_modal(); }

// A pass whose act is a key, not a press, release, drag or turn of the wheel.
bool pointer_acts(const core::mouse_state* pointer) {
    if (pointer == nullptr) return false;
    const bool moved = pointer->dx != 0.0f || pointer->dy != 0.0f;
    for (int b = 0; b < 3; ++b)
        if (pointer->pressed[b] || pointer->released[b] || (moved && pointer->down[b])) return true;
    return pointer->wheel_x != 0.0f || pointer->wheel_y != 0.0f;
}
}  // namespace

gui_manager* running_gui_manager() { return running_manager; }

void consume_key(std::uint16_t code) {
    if (running_manager && !running_manager->key_consumed(code)) running_manager->consumed_keys.push_back(code);
}

bool key_consumed_in_pass(std::uint16_t code) { return running_manager && running_manager->key_consumed(code); }

bool popup_takes_escape() { return running_manager && running_manager->popup_has_keys; }

bool gui_manager::key_consumed(std::uint16_t code) const {
    return std::find(consumed_keys.begin(), consumed_keys.end(), code) != consumed_keys.end();
}

gui_manager::~gui_manager() {
    for (frame_follow_up* work : follow_ups_) work->manager_ = nullptr;
    follow_ups_.clear();
    pending_front.clear();
    for (auto& control : controls) control.reset();
}

gui_panel* gui_manager::add_panel() { return add<gui_panel>(); }
gui_menu_bar* gui_manager::add_menu_bar() { return add<gui_menu_bar>(); }
gui_toggle_button* gui_manager::add_toggle_button() { return add<gui_toggle_button>(); }
gui_context_menu* gui_manager::add_context_menu() {
    // Hidden, so that a menu nobody opened never takes every input.
    gui_context_menu* menu = add<gui_context_menu>();
    menu->visible = false;
    return menu;
}

bool gui_manager::blocks_pointer_at(float px, float py) const {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const gui_control* c = it->get();
        if (c->visible && c->blocks_pointer() && c->contains(px, py)) return true;
    }
    return false;
}

void gui_manager::move_to_front(gui_control* control) {
    if (!control) return;
    if (dispatching) {
        pending_front.push_back(control);
        return;
    }
    move_now(control);
}

void gui_manager::move_now(gui_control* control) {
    auto it = std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c.get() == control; });
    if (it == controls.end() || it + 1 == controls.end()) return;
    std::rotate(it, it + 1, controls.end());
}

void gui_manager::bring_to_front(gui_control* control) {
    if (!control) return;
    if (dispatching)
        pending_front.push_back(control);
    else
        move_now(control);
    control->front_requested = true;
}

void gui_manager::update_and_draw(const frame_context& ctx) {
    if (ctx.events != nullptr && ctx.keyboard != nullptr && ctx.pointer != nullptr &&
        runtime::event_passes(*ctx.events) > 1 && runtime::describes(*ctx.events, *ctx.keyboard, *ctx.pointer))
        run_event_by_event(ctx);
    else if (ctx.keyboard != nullptr && ctx.keyboard->presses.size() > 1)
        run_key_by_key(ctx);
    else
        run_pass(ctx);
}

core::pixel_data* gui_manager::unseen_surface(const frame_context& ctx) {
    if (!core::has_pixels(ctx.surface)) return nullptr;
    if (unseen_surface_->width != ctx.surface->width || unseen_surface_->height != ctx.surface->height)
        unseen_surface_ = core::owned_pixels(ctx.surface->width, ctx.surface->height);
    return unseen_surface_.get();
}

bool gui_manager::hold_follow_up(frame_follow_up& work) {
    if (!several_passes_) return false;
    if (std::find(follow_ups_.begin(), follow_ups_.end(), &work) == follow_ups_.end()) follow_ups_.push_back(&work);
    return true;
}

void gui_manager::let_go_follow_up(frame_follow_up& work) {
    follow_ups_.erase(std::remove(follow_ups_.begin(), follow_ups_.end(), &work), follow_ups_.end());
}

void gui_manager::settle_follow_ups() {
    while (!follow_ups_.empty()) follow_ups_.front()->settle();
}

void gui_manager::settle_follow_ups_before(const frame_context& step) {
    if (follow_ups_.empty()) return;
    if (focused_input_box() != nullptr && !pointer_acts(step.pointer)) return;
    settle_follow_ups();
}

void gui_manager::note_burst_consumed() {
    for (const std::uint16_t code : consumed_keys)
        if (std::find(burst_consumed_.begin(), burst_consumed_.end(), code) == burst_consumed_.end())
            burst_consumed_.push_back(code);
}

void gui_manager::run_event_by_event(const frame_context& ctx) {
    using kind = runtime::input_event::kind;
    const runtime::input_events& record = *ctx.events;
    const std::vector<runtime::input_event>& events = record.events;
    // From the keyboard and the pointer as the frame found them, each pass takes the events up to its act (a
    // key-down with the text it typed, a press, a move with a button held, a release); the last takes the rest
    // too, in a pass of its own when the pointer moved after the last act.
    runtime::keys_before(record, *ctx.keyboard, one_key_);
    pointer_before_ = record.pointer_before;
    core::pixel_data* const unseen = unseen_surface(ctx);
    burst_consumed_.clear();
    several_passes_ = true;
    std::size_t passes_left = runtime::event_passes(record);
    std::size_t next = 0;
    bool first = true;
    while (passes_left > 0) {
        runtime::clear_keyboard_frame(one_key_);
        core::clear_mouse_frame(pointer_before_);
        int modifiers = -1;
        while (next < events.size()) {
            const runtime::input_event& e = events[next++];
            runtime::apply_input_event(record, e, one_key_, pointer_before_);
            if (!runtime::acts(e)) continue;
            if (e.type == kind::key_down) modifiers = e.modifiers;
            break;
        }
        while (next < events.size() && events[next].type == kind::text)
            runtime::apply_input_event(record, events[next++], one_key_, pointer_before_);
        const bool last = --passes_left == 0;
        if (last)
            while (next < events.size()) runtime::apply_input_event(record, events[next++], one_key_, pointer_before_);
        // A key reads the modifiers held at its press, whatever went up after it within the frame.
        if (modifiers >= 0) runtime::hold_modifiers(one_key_, modifiers);
        frame_context step = ctx;
        step.keyboard = &one_key_;
        step.pointer = &pointer_before_;
        step.events = nullptr;
        if (!last) {
            step.delta_time = 0.0f;
            step.unseen = true;
            if (ctx.surface != nullptr) step.surface = unseen;
        }
        if (!first) settle_follow_ups_before(step);
        first = false;
        run_pass(step);
        note_burst_consumed();
    }
    several_passes_ = false;
    settle_follow_ups();
    // Rules after the pass see what any event of the frame was taken for.
    consumed_keys = burst_consumed_;
}

void gui_manager::run_key_by_key(const frame_context& ctx) {
    const runtime::keyboard_state& frame_keys = *ctx.keyboard;
    const std::size_t count = frame_keys.presses.size();
    // A press or release of this frame happens with its last key: keys typed in the frame of a click came
    // before it. Before that the buttons are as the frame found them.
    if (ctx.pointer != nullptr) {
        pointer_before_ = *ctx.pointer;
        for (int b = 0; b < 3; ++b) {
            pointer_before_.down[b] = !ctx.pointer->pressed[b] && (ctx.pointer->released[b] || ctx.pointer->down[b]);
            pointer_before_.pressed[b] = pointer_before_.released[b] = pointer_before_.double_clicked[b] = false;
        }
        pointer_before_.dx = pointer_before_.dy = 0.0f;
        pointer_before_.wheel_x = pointer_before_.wheel_y = 0.0f;
    }
    core::pixel_data* const unseen = unseen_surface(ctx);
    burst_consumed_.clear();
    several_passes_ = true;
    for (std::size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        runtime::key_press_alone(frame_keys, i, one_key_);
        frame_context step = ctx;
        step.keyboard = &one_key_;
        step.events = nullptr;
        if (!last) {
            step.delta_time = 0.0f;
            step.unseen = true;
            if (ctx.pointer != nullptr) step.pointer = &pointer_before_;
            if (ctx.surface != nullptr) step.surface = unseen;
        }
        if (i > 0) settle_follow_ups_before(step);
        run_pass(step);
        note_burst_consumed();
    }
    several_passes_ = false;
    settle_follow_ups();
    // Rules after the pass see what any key of the burst was taken for.
    consumed_keys = burst_consumed_;
}

void gui_manager::run_pass(const frame_context& ctx) {
    dispatching = true;
    consumed_keys.clear();
    gui_manager* const outer = running_manager;
    running_manager = this;
    // Of several open popups the topmost one owns the pointer: a message raised over an open dialog, not
    // the dialog under it.
    overlay_owner = topmost(controls, [](const gui_control& c) { return c.has_overlay(); });
    // A popup open as the pass starts takes this frame's pointer whole: the click that closes it, on an
    // item or outside, reaches no control under it, even once it has closed during the pass.
    gui_control* const popup_at_start = overlay_owner;
    // The topmost open modal window takes the keys alone. One that opens during the pass gets them from the
    // next, so the key that opened it does not also answer it; one that a key opened waits until the
    // keyboard has rested for two frames (one may fall between two fast keys), so keys typed on in that
    // burst (the rest of a fast entry) do not answer it either. Those keys are taken: no rule after the pass
    // acts on them. The editor draws its settling frames before it waits for input, so an answer typed once
    // the window shows always finds the rest.
    gui_control* const keys_owner = topmost(controls, is_open_modal);
    const bool keys_moved = keys_move(ctx.keyboard);
    if (opened_by_typing_ != keys_owner)
        opened_by_typing_ = nullptr;
    else if (keys_moved)
        resting_passes_ = 0;
    else if (!ctx.unseen && ++resting_passes_ >= 2)  // frames, not the pointer's passes within one
        opened_by_typing_ = nullptr;
    const bool typing_goes_on = opened_by_typing_ != nullptr;
    popup_has_keys = popup_at_start && !typing_goes_on && (!keys_owner || keys_owner == popup_at_start);
    if (typing_goes_on)
        for (const runtime::key_press& press : ctx.keyboard->presses) consume_key(press.code);

    gui_control* hot = nullptr;
    if (!overlay_owner) {
        for (auto it = controls.rbegin(); it != controls.rend() && !hot; ++it)
            if ((*it)->visible && (*it)->captures_input()) hot = it->get();
        if (!hot && ctx.pointer) {
            int best = std::numeric_limits<int>::min();
            for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
                gui_control* c = it->get();
                if (!c->visible || !c->contains(ctx.pointer->x, ctx.pointer->y)) continue;
                const int layer = c->layer();
                if (!hot || layer > best) {
                    hot = c;
                    best = layer;
                }
            }
        }
    }

    // A press elsewhere commits the focused box before any control acts on the press; what its commit opens
    // takes the pointer from the next pass, so this press does not also answer it.
    if (ctx.pointer && ctx.pointer->pressed[0]) leave_focus_for_press(ctx.pointer->x, ctx.pointer->y, ctx.keyboard);

    // Controls appended by callbacks during the pass wait for the next one; the list is not reordered
    // while the pass runs (moves are deferred), so indices stay valid.
    const std::size_t count = controls.size();
    gui_control* last_front = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        gui_control* control = controls[i].get();
        frame_context local = ctx;
        local.origin_x = 0.0f;
        local.origin_y = 0.0f;
        if (popup_at_start)
            local.pointer = control == popup_at_start ? ctx.pointer : nullptr;
        else if (overlay_owner)
            local.pointer = control == overlay_owner ? ctx.pointer : nullptr;
        else if (hot)
            local.pointer = control == hot ? ctx.pointer : nullptr;
        if (typing_goes_on || (keys_owner ? control != keys_owner : control->is_modal())) local.keyboard = nullptr;
        if (control->fill_width && core::has_pixels(ctx.surface)) {
            const float sw = static_cast<float>(ctx.surface->width);
            control->w = std::max(0.0f, sw - std::max(0.0f, std::min(control->x, sw)));
        }
        control->update_and_draw(local);
        if (control->front_requested) {
            control->front_requested = false;
            last_front = control;
        }
        if (control == overlay_owner && !control->has_overlay())
            overlay_owner = nullptr;
        else if (!overlay_owner && control->has_overlay())
            overlay_owner = control;
    }

    if (overlay_owner && overlay_owner->has_overlay()) overlay_owner->draw_overlay(ctx);
    if (last_front) pending_front.push_back(last_front);
    apply_pending_tab();
    if (keys_moved) {
        gui_control* const now_owner = topmost(controls, is_open_modal);
        if (now_owner != nullptr && now_owner != keys_owner) {
            opened_by_typing_ = now_owner;
            resting_passes_ = 0;
        }
    }
    popup_has_keys = false;
    running_manager = outer;
    dispatching = false;

    if (!pending_front.empty()) {
        std::vector<gui_control*> moves;
        moves.swap(pending_front);
        for (gui_control* c : moves) move_now(c);
    }
}

}  // namespace velmar::gamedev::gui
