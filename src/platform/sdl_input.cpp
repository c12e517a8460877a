/*
 * Translates SDL events into the application's own key codes, modifier bits, framebuffer positions
 * and times. For keys, text, motion, buttons and the wheel, translate_input_event builds an
 * input_event, adds it to the frame's record and only then applies it to the keyboard or mouse
 * state. Event times come from event_time, which can prefer an X server time such as
 * x11_input_time produces. No state is kept here between calls: what a translation needs comes
 * with the event and the input_targets.
 */
#include "platform/sdl_input.h"

#include <SDL.h>

#include <algorithm>

#include "platform/key_codes.h"
#include "platform/pointer_scaling.h"

// Last: the X headers it brings define short names (None, KeyPress) that nothing above may meet.
#include <SDL_syswm.h>

namespace velmar::gamedev::runtime {

// The ranges rely on SDL numbering these symbols consecutively. F1 to F12 and F13 to F24 are two
// separate runs, and keypad 0 follows keypad 9 in SDL's order, so it is handled in the switch.
// Letters come out as capitals whatever Shift does: SDLK_c gives 'C'.
std::uint32_t virtual_key_from_sdl(std::int32_t sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<std::uint32_t>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<std::uint32_t>('0' + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return virtual_key::f1 + static_cast<std::uint32_t>(sym - SDLK_F1);
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return virtual_key::f13 + static_cast<std::uint32_t>(sym - SDLK_F13);
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return virtual_key::numpad0 + 1 + static_cast<std::uint32_t>(sym - SDLK_KP_1);
    switch (sym) {
        case SDLK_BACKSPACE: return virtual_key::back;
        case SDLK_TAB: return virtual_key::tab;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return virtual_key::return_key;
        case SDLK_ESCAPE: return virtual_key::escape;
        case SDLK_SPACE: return virtual_key::space;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return virtual_key::shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return virtual_key::control;
        case SDLK_LALT:
        case SDLK_RALT: return virtual_key::menu;
        case SDLK_LGUI: return virtual_key::lwin;
        case SDLK_RGUI: return virtual_key::rwin;
        case SDLK_APPLICATION: return virtual_key::apps;
        case SDLK_PAUSE: return virtual_key::pause;
        case SDLK_CAPSLOCK: return virtual_key::capital;
        case SDLK_PAGEUP: return virtual_key::prior;
        case SDLK_PAGEDOWN: return virtual_key::next;
        case SDLK_END: return virtual_key::end;
        case SDLK_HOME: return virtual_key::home;
        case SDLK_LEFT: return virtual_key::left;
        case SDLK_UP: return virtual_key::up;
        case SDLK_RIGHT: return virtual_key::right;
        case SDLK_DOWN: return virtual_key::down;
        case SDLK_PRINTSCREEN: return virtual_key::snapshot;
        case SDLK_INSERT: return virtual_key::insert;
        case SDLK_DELETE: return virtual_key::delete_key;
        case SDLK_KP_0: return virtual_key::numpad0;
        case SDLK_KP_MULTIPLY: return virtual_key::multiply;
        case SDLK_KP_PLUS: return virtual_key::add;
        case SDLK_KP_MINUS: return virtual_key::subtract;
        case SDLK_KP_PERIOD:
        case SDLK_KP_DECIMAL: return virtual_key::decimal;
        case SDLK_KP_DIVIDE: return virtual_key::divide;
        case SDLK_NUMLOCKCLEAR: return virtual_key::numlock;
        case SDLK_SCROLLLOCK: return virtual_key::scroll;
        case SDLK_SEMICOLON: return virtual_key::oem_1;
        case SDLK_EQUALS:
        case SDLK_PLUS: return virtual_key::oem_plus;
        case SDLK_COMMA: return virtual_key::oem_comma;
        case SDLK_MINUS: return virtual_key::oem_minus;
        case SDLK_PERIOD: return virtual_key::oem_period;
        case SDLK_SLASH: return virtual_key::oem_2;
        case SDLK_BACKQUOTE: return virtual_key::oem_3;
        case SDLK_LEFTBRACKET: return virtual_key::oem_4;
        case SDLK_BACKSLASH: return virtual_key::oem_5;
        case SDLK_RIGHTBRACKET: return virtual_key::oem_6;
        case SDLK_QUOTE: return virtual_key::oem_7;
        // translate_input_event drops a key that gets 0 before it is recorded or applied.
        default: return 0;
    }
}

// Each KMOD mask tested covers the left and the right key. Lock states are ignored: left Control
// with Num Lock on gives just the control bit.
int modifiers_from_sdl(std::uint16_t mod) {
    int bits = 0;
    if (mod & KMOD_SHIFT) bits |= modifier_bit::shift;
    if (mod & KMOD_CTRL) bits |= modifier_bit::control;
    if (mod & KMOD_ALT) bits |= modifier_bit::alt;
    if (mod & KMOD_GUI) bits |= modifier_bit::command;
    return bits;
}

// This is the state at the moment of the call; key events use the modifiers stored in the event
// instead, which still fit when the event is handled late.
int read_modifiers() { return modifiers_from_sdl(static_cast<std::uint16_t>(SDL_GetModState())); }

namespace {

// SDL buttons 1 left, 2 middle, 3 right; the records use 0 left, 1 right, 2 middle.
int record_button(std::uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        // Extra buttons, such as the side buttons of a mouse, are ignored by the caller.
        default: return -1;
    }
}

framebuffer_point scaled(const input_targets& t, int x, int y) {
    return client_to_framebuffer(x, y, t.client_width, t.client_height, t.framebuffer_width, t.framebuffer_height);
}

// The event into the frame's record, before it is applied to the pointer record.
void record(const input_targets& t, const input_event& event, std::string_view text = {}) {
    // The mouse record is needed for every kind of event, because record_input_event takes it
    // along. With keyboard targets only, keys are still applied but not recorded.
    if (t.events == nullptr || t.mouse == nullptr) return;
    record_input_event(*t.events, *t.mouse, event, text);
}

// Fills in only the kind and the time; the caller sets the fields that belong to that kind.
input_event stamped(const input_targets& t, input_event::kind type, std::uint32_t stamp) {
    input_event event;
    event.type = type;
    event.time = event_time(t, stamp);
    return event;
}

}  // namespace

double event_time(const input_targets& t, std::uint32_t stamp) {
    double time = t.now;
    // Unsigned: a stamp just before SDL's clock wrapped is still a little while ago.
    const std::uint32_t ago_ms = t.ticks - stamp;
    // With now 100.0, ticks 5000 and stamp 4980, the event happened at 99.98. Across a wrap, ticks
    // 10 and stamp 4294967286 still differ by 20 ms. A stamp later than ticks turns into a huge
    // difference, fails the limit and leaves the time at now.
    if (t.ticks != 0 && ago_ms <= 60000u) time = t.now - static_cast<double>(ago_ms) / 1000.0;
    // The server stamps an event before SDL reads it, so its time is taken only when it is not
    // later than the one found so far. One more than 60 seconds old is ignored.
    if (t.server_time > 0.0 && t.server_time <= time && t.server_time >= t.now - 60.0) time = t.server_time;
    return time;
}

double x11_input_time(const SDL_Event& e, double now) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL delivers these events only after SDL_SYSWMEVENT has been enabled. The subsystem is
    // checked before msg.x11 is read, because msg is a union.
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11) return 0.0;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    ::Time stamp = 0;
    switch (x.type) {
        case KeyPress:
        case KeyRelease: stamp = x.xkey.time; break;
        case ButtonPress:
        case ButtonRelease: stamp = x.xbutton.time; break;
        case MotionNotify: stamp = x.xmotion.time; break;
        default: return 0.0;
    }
    // Milliseconds on a 32-bit clock that wraps: the difference, signed, says how long ago.
    const auto now_ms = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now * 1000.0));
    // The clock value goes through 64 bits before being cut to 32, since converting a double too
    // large for the target type directly is undefined. The signed difference survives a wrap:
    // now_ms 5 and stamp 4294967290 give 11 ms.
    const auto ago_ms = static_cast<std::int32_t>(now_ms - static_cast<std::uint32_t>(stamp));
    // A coarse server clock may read a few milliseconds behind or ahead of this one.
    if (ago_ms < -50 || ago_ms > 60000) return 0.0;
    // A stamp up to 50 ms ahead counts as happening now, so the result is never later than now.
    return now - static_cast<double>(std::max(ago_ms, 0)) / 1000.0;
