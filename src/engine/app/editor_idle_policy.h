#pragma once

#include <cstdint>

namespace velmar::gamedev::core {
struct mouse_state;
}
namespace velmar::gamedev::runtime {
struct keyboard_state;
}

namespace velmar::gamedev::engine {

// What one editor frame saw, for deciding whether the loop may wait for input before the next.
struct editor_frame_activity {
    bool input = false;        // a key, text, button, wheel or pointer move reached this frame
    bool button_held = false;  // a pointer button is down (a drag goes on without events)
    bool busy = false;         // playing, loading, building, exporting or an update still pending
};

// The input and held buttons or keys of the frame's records (before they are cleared).
editor_frame_activity frame_input(const runtime::keyboard_state& keyboard, const core::mouse_state& pointer);

// An editor with nothing to show sleeps: after the frames that settle the last input or change, the loop
// waits for the next event, waking every 5 s for whatever polls on its own.
class editor_idle_policy {
public:
    // Frames drawn after the last activity (deferred rebuilds and menus reach the picture a frame late).
    static constexpr int settle_frames = 3;
    static constexpr double longest_wait_seconds = 5.0;

    void note(const editor_frame_activity& frame);
    // 0 while something changes or settles; else how long the loop may wait for input.
    double wait_seconds() const;
    // A frame the loop may have waited for, with no input and nothing busy before it: the window still
    // holds the picture of the last frame drawn, so this one draws nothing.
    bool rests(const editor_frame_activity& frame) const;
    // Frames after which the loop was allowed to wait.
    std::uint64_t idle_frames() const { return idle_frames_; }

private:
    int quiet_frames_ = 0;
    std::uint64_t idle_frames_ = 0;
};

}  // namespace velmar::gamedev::engine
