#pragma once

#include <functional>

#include "engine/playback/playback_state.h"

namespace velmar::gamedev::engine::playback {

struct runtime_context;

// Play, pause and stop: keeps the context's playback state and position, moves the position
// with the wall clock only while playing, stops at the end time, and starts, pauses, resumes
// and rewinds the main audio player and the timeline clip players. Main thread only.
class playback_transport {
public:
    playback_transport(runtime_context* context, std::function<void(playback_state)> on_state_changed,
                       bool rewind_on_stop);

    // Callers stopping at the end pass rewind_on_stop; everyone else their own choice.
    void set_state(playback_state state, bool rewind);
    // One frame step; end_time 0 (or below) means no end.
    void advance(float end_time);
    // Stops every player and rewinds to 0.
    void reset();

    bool rewind_on_stop() const { return rewind_on_stop_; }

private:
    runtime_context* context_;
    std::function<void(playback_state)> on_state_changed_;
    bool rewind_on_stop_;
};

}  // namespace velmar::gamedev::engine::playback
