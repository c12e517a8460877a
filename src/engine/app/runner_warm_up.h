#pragma once

#include <cstddef>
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

}  // namespace velmar::gamedev::engine
