/*
 * Tracks which keys are down, which went down or up during the frame, the text typed and the list
 * of presses in order. The event functions build this up, and clear_keyboard_frame removes what
 * belongs to one frame while held keys stay down. key_press_alone divides a finished frame into
 * states with a single press each, using hold_modifiers to restore the modifier keys of that
 * moment.
 */
#include "platform/keyboard_state.h"

#include <algorithm>

#include "platform/key_codes.h"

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
    // Uses find rather than operator[], so asking about a key adds no entry; a key never seen
    // reads as up.
    const auto it = state.keys.find(code);
    return it != state.keys.end() && it->second.down;
}

bool is_key_pressed(const keyboard_state& state, std::uint16_t code) {
    const auto it = state.keys.find(code);
    return it != state.keys.end() && it->second.pressed;
}

void key_down(keyboard_state& state, std::uint16_t code, int modifiers, bool repeat, double time) {
    key_state& key = state.keys[code];
    // An edge stays until the frame clear: a repeat or a release in the same poll must not hide it. Every
    // key-down but an auto-repeat is a press (one of a key still down lost its release), and no auto-repeat is,
    // even of a key whose press was never recorded (held as the window opened).
    key.pressed = key.pressed || !repeat;
    key.down = true;
    // A press after a release in the same frame drops the release edge, whereas a release after a
    // press leaves both edges set.
    key.released = false;
    key.down_time = time;
    set_modifiers(key, modifiers);
    // Past the cap a press is no longer listed, though its key's state above is still updated. The
    // text length stored with each press marks which characters were typed before it.
    if (state.presses.size() < max_key_presses_per_frame)
        state.presses.push_back({code, modifiers, state.text_input.size(), repeat, time});
}

void key_up(keyboard_state& state, std::uint16_t code, int modifiers, double time) {
    key_state& key = state.keys[code];
    // Must read down before the next line clears it: a release of a key that was not down makes no
    // edge.
    key.released = key.released || key.down;
    key.down = false;
    key.up_time = time;
    // A key pressed in this frame keeps the modifiers of its press, so Shift+A still reads as
    // shifted when Shift was let go before A.
    if (!key.pressed) set_modifiers(key, modifiers);
}

void append_typed_text(keyboard_state& state, std::string_view utf8) {
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Has to keep the same characters as record_input_event, because describes compares the
        // lengths of the two texts.
        if (byte >= 32 && byte <= 126) state.text_input.push_back(c);
    }
}

// Brings the modifier keys' down flags into line with the bits without making any edges.
void hold_modifiers(keyboard_state& state, int modifiers) {
    // Command has one code in both columns, so its single entry answers for either side.
    constexpr struct {
        int bit;
        std::uint16_t left, right;
    } modifier_keys[] = {{modifier_bit::shift, key_code::shift, key_code::right_shift},
                         {modifier_bit::control, key_code::control, key_code::right_control},
                         {modifier_bit::alt, key_code::option, key_code::right_option},
                         {modifier_bit::command, key_code::command, key_code::command}};
    for (const auto& m : modifier_keys) {
        const bool held = (modifiers & m.bit) != 0;
        const auto right = state.keys.find(m.right);
        const bool right_down = right != state.keys.end() && right->second.down;
        if (!held) {
            if (const auto left = state.keys.find(m.left); left != state.keys.end()) left->second.down = false;
            if (right != state.keys.end()) right->second.down = false;
        } else if (!right_down) {
            // The bits do not tell the side, so the left key stands in only when the right one is
            // not already down. With the shift bit set and key 60 down nothing changes; with
            // neither down, key 56 goes down.
            state.keys[m.left].down = true;
        }
    }
}

bool is_modifier_key(std::uint16_t code) {
    switch (code) {
        case key_code::shift:
        case key_code::right_shift:
        case key_code::control:
        case key_code::right_control:
        case key_code::option:
        case key_code::right_option:
        case key_code::command: return true;
        default: return false;
    }
}

void key_press_alone(const keyboard_state& frame, std::size_t index, keyboard_state& out) {
    const std::size_t count = frame.presses.size();
    // An index past the list leaves out untouched, so the caller must not take it for a result.
    if (index >= count) return;
    const key_press& press = frame.presses[index];
    const bool last = index + 1 == count;
    out.keys = frame.keys;
    for (auto& [code, key] : out.keys) {
        key.pressed = false;
        // Releases are shown with the last press only, so splitting a frame does not repeat them.
        if (!last) key.released = false;
    }
    hold_modifiers(out, press.modifiers);
    key_state& key = out.keys[press.code];
    key.pressed = !press.repeat;
    // Every press but the last shows its key held, even if it was up by the frame's end; the last
    // keeps the final state. This follows hold_modifiers, which may have cleared the flag when the
    // key is itself a modifier.
    if (!last) key.down = true;
    set_modifiers(key, press.modifiers);
    const std::size_t size = frame.text_input.size();
    // Each press gets the text from its own mark to the next one's, the first also what came
    // before it and the last all that remains. With "abc" and marks 0, 1 and 2, the slices are
    // "a", "b" and "c".
    const std::size_t begin = index == 0 ? 0 : std::min(press.text_before, size);
    const std::size_t end = last ? size : std::max(begin, std::min(frame.presses[index + 1].text_before, size));
    out.text_input.assign(frame.text_input, begin, end - begin);
    out.presses.assign(1, press);
    // The mark is made relative to the slice; it can be other than 0 only for the first press,
    // whose slice starts at the frame's beginning.
    out.presses[0].text_before = std::min(press.text_before, size) - begin;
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
