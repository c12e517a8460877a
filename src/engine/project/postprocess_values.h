#pragma once

#include <cstdint>

namespace velmar::gamedev::engine {

// The final post-processing at one time: what a key holds and what evaluation gives between keys.
struct postprocess_values {
    float fake_phong_intensity = 1.0f;
    float bloom_intensity = 0.5f;
    float blur_level = 0.0f;
    float zoom_blur_level = 0.0f;
    float twirl_level = 0.0f;
    float wave_level = 0.0f;
    float image_displacement_level = 0.0f;
    float vhs_glitch_level = 0.0f;
    float fade_level = 0.0f;
    std::uint32_t fade_color = 0xFF000000u;  // RGBA8, red lowest

    friend bool operator==(const postprocess_values&, const postprocess_values&) = default;
};

}  // namespace velmar::gamedev::engine
