#pragma once

#include "core/cow_vector.h"
#include "engine/project/format_enums.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

// Values of the final post-processing at one key; the records keep any
// value, the runtime clamps when it applies them.
struct postprocess_keyframe {
    double time = 0.0;
    float fake_phong_intensity = 1.0f;
    float bloom_intensity = 0.5f;
    float blur_level = 0.0f;
    float zoom_blur_level = 0.0f;
    float twirl_level = 0.0f;
    float wave_level = 0.0f;
    float image_displacement_level = 0.0f;
    float vhs_glitch_level = 0.0f;
    float fade_level = 0.0f;
    std::uint32_t fade_color = 0xFF000000u;  // RGBA8, red lowest; alpha always 255
    bool active = true;

    friend bool operator==(const postprocess_keyframe&, const postprocess_keyframe&) = default;
};

struct postprocess_track {
    std::string id;
    std::string name;
    std::int32_t interpolation = interpolation_mode::linear;
    core::cow_vector<postprocess_keyframe> keyframes;

    friend bool operator==(const postprocess_track&, const postprocess_track&) = default;
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

postprocess_track read_postprocess_track(tokenizer& tok);
postprocess_keyframe read_postprocess_keyframe(tokenizer& tok);
std::ostream& write_postprocess_track(std::ostream& out, const postprocess_track& track, int level = 2);

}  // namespace velmar::gamedev::engine::project_format
