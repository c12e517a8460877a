/*
 * Keeps one frame's input as an ordered list, so that the frame can be replayed step by step.
 * Events are recorded before they are applied to the pointer, because the first one saves the
 * pointer as it stood. A replay starts from that saved pointer and from the keyboard that
 * keys_before rebuilds, then feeds the events one at a time to apply_input_event. The counting
 * functions tell how many passes the replay takes, and describes tells whether the record matches
 * the frame's keyboard and pointer state.
 */
#include "platform/input_events.h"

#include <algorithm>

namespace velmar::gamedev::runtime {

input_events frame_events;

void record_input_event(input_events& record, const core::mouse_state& pointer, input_event event,
                        std::string_view text) {
    // Overflow lasts until the clear, so what is kept is an unbroken beginning of the frame, with
    // no later event after a gap.
    if (record.overflow) return;
    // A text event that was dropped for having no kept characters leaves the list empty, so the
    // event after it still counts as the first.
    if (record.events.empty()) {
        record.pointer_before = pointer;
        // What the next event finds is the frame's start: no edge of the last frame is left.
        core::clear_mouse_frame(record.pointer_before);
    }
    if (event.type == input_event::kind::pointer_move) {
        event.held = pointer.down[0] || pointer.down[1] || pointer.down[2];
        // Pointer moves in a row are one move to the last position: a fast pointer on a slow frame fills no
        // list, and a drag costs one pass between two other acts, however long the frame.
        if (!record.events.empty() && record.events.back().type == input_event::kind::pointer_move) {
            record.events.back() = event;
            return;
        }
    }
    // Tested after the merge above, so a move following a move is still taken when the list is
    // full; any other event then marks the overflow.
    if (record.events.size() >= max_input_events_per_frame) {
        record.overflow = true;
        return;
    }
    if (event.type == input_event::kind::text) {
        event.text_begin = static_cast<std::uint32_t>(record.text.size());
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            // Bytes of 128 and up fall out here, and with them every byte of a multi-byte UTF-8
            // character.
            if (byte >= 32 && byte <= 126) record.text.push_back(c);
        }
        // The event holds offsets into the shared text rather than a copy: with "ab" already
        // recorded, typing "c" and a newline gives begin 2 and end 3.
        event.text_end = static_cast<std::uint32_t>(record.text.size());
        if (event.text_end == event.text_begin) return;
    }
    record.events.push_back(event);
}

// pointer_before is left as it is, since the next frame's first event overwrites it.
void clear_input_events(input_events& record) {
    record.events.clear();
    record.text.clear();
    record.overflow = false;
}

bool acts(const input_event& event) {
    return event.type == input_event::kind::key_down || event.type == input_event::kind::button_down ||
           event.type == input_event::kind::button_up || (event.type == input_event::kind::pointer_move && event.held);
}

std::size_t acting_events(const input_events& record) {
    return static_cast<std::size_t>(std::count_if(record.events.begin(), record.events.end(), acts));
}

std::size_t event_passes(const input_events& record) {
    const auto last_act = std::find_if(record.events.rbegin(), record.events.rend(), acts);
    // Without an acting event there is no pass at all, even if the pointer moved.
    if (last_act == record.events.rend()) return 0;
    // Reverse iterators from rbegin up to last_act cover just the events that came after the last
    // act.
    const bool moves_after = std::any_of(record.events.rbegin(), last_act, [](const input_event& e) {
        return e.type == input_event::kind::pointer_move;
    });
    // Button down, held move, button up, then a free move: three acting events and one trailing
    // move make 4 passes.
    return acting_events(record) + (moves_after ? 1 : 0);
}

bool describes(const input_events& record, const keyboard_state& keyboard, const core::mouse_state& pointer) {
    if (record.overflow) return false;
    std::size_t key_downs = 0;
    bool button_down[3] = {false, false, false};
    bool button_up[3] = {false, false, false};
    for (const input_event& e : record.events) {
        if (e.type == input_event::kind::key_down) ++key_downs;
        // The range test on button guards the three-element arrays.
        if (e.button < 3 && e.type == input_event::kind::button_down) button_down[e.button] = true;
        if (e.button < 3 && e.type == input_event::kind::button_up) button_up[e.button] = true;
    }
    // Compares counts, not contents. A frame with more key-downs than the keyboard's list of
    // presses may hold fails here too.
    if (key_downs != keyboard.presses.size() || record.text.size() != keyboard.text_input.size()) return false;
    // Works one way only: each edge needs its event, but an event without an edge is accepted, as
    // the pointer may have lost it since.
    for (int b = 0; b < 3; ++b)
        if ((pointer.pressed[b] && !button_down[b]) || (pointer.released[b] && !button_up[b])) return false;
    return true;
}

void keys_before(const input_events& record, const keyboard_state& frame, keyboard_state& out) {
    // Only down and the edges are rewound; times and modifiers stay as the frame ended with them.
    out.keys = frame.keys;
    for (auto& entry : out.keys) {
        entry.second.pressed = false;
        entry.second.released = false;
    }
    // Back from the last event: each key ends as its first event of the frame found it.
    for (auto it = record.events.rbegin(); it != record.events.rend(); ++it) {
        if (it->type != input_event::kind::key_down && it->type != input_event::kind::key_up) continue;
        const auto key = out.keys.find(it->code);
        if (key == out.keys.end()) continue;
        // Later passes of this loop overwrite earlier ones, so the key's first event decides. For
        // a held key released and pressed again, the press sets down to false, then the release
        // sets it to true.
        key->second.down = it->type == input_event::kind::key_up || it->repeat;
    }
    out.text_input.clear();
    out.presses.clear();
}

void apply_input_event(const input_events& record, const input_event& e, keyboard_state& keyboard,
                       core::mouse_state& pointer) {
    using kind = input_event::kind;
    switch (e.type) {
        case kind::key_down: key_down(keyboard, e.code, e.modifiers, e.repeat, e.time); break;
        case kind::key_up: key_up(keyboard, e.code, e.modifiers, e.time); break;
        case kind::text: {
            // Both offsets are held within the text and in order, because substr throws when its
            // start lies past the end.
            const std::size_t begin = std::min<std::size_t>(e.text_begin, record.text.size());
            const std::size_t end = std::clamp<std::size_t>(e.text_end, begin, record.text.size());
            append_typed_text(keyboard, std::string_view(record.text).substr(begin, end - begin));
            break;
        }
        case kind::pointer_move: core::mouse_move_to(pointer, e.x, e.y); break;
        case kind::button_down: core::mouse_button_down_at(pointer, e.button, e.x, e.y, e.time); break;
        case kind::button_up: core::mouse_button_up_at(pointer, e.button, e.x, e.y, e.time); break;
        case kind::wheel:
            // The wheel is set, not summed, so after two wheel events in a row the pointer holds
            // the second one's notches.
            pointer.wheel_x = 0.0f;
            pointer.wheel_y = e.y;
            break;
    }
}

}  // namespace velmar::gamedev::runtime
