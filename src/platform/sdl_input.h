#pragma once

#include <cstdint>

#include "core/mouse_state.h"
#include "platform/input_events.h"
#include "platform/keyboard_state.h"

union SDL_Event;

namespace velmar::gamedev::runtime {

// The Windows virtual key of an SDL key symbol, so the key table stays the one the application knows;
// 0 for keys that have none (they produce no key event). Left and right Shift, Control and Alt give the
// shared VK_SHIFT, VK_CONTROL and VK_MENU, as the window messages do.
std::uint32_t virtual_key_from_sdl(std::int32_t sdl_keycode);

// modifier_bit values of an SDL modifier mask.
int modifiers_from_sdl(std::uint16_t sdl_mod);
// modifier_bit values of the keyboard's current modifier state.
int read_modifiers();

// Where an input event goes and how window coordinates become framebuffer pixels.
struct input_targets {
    keyboard_state* keyboard = nullptr;
    core::mouse_state* mouse = nullptr;
    int client_width = 1;  // window coordinates, not drawable pixels
    int client_height = 1;
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    double now = 0.0;  // steady-clock seconds, for double clicks
    // SDL's millisecond clock read with now: an event is timed by its own stamp on that clock, put on now's
    // clock. 0 times every event at now.
    std::uint32_t ticks = 0;
    // When the X server says the input event now translated happened, on now's clock (0: no such word). SDL
    // stamps an event when it reads it, which after a slow frame is long after the key or button went down.
    double server_time = 0.0;
    // Where the frame's events are recorded in order, or null.
    input_events* events = nullptr;
};

// The time of an event stamped `stamp` on SDL's millisecond clock: now less how long ago the stamp was (never
// after now, nor more than a minute before it); the server's time instead where it has one that is no later.
double event_time(const input_targets& targets, std::uint32_t stamp);

// The time of the X input event (a key, a button, a pointer move) that a window-manager event carries, on the
// clock of `now` (steady-clock seconds, whose milliseconds an X server on this machine stamps its events with),
// or 0: no such event, or a server whose clock is not this machine's (its stamp more than a minute from now).
double x11_input_time(const SDL_Event& event, double now);

// close_requested: a quit (SIGINT, the application's own quit event); window_close_requested: the window
// manager asks the window to close, which the application may decline.
enum class input_result { none, button_down, button_up, close_requested, window_close_requested };

// Applies one SDL event to the keyboard and pointer records, and records it in the frame's events with its
// time (a key-down's auto-repeat marked). Keys, typed text, motion, the left, right and middle buttons and
// the vertical wheel (fractional notches, a value per event, not a sum) are handled; a quit (SIGINT, a quit
// event) or window close request is reported, not applied.
input_result translate_input_event(const SDL_Event& event, const input_targets& targets);

}  // namespace velmar::gamedev::runtime