#else
    (void)e;
    (void)now;
    // Zero means no server time, and event_time then relies on SDL's stamp.
    return 0.0;
#endif
}

input_result translate_input_event(const SDL_Event& e, const input_targets& t) {
    switch (e.type) {
        case SDL_QUIT: return input_result::close_requested;
        case SDL_WINDOWEVENT:
            return e.window.event == SDL_WINDOWEVENT_CLOSE ? input_result::window_close_requested : input_result::none;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const std::uint32_t vk = virtual_key_from_sdl(e.key.keysym.sym);
            // Without a virtual key or a keyboard record the event leaves no trace, not even in
            // the frame's events.
            if (vk == 0 || t.keyboard == nullptr) return input_result::none;
            const std::uint16_t code = translate_virtual_key(vk);
            const int modifiers = modifiers_from_sdl(e.key.keysym.mod);
            input_event event =
                stamped(t, e.type == SDL_KEYDOWN ? input_event::kind::key_down : input_event::kind::key_up, e.key.timestamp);
            event.code = code;
            event.modifiers = modifiers;
            event.repeat = e.type == SDL_KEYDOWN && e.key.repeat != 0;
            // Recorded before the state changes, so record_input_event sees the mouse record as it
            // was before this event; the other cases keep the same order.
            record(t, event);
            if (e.type == SDL_KEYDOWN)
                key_down(*t.keyboard, code, modifiers, event.repeat, event.time);
            else
                key_up(*t.keyboard, code, modifiers, event.time);
            return input_result::none;
        }
        case SDL_TEXTINPUT:
            if (t.keyboard == nullptr) return input_result::none;
            // Typed text arrives as its own event beside the key events, so one key press can
            // produce both a key_down and a text entry.
            record(t, stamped(t, input_event::kind::text, e.text.timestamp), e.text.text);
            append_typed_text(*t.keyboard, e.text.text);
            return input_result::none;
        case SDL_MOUSEMOTION: {
            if (t.mouse == nullptr) return input_result::none;
            // The position is already truncated to whole framebuffer pixels here, so the floats
            // stored below hold no fractions.
            const framebuffer_point p = scaled(t, e.motion.x, e.motion.y);
            input_event event = stamped(t, input_event::kind::pointer_move, e.motion.timestamp);
            event.x = static_cast<float>(p.x);
            event.y = static_cast<float>(p.y);
            record(t, event);
            core::mouse_move_to(*t.mouse, event.x, event.y);
            return input_result::none;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int button = record_button(e.button.button);
            if (button < 0 || t.mouse == nullptr) return input_result::none;
            const framebuffer_point p = scaled(t, e.button.x, e.button.y);
            const auto b = static_cast<std::uint8_t>(button);
            input_event event = stamped(
                t, e.type == SDL_MOUSEBUTTONDOWN ? input_event::kind::button_down : input_event::kind::button_up,
                e.button.timestamp);
            event.button = b;
            event.x = static_cast<float>(p.x);
            event.y = static_cast<float>(p.y);
            record(t, event);
            // Buttons are the only input reported back to the caller through the result. The
            // event's own time is passed on, so that double clicks are judged by when the presses
            // happened and not by when the frame handled them.
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                core::mouse_button_down_at(*t.mouse, b, static_cast<float>(p.x), static_cast<float>(p.y), event.time);
                return input_result::button_down;
            }
            core::mouse_button_up_at(*t.mouse, b, static_cast<float>(p.x), static_cast<float>(p.y), event.time);
            return input_result::button_up;
        }
        case SDL_MOUSEWHEEL: {
            if (t.mouse == nullptr) return input_result::none;
            // preciseY carries high-resolution wheels as fractions of a notch.
            float notches = e.wheel.preciseY;
            // SDL marks a reversed scrolling direction this way; negating the value brings it back
            // to the normal sign.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            input_event event = stamped(t, input_event::kind::wheel, e.wheel.timestamp);
            event.y = notches;
            record(t, event);
            t.mouse->wheel_x = 0.0f;
            // Assigned, not added: two events of 0.5 in one frame leave 0.5 here, while the
            // frame's record receives both.
            t.mouse->wheel_y = notches;
            return input_result::none;
        }
        default: return input_result::none;
    }
}

}  // namespace velmar::gamedev::runtime
