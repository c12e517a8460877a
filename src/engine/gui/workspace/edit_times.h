#pragma once

#include <algorithm>
#include <cmath>

namespace velmar::gamedev::engine::gui {

// Beyond any timeline an author makes (about 30 years), yet far inside every integer type a time
// is later converted to.
constexpr double max_edit_time = 1.0e9;

// A time from a row, the pointer or the playback position, made safe to compute with: NaN counts as 0,
// infinities and huge values are clamped to +-max_edit_time.
inline double sane_time(double t) {
    if (std::isnan(t)) return 0.0;
    return std::clamp(t, -max_edit_time, max_edit_time);
}
inline float sane_time(float t) { return static_cast<float>(sane_time(static_cast<double>(t))); }

// A range edge as a drag or nudge hands it back: rows show times only to float precision, so an edge
// handed back exactly as its row showed it was not dragged and keeps its stored value.
inline double dragged_or_kept(float handed, float shown, double stored, double dragged) {
    return handed == shown && std::isfinite(stored) ? stored : dragged;
}

}  // namespace velmar::gamedev::engine::gui
