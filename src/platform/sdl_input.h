#pragma once

#include <cstdint>

#include "core/mouse_state.h"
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
};

// close_requested: a quit (SIGINT, the application's own quit event); window_close_requested: the window
// manager asks the window to close, which the application may decline.
enum class input_result { none, button_down, button_up, close_requested, window_close_requested };

// Applies one SDL event to the keyboard and pointer records. Keys, typed text, motion, the left, right
// and middle buttons and the vertical wheel (fractional notches, a value per event, not a sum) are
// handled; a quit (SIGINT, a quit event) or window close request is reported, not applied.
input_result translate_input_event(const SDL_Event& event, const input_targets& targets);

}  // namespace velmar::gamedev::runtime
