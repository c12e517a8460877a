#include "platform/keyboard_state.h"

namespace velmar::gamedev::runtime {

keyboard_state keyboard;

namespace {

void set_modifiers(key_state& key, int modifiers) {
    key.shift = (modifiers & modifier_bit::shift) != 0;
    key.control = (modifiers & modifier_bit::control) != 0;
    key.alt = (modifiers & modifier_bit::alt) != 0;
    key.command = (modifiers & modifier_bit::command) != 0;
}

}  // namespace

bool is_key_down(const keyboard_state& state, std::uint16_t code) {
    const auto it = state.keys.find(code);
    return it != state.keys.end() && it->second.down;
}

bool is_key_pressed(const keyboard_state& state, std::uint16_t code) {
    const auto it = state.keys.find(code);
    return it != state.keys.end() && it->second.pressed;
}

void key_down(keyboard_state& state, std::uint16_t code, int modifiers) {
    key_state& key = state.keys[code];
    // An edge stays until the frame clear: a repeat or a release in the same poll must not hide it.
    key.pressed = key.pressed || !key.down;
    key.down = true;
    key.released = false;
    set_modifiers(key, modifiers);
    if (state.presses.size() < max_key_presses_per_frame)
        state.presses.push_back({code, modifiers, state.text_input.size()});
}

void key_up(keyboard_state& state, std::uint16_t code, int modifiers) {
    key_state& key = state.keys[code];
    key.released = key.released || key.down;
    key.down = false;
    set_modifiers(key, modifiers);
}

void append_typed_text(keyboard_state& state, std::string_view utf8) {
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte <= 126) state.text_input.push_back(c);
    }
}

void clear_keyboard_frame(keyboard_state& state) {
    for (auto& [code, key] : state.keys) {
        key.pressed = false;
        key.released = false;
    }
    state.text_input.clear();
    state.presses.clear();
}

}  // namespace velmar::gamedev::runtime
