#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmar::gamedev::runtime {

// One key by its key code. pressed and released are edges since the last frame clear (an auto-repeat is no
// press); the modifier flags are the modifier keys' state at the key's last event. down_time is the key's last
// down event (an auto-repeat included: the latest it was known held), up_time its last release, each at the
// event's own time (0 where the record had none).
struct key_state {
    bool down = false;
    bool pressed = false;
    bool released = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool command = false;
    double down_time = 0.0;
    double up_time = 0.0;
};

// Modifier bits as read_modifiers() reports them.
namespace modifier_bit {
constexpr int shift = 1, control = 2, alt = 4, command = 8;
}

// One key-down event, auto-repeats included (marked, as the platform reports them). text_before is the length
// of text_input when it arrived, so a reader can interleave typed text and keys in the order the user pressed
// them; time is when it went down.
struct key_press {
    std::uint16_t code = 0;
    int modifiers = 0;
    std::size_t text_before = 0;
    bool repeat = false;
    double time = 0.0;
};

// Keys by key code (an entry appears with a key's first event and stays), the printable ASCII typed
// since the last frame clear and every key-down event since then, in order. Main thread only.
struct keyboard_state {
    std::unordered_map<std::uint16_t, key_state> keys;
    std::string text_input;
    std::vector<key_press> presses;
};

// Key-down events kept per frame; more in one frame are dropped (a stuck loop must not grow the list).
constexpr std::size_t max_key_presses_per_frame = 512;

// The process-wide keyboard record written by the window loop.
extern keyboard_state keyboard;

bool is_key_down(const keyboard_state& state, std::uint16_t code);
// The key went down since the last frame clear.
bool is_key_pressed(const keyboard_state& state, std::uint16_t code);

// A key went down (auto-repeat included: pressed is set unless the event is an auto-repeat, while every down
// event is appended to presses) or up (released only when it was down). Both edges last
// until the frame clear, so a tap within one poll shows as pressed and released. modifiers holds
// modifier_bit values; a key that went down in this frame keeps those of its press when it goes up, so a
// chord released within one poll still reads as the chord. time (seconds) stamps the event.
void key_down(keyboard_state& state, std::uint16_t code, int modifiers, bool repeat = false, double time = 0.0);
void key_up(keyboard_state& state, std::uint16_t code, int modifiers, double time = 0.0);

// Appends the characters 32..126 of typed text; every other byte (control characters, UTF-8 sequences
// of accented letters) is left out.
void append_typed_text(keyboard_state& state, std::string_view utf8);

// The frame's record as its key-down `index` found it, for a reader that takes a burst of keys one at a
// time: that key alone is pressed (unless it is an auto-repeat), with the modifiers held at its press (the modifier keys down to match);
// the text is what was typed from the frame's start (first key) or from that key up to the next one; key
// releases go with the last key. `out` is overwritten.
void key_press_alone(const keyboard_state& frame, std::size_t index, keyboard_state& out);

// Puts the modifier keys of `state` down or up as `modifiers` says (one held counts as its left key unless the
// right one is down), so a key's pass reads the modifiers held at its press.
void hold_modifiers(keyboard_state& state, int modifiers);

// Whether the key is Shift, Control, Option (Alt) or Command, left or right.
bool is_modifier_key(std::uint16_t code);

// End of frame: clears pressed and released of every key, the typed text and the presses; down and
// modifiers stay.
void clear_keyboard_frame(keyboard_state& state);

}  // namespace velmar::gamedev::runtime
