#pragma once

#include <cstdint>
#include <string>

#include "core/render_backend_settings.h"
#include "engine/timeline/scene_evaluation.h"

namespace velmar::gamedev::engine::playback {

// Which stretch of the timeline an export samples, how densely, and how the
// per-frame records are named and sized.
struct timeline_export_request {
    double start_time = 0.0;         // negative (or NaN) counts as 0
    double end_time = 0.0;           // not after the start: the latest scene end
    double frames_per_second = 60.0;  // below 1 (or NaN) counts as 1
    renderer::render_backend_settings render_settings;  // this thread's override while sampling
    scene_evaluation_defaults evaluation_defaults;
    std::int32_t output_width = 0;   // below 1: the project's render width
    std::int32_t output_height = 0;  // below 1: the project's render height
    std::string file_prefix = "frame";
    std::string file_extension = ".png";
};

}  // namespace velmar::gamedev::engine::playback
