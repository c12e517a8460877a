#include "engine/app/editor_idle_policy.h"

#include "core/mouse_state.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine {

editor_frame_activity frame_input(const runtime::keyboard_state& keyboard, const core::mouse_state& pointer) {
    editor_frame_activity a;
    a.input = !keyboard.text_input.empty() || pointer.wheel_x != 0.0f || pointer.wheel_y != 0.0f ||
              pointer.dx != 0.0f || pointer.dy != 0.0f;
    for (int i = 0; i < 3; ++i) {
        a.input = a.input || pointer.pressed[i] || pointer.released[i];
        a.button_held = a.button_held || pointer.down[i];
    }
    for (const auto& [code, key] : keyboard.keys) {
        a.input = a.input || key.pressed || key.released;
        a.button_held = a.button_held || key.down;
    }
    return a;
}

void editor_idle_policy::note(const editor_frame_activity& frame) {
    if (frame.input || frame.button_held || frame.busy) {
        quiet_frames_ = 0;
        return;
    }
    if (quiet_frames_ < settle_frames) ++quiet_frames_;
    if (quiet_frames_ >= settle_frames) ++idle_frames_;
}

bool editor_idle_policy::rests(const editor_frame_activity& frame) const {
    return wait_seconds() > 0.0 && !frame.input && !frame.button_held && !frame.busy;
}

double editor_idle_policy::wait_seconds() const { return quiet_frames_ >= settle_frames ? longest_wait_seconds : 0.0; }

}  // namespace velmar::gamedev::engine
