#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmar::gamedev::runtime {

// One key by its key code. pressed and released are edges since the last frame clear; the modifier
// flags are the modifier keys' state at the key's last event.
struct key_state {
    bool down = false;
    bool pressed = false;
    bool released = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool command = false;
};

// Modifier bits as read_modifiers() reports them.
namespace modifier_bit {
constexpr int shift = 1, control = 2, alt = 4, command = 8;
}

// Keys by key code (an entry appears with a key's first event and stays) and the printable ASCII typed
// since the last frame clear. Main thread only.
struct keyboard_state {
    std::unordered_map<std::uint16_t, key_state> keys;
    std::string text_input;
};

// The process-wide keyboard record written by the window loop.
extern keyboard_state keyboard;

bool is_key_down(const keyboard_state& state, std::uint16_t code);
// The key went down since the last frame clear.
bool is_key_pressed(const keyboard_state& state, std::uint16_t code);

// A key went down (auto-repeat included: pressed is set only when it was up) or up (released only when
// it was down). Both edges last until the frame clear, so a tap within one poll shows as pressed and
// released. modifiers holds modifier_bit values.
void key_down(keyboard_state& state, std::uint16_t code, int modifiers);
void key_up(keyboard_state& state, std::uint16_t code, int modifiers);

// Appends the characters 32..126 of typed text; every other byte (control characters, UTF-8 sequences
// of accented letters) is left out.
void append_typed_text(keyboard_state& state, std::string_view utf8);

// End of frame: clears pressed and released of every key and the typed text; down and modifiers stay.
void clear_keyboard_frame(keyboard_state& state);

}  // namespace velmar::gamedev::runtime
