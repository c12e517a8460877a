#pragma once

#include <filesystem>
#include <string>

#include "engine/playback/playback_state.h"

namespace velmar::gamedev::engine {

// The runner's course: loading, then loaded and playing, or failed. The load events move it;
// the frame body reads it to draw the status screen and to decide when the demo is over.
struct runner_state {
    std::filesystem::path project_path;
    std::string status;  // for diagnostics; never drawn
    std::string error;   // why the runner cannot play
    // The first failure in a line of its own: the error stream gets it and the status screen writes it
    // under its bar. Empty until something failed.
    std::string failure_report;
    float progress = 0.0f;
    bool project_loaded = false;
    bool failed = false;
    bool playback_started = false;

    void on_progress(const std::string& text, float fraction);
    void on_started();
    // The flags and texts of a successful load; starting playback is the caller's.
    void on_loaded();
    void on_failed(const std::string& reason);
    // The runner cannot play at all: no project, a bad configuration, no graphics back end.
    void fail(const std::string& reason);
    // Keeps `line` as the failure report when there is none yet; true when it was kept.
    bool report(const std::string& line);
};

// What the frame body reads from the transport to decide whether the demo is over.
struct runner_playback_view {
    playback_state state = playback_state::stopped;
    bool audio_running = false;   // audio was started for the current play
    bool players_paused = false;  // players are held paused, ready to resume
    float position = 0.0f;
};

// True once a loaded, started demo has stopped at its end (end > 0, within 50 ms, no audio).
bool runner_demo_finished(const runner_state& runner, float end, const runner_playback_view& playback);

}  // namespace velmar::gamedev::engine
