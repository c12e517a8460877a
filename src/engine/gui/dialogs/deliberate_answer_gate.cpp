#include "engine/gui/dialogs/deliberate_answer_gate.h"

#include "core/mouse_state.h"
#include "gui/gui_manager.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine::gui {

void deliberate_answer_gate::shut(double now) {
    shut_ = true;
    last_act_ = now;
}

bool deliberate_answer_gate::lets_through(const ::velmar::gamedev::gui::frame_context& ctx) {
    if (!shut_) return true;
    const core::mouse_state* pointer = ctx.pointer;
    const runtime::keyboard_state* keys = ctx.keyboard;
    bool pressed = keys != nullptr && (!keys->presses.empty() || !keys->text_input.empty());
    bool held = false;
    for (int b = 0; pointer != nullptr && b < 3; ++b) {
        pressed = pressed || pointer->pressed[b];
        held = held || (pointer->down[b] && !pointer->pressed[b]);
    }
    const double interval = pointer != nullptr ? pointer->double_click_interval : core::mouse_state{}.double_click_interval;
    const bool paused = ctx.now - last_act_ >= static_cast<double>(interval);
    if (!held && paused) {
        shut_ = false;
        return true;
    }
    if (held || pressed) {
        last_act_ = ctx.now;
        if (keys != nullptr)
            for (const runtime::key_press& press : keys->presses) ::velmar::gamedev::gui::consume_key(press.code);
    }
    return false;
}

}  // namespace velmar::gamedev::engine::gui
