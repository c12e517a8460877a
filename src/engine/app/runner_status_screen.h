#pragma once

#include "core/pixel_data.h"

namespace velmar::gamedev::engine {

// Where the loading bar sits on a frame of the given size.
struct runner_bar_layout {
    int x = 0;
    int y = 0;
    int width = 0;  // W / 3 clamped to 240..520
    int height = 18;
};

runner_bar_layout runner_bar_for(int frame_width, int frame_height);

// The runner's loading and error screen: opaque black, the splash image (when it has pixels)
// above a white-outlined bar filled to `progress` (clamped to 0..1). No text (a failure's is written
// under the bar by runner_failure_text). Nothing happens to a frame without pixels.
void draw_runner_status(core::pixel_data* frame, float progress, const core::pixel_data* splash);

}  // namespace velmar::gamedev::engine
