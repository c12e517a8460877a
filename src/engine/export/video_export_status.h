#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::engine::video_export {

// States of a video export; 1 to 4 are running, 5 to 7 final.
enum video_export_state : std::int32_t {
    idle = 0,
    preparing = 1,
    rendering_frames = 2,
    audio = 3,
    finalising = 4,
    complete = 5,
    cancelled = 6,
    failed = 7,
};

// A snapshot of where a video export stands.
struct video_export_status {
    std::int32_t state = idle;
    float progress = 0.0f;  // 0..1
    std::uint64_t frame_index = 0;
    std::uint64_t frame_count = 0;
    std::string message;
    std::string error;  // failure detail; empty otherwise

    friend bool operator==(const video_export_status&, const video_export_status&) = default;
};

}  // namespace velmar::gamedev::engine::video_export
