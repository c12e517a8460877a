#include "engine/gui/dialogs/deliberate_answer_gate.h"

#include <algorithm>

#include "core/mouse_state.h"
#include "gui/gui_manager.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::engine::gui {

void deliberate_answer_gate::shut(double now) {
    shut_ = true;
    unseen_ = true;
    shown_ = now;
    last_act_ = now;
}

bool deliberate_answer_gate::lets_through(const ::velmar::gamedev::gui::frame_context& ctx) {
    if (!shut_) return true;
    const core::mouse_state* pointer = ctx.pointer;
    const runtime::keyboard_state* keys = ctx.keyboard;
    const auto hold_back = [&] {
        if (keys != nullptr)
            for (const runtime::key_press& press : keys->presses) ::velmar::gamedev::gui::consume_key(press.code);
        return false;
    };
    // Seen once a frame after the one that raised it has begun: the picture that showed it was presented then.
    if (unseen_) {
        if (ctx.last_shown > 0.0 && ctx.last_shown < shown_) return hold_back();
        if (ctx.last_shown > shown_) shown_ = ctx.last_shown;
        last_act_ = std::max(last_act_, shown_);
        unseen_ = false;
    }
    // A key or button down that did not go down in this pass went down before it: held, it answers nothing,
    // and it acts until its own last event (a repeat's time; the frame's clock where a record has none).
    bool held = false;
    double held_until = 0.0;
    const auto hold = [&](double time) {
        held = true;
        held_until = std::max(held_until, time > 0.0 ? time : ctx.now);
    };
    for (int b = 0; pointer != nullptr && b < 3; ++b)
        if (pointer->down[b] && !pointer->pressed[b]) hold(pointer->last_click_time[b]);
    if (keys != nullptr)
        for (const auto& [code, key] : keys->keys)
            if (key.down && !key.pressed && !runtime::is_modifier_key(code)) hold(key.down_time);
    // A key or button let go by the act's own time ended an act then: the pause is counted from there. A release
    // later than the act (the rest of the frame's events) does not count for it.
    const auto let_go_by = [&](double time) {
        double latest = 0.0;
        if (keys != nullptr)
            for (const auto& [code, key] : keys->keys)
                if (!key.down && key.up_time <= time && !runtime::is_modifier_key(code))
                    latest = std::max(latest, key.up_time);
        for (int b = 0; pointer != nullptr && b < 3; ++b)
            if (!pointer->down[b] && pointer->last_release_time[b] <= time)
                latest = std::max(latest, pointer->last_release_time[b]);
        return latest;
    };
    const double interval =
        static_cast<double>(pointer != nullptr ? pointer->double_click_interval : core::mouse_state{}.double_click_interval);
    // Each act at its own time (the frame's clock where a record has none); the first after a pause opens.
    const auto act = [&](double time, bool repeat) {
        if (time <= 0.0) time = ctx.now;
        last_act_ = std::max(last_act_, let_go_by(time));
        if (!held && !repeat && time - last_act_ >= interval) return true;
        last_act_ = std::max(last_act_, time);
        return false;
    };
    bool opens = false;
    if (keys != nullptr) {
        for (const runtime::key_press& press : keys->presses)
            if (!opens) opens = act(press.time, press.repeat);
        if (!opens && keys->presses.empty() && !keys->text_input.empty()) opens = act(ctx.now, false);
    }
    for (int b = 0; pointer != nullptr && b < 3 && !opens; ++b)
        if (pointer->pressed[b]) opens = act(pointer->last_click_time[b], false);
    if (opens) {
        shut_ = false;
        return true;
    }
    last_act_ = std::max(last_act_, held_until);
    return hold_back();
}

}  // namespace velmar::gamedev::engine::gui
