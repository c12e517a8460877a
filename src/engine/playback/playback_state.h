#pragma once

#include <cstdint>

namespace velmar::gamedev::engine {

// Where the transport stands; the numbers are what callers and notifications use.
enum class playback_state : std::int32_t {
    stopped = 0,
    playing = 1,
    paused = 2,
};

}  // namespace velmar::gamedev::engine
