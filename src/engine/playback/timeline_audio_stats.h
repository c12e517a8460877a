#pragma once

#include <cstdint>
#include <string>

namespace velmar::gamedev::engine::playback {

// The timeline audio clips that sounded in the last update.
struct timeline_audio_stats {
    std::int32_t active_clips = 0;
    std::int32_t overlaps = 0;
    float gain_sum = 0.0f;
    float gain_min = 0.0f;
    float gain_max = 0.0f;
    float pan_min = 0.0f;
    float pan_max = 0.0f;
    float eq_low_min = 0.0f;
    float eq_low_max = 0.0f;
    float eq_mid_min = 0.0f;
    float eq_mid_max = 0.0f;
    float eq_high_min = 0.0f;
    float eq_high_max = 0.0f;
    std::string primary_key;
    std::string primary_id;
};

}  // namespace velmar::gamedev::engine::playback
