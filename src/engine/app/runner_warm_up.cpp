/*
 * Picks the moments of a project worth drawing before playback and hands them out one frame a
 * call. Scene starts, middles and crossfade points are gathered, sorted, thinned of duplicates and
 * capped, then each is widened into a short run of frames. The schedule walks that list and times
 * each draw, giving up after a slow one.
 */
#include "engine/app/runner_warm_up.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace velmar::gamedev::engine {

std::vector<double> runner_warm_up_times(const project& p) {
    std::vector<double> times;
    // NaN has no order and would break the sort below; negative times become 0, where duplicates
    // then fold together.
    const auto add = [&times](double t) {
        if (std::isfinite(t)) times.push_back(std::max(t, 0.0));
    };
    for (const scene_record& scene : p.scenes) {
        if (!scene.enabled) continue;
        add(scene.start_time);
        const bool closed = scene.end_time > scene.start_time;
        if (closed) add(scene.start_time + (scene.end_time - scene.start_time) * 0.5);
        // Inside a crossfade both scenes draw, one into a picture of its own, and the post chain runs
        // the passes the fade brings in (a blur): its storage is made there, not at the scene's start.
        if (scene.transition_in_type == scene_transition_type::crossfade && scene.transition_in_duration > 0.0) {
            add(scene.start_time + scene.transition_in_duration * crossfade_warm_up_point);
        }
        if (closed && scene.transition_out_type == scene_transition_type::crossfade &&
            scene.transition_out_duration > 0.0) {
            // The fade out cannot be longer than its scene. A scene ending at 20 with a fade of 3
            // gives 20 - 3 + 1 = 18.
            const double window = std::min(scene.transition_out_duration, scene.end_time - scene.start_time);
            add(scene.end_time - window + window * crossfade_warm_up_point);
        }
    }
    std::sort(times.begin(), times.end());
    // std::unique only drops neighbours, so the sort must come first; the cap then keeps the
    // earliest times.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() > runner_warm_up_limit) times.resize(runner_warm_up_limit);
    return times;
}

std::vector<double> runner_warm_up_frame_times(const project& p) {
    std::vector<double> frames;
    for (const double t : runner_warm_up_times(p)) {
        // A time of 2 gives 2, 2 + 1/60 and 2 + 2/60.
        for (int k = 0; k < runner_warm_up_run; ++k) frames.push_back(t + k / 60.0);
    }
    return frames;
}

runner_warm_up_schedule::runner_warm_up_schedule(std::vector<double> frame_times, clock now)
    : frames_(std::move(frame_times)), now_(std::move(now)) {
    // An empty clock would throw when called, so the steady clock stands in.
    if (!now_) now_ = runner_steady_seconds;
}

bool runner_warm_up_schedule::draw_next(const std::function<void(double)>& draw) {
    if (cut_short_ || next_ >= frames_.size()) return false;
    const double start = now_();
    draw(frames_[next_]);
    // Advanced only after the draw returns, so a frame whose draw throws is not counted as drawn.
    ++next_;
    // A slow last frame does not count as cutting the warm-up short, as nothing was left to skip.
    if (now_() - start > runner_warm_up_slow_frame_seconds && next_ < frames_.size()) cut_short_ = true;
    return true;
}

double runner_steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace velmar::gamedev::engine
