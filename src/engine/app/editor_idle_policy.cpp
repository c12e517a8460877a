/*
 * Decides from successive frames whether the editor loop may wait for events. frame_input()
 * condenses the keyboard and pointer records into flags, note() counts consecutive quiet frames,
 * and wait_seconds() and rests() read that count. Calling rests() before or after note() for the
 * same frame can therefore change its answer.
 */
#include "engine/app/editor_idle_policy.h"

#include "core/mouse_state.h"
#include "platform/key_codes.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine {

namespace {

bool is_modifier_key(std::uint16_t code) {
    namespace k = runtime::key_code;
    switch (code) {
        case k::shift:
        case k::right_shift:
        case k::control:
        case k::right_control:
        case k::option:
        case k::right_option:
        case k::command:
        case k::right_command: return true;
        default: return false;
    }
}

}  // namespace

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
        // A held modifier changes nothing by itself: its press and release are input, the hold is not.
        a.button_held = a.button_held || (key.down && !is_modifier_key(code));
    }
    // busy is still false here; the caller has to set it from its own state.
    return a;
}

void editor_idle_policy::note(const editor_frame_activity& frame) {
    if (frame.input || frame.button_held || frame.busy) {
        quiet_frames_ = 0;
        return;
    }
    // The count stops at settle_frames, so long idling cannot overflow it. Quiet frames 1 and 2
    // leave idle_frames_ alone; the third is the first one counted.
    if (quiet_frames_ < settle_frames) ++quiet_frames_;
    if (quiet_frames_ >= settle_frames) ++idle_frames_;
}

bool editor_idle_policy::rests(const editor_frame_activity& frame) const {
    return wait_seconds() > 0.0 && !frame.input && !frame.button_held && !frame.busy;
}

double editor_idle_policy::wait_seconds() const { return quiet_frames_ >= settle_frames ? longest_wait_seconds : 0.0; }

}  // namespace velmar::gamedev::engine
