#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/mouse_state.h"
#include "platform/keyboard_state.h"

namespace velmar::gamedev::runtime {

// One input event as the window loop received it, at its own time (seconds on the clock the frame's
// now is read from).
struct input_event {
    enum class kind : std::uint8_t { key_down, key_up, text, pointer_move, button_down, button_up, wheel };
    kind type = kind::key_down;
    double time = 0.0;
    // Keys: the key code, the modifier_bit values held, and whether a key-down is an auto-repeat.
    std::uint16_t code = 0;
    int modifiers = 0;
    bool repeat = false;
    // Pointer: the button (0 left, 1 right, 2 middle) and the position; a wheel's notches in y.
    std::uint8_t button = 0;
    float x = 0.0f;
    float y = 0.0f;
    // A pointer move made with a button held (a drag's step), noted as the move is recorded.
    bool held = false;
    // Typed text: its bytes in the record's text.
    std::uint32_t text_begin = 0;
    std::uint32_t text_end = 0;
};

// Every input event of one frame in the order it came (pointer moves in a row kept as their last), and the
// pointer as the frame's first event found it, so the frame can be run event by event from where it began.
// Cleared with the frame's other input. Main thread only.
struct input_events {
    std::vector<input_event> events;
    std::string text;
    core::mouse_state pointer_before;
    // More events came than the record keeps: it no longer tells the frame whole.
    bool overflow = false;
};

// Events kept per frame; past it the record is marked overflowed and keeps no more.
constexpr std::size_t max_input_events_per_frame = 4096;

// The process-wide record the window loop writes beside the keyboard and pointer records.
extern input_events frame_events;

// Appends `event`, typed text with it for a text event (the characters 32..126, as the keyboard record
// keeps them); the frame's first event notes `pointer` as it stood before it, and a pointer move whether a
// button of `pointer` was held. Call before the event is applied to the pointer record.
void record_input_event(input_events& record, const core::mouse_state& pointer, input_event event,
                        std::string_view text = {});

// Empties the record for the next frame; its storage stays.
void clear_input_events(input_events& record);

// Whether the event runs a GUI pass of its own: a key going down (repeats too), a button going down or up, a
// pointer move with a button held (a drag acts where it was pressed, moved to and released, in order).
bool acts(const input_event& event);
// How many events of the record act.
std::size_t acting_events(const input_events& record);
// How many GUI passes the record's events run: one per acting event, and one more for pointer moves after the
// last of them (a release acts where it happened, not where the pointer went on to).
std::size_t event_passes(const input_events& record);

// Whether the record tells the whole frame the keyboard and pointer records hold: every key-down and
// typed character of the keyboard record, and every button edge of the pointer record, is among its
// events. A record written by hand beside them (a test) may not.
bool describes(const input_events& record, const keyboard_state& keyboard, const core::mouse_state& pointer);

// The keyboard as the frame found it: `frame`'s keys with their edges cleared, each key that an event of the
// record moved put back as it was before the first of them (a key that went down without a repeat was up,
// a key that went up was down). `out` is overwritten; its typed text and presses are emptied.
void keys_before(const input_events& record, const keyboard_state& frame, keyboard_state& out);

// Applies one event of `record` to a keyboard and a pointer record, as the window loop applied it.
void apply_input_event(const input_events& record, const input_event& event, keyboard_state& keyboard,
                       core::mouse_state& pointer);

}  // namespace velmar::gamedev::runtime
