/*
 * Keeps the flags, texts and progress of one runner load as the load events arrive, and judges
 * from them whether the demo has played out. A new start clears the flags and the failure report;
 * after that a load ends in either the loaded or the failed state.
 */
#include "engine/app/runner_state.h"

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine {

void runner_state::on_progress(const std::string& text, float fraction) {
    status = text;
    // std::clamp hands NaN back unchanged, so NaN is turned to 0 first.
    progress = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
}

void runner_state::on_started() {
    // The status, error and progress of an earlier load stay until a later event overwrites them.
    project_loaded = false;
    failed = false;
    playback_started = false;
    failure_report.clear();
}

void runner_state::on_loaded() {
    project_loaded = true;
    failed = false;
    status = "Project loaded";
    progress = 1.0f;
}

void runner_state::on_failed(const std::string& reason) {
    failed = true;
    project_loaded = false;
    error = reason;
    status = "Load failed: " + reason;
    progress = 0.0f;
}

void runner_state::fail(const std::string& reason) {
    failed = true;
    error = reason;
    status = reason;
}

bool runner_state::report(const std::string& line) {
    // The first failure wins: later lines are refused until on_started clears the report.
    if (!failure_report.empty()) return false;
    failure_report = line;
    return true;
}

bool runner_demo_finished(const runner_state& runner, float end, const runner_playback_view& playback) {
    // With end at 60, a stopped position of 59.95 or more counts as the end; a player stopped or
    // paused earlier does not.
    return runner.project_loaded && runner.playback_started && end > 0.0f &&
           playback.state == playback_state::stopped && !playback.audio_running && !playback.players_paused &&
           playback.position >= end - 0.05f;
}

}  // namespace velmar::gamedev::engine
