#pragma once

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::playback {

struct runtime_context;
class playback_transport;
class project_load_controller;

// Where playback ends: the latest scene end, or earlier where an enabled,
// non-looping project audio track spanning the whole timeline runs out of
// audio; with no such bound (at most 0.01 s) and a main player, its clip's
// length, else the main audio's, else `wall_seconds`.
float playback_end_time(const runtime_context& context, const engine::project& project);

// The runtime's per-frame entry: clock, end time, transport, one loader step,
// then the timeline callbacks whose range holds the position. Main thread only.
class runtime_frame_controller {
public:
    runtime_frame_controller(runtime_context* context, engine::project* project, playback_transport* transport,
                             project_load_controller* loader);

    // The end time used this frame. A callback entry without a function
    // throws std::bad_function_call.
    float update(float wall_seconds);

    runtime_context* context;
    engine::project* project;
    playback_transport* transport;
    project_load_controller* loader;
    bool loading = false;
};

}  // namespace velmar::gamedev::engine::playback
