#pragma once

#include <cstdint>

namespace velmar::gamedev::engine::playback {

// The levels of the final post chain for one frame; the CPU chain and the
// accelerator take the same values.
struct final_postprocess_values {
    float bloom_intensity = 0.0f;
    std::uint8_t bloom_threshold = 0;
    float blur_level = 0.0f;
    float zoom_blur_level = 0.0f;
    float twirl_level = 0.0f;
    float wave_level = 0.0f;
    float image_displacement_level = 0.0f;
    float vhs_glitch_level = 0.0f;
    float time = 0.0f;  // runtime clock in seconds; drives the glitches
    float fade_level = 0.0f;
    std::uint8_t fade_r = 0;
    std::uint8_t fade_g = 0;
    std::uint8_t fade_b = 0;
};

}  // namespace velmar::gamedev::engine::playback
