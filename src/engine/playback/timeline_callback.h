#pragma once

#include <functional>

namespace velmar::gamedev::engine::playback {

// Called every frame whose playback position lies in [start, end), with the
// position minus start.
struct timeline_callback {
    float start = 0.0f;
    float end = 0.0f;
    std::function<void(float)> fn;
};

}  // namespace velmar::gamedev::engine::playback
