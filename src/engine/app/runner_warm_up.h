#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/project/project.h"

namespace velmar::gamedev::engine {

// At most this many times are drawn ahead, so a project of many scenes does not load for long;
// the scenes past them are made on their first showing, as before.
constexpr std::size_t runner_warm_up_limit = 12;
// Frames drawn at each time, a sixtieth of a second apart.
constexpr int runner_warm_up_run = 3;

// How far into a crossfade its warm-up time lies: where the fade has brought in what it brings.
constexpr double crossfade_warm_up_point = 1.0 / 3.0;

// The times the runner draws ahead while its load screen shows, ascending and each once: every
// enabled scene's start (a crossfade into it is under way there), when its span is closed its
// middle, and a time crossfade_warm_up_point into each crossfade into or out of it. Times that
// are not finite are left out; the first runner_warm_up_limit are kept.
std::vector<double> runner_warm_up_times(const project& p);

// Every warm-up frame's time in drawing order: runner_warm_up_run frames at each of
// runner_warm_up_times, a sixtieth of a second apart.
std::vector<double> runner_warm_up_frame_times(const project& p);

// A warm-up frame that took longer than this is the last one drawn ahead: at such a render size every
// further frame would hold the load screen as long again (minutes at the largest sizes), and playing
// that slowly gains nothing from a warm cache.
constexpr double runner_warm_up_slow_frame_seconds = 0.5;

// The warm-up frames drawn one a call, each timed: after one slower than runner_warm_up_slow_frame_seconds
// none is left.
class runner_warm_up_schedule {
public:
    // Seconds on a steady clock.
    using clock = std::function<double()>;

    runner_warm_up_schedule() = default;
    runner_warm_up_schedule(std::vector<double> frame_times, clock now);

    // Draws the next frame by calling `draw` with its time; false, drawing nothing, when none is left.
    bool draw_next(const std::function<void(double)>& draw);
    // Frames drawn, and how many there were to draw.
    std::size_t drawn() const { return next_; }
    std::size_t planned() const { return frames_.size(); }
    // A slow frame ended the warm-up before its last frame.
    bool cut_short() const { return cut_short_; }

private:
    std::vector<double> frames_;
    clock now_;
    std::size_t next_ = 0;
    bool cut_short_ = false;
};

// The steady clock in seconds, the one the runner times its warm-up with.
double runner_steady_seconds();

}  // namespace velmar::gamedev::engine
