#pragma once

#include "core/cow_vector.h"
#include "engine/project/format_enums.h"
#include "engine/project/keyframe_identity.h"
#include "engine/project/postprocess_values.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

// The final post-processing at one key; the records keep any value (fade_color's
// alpha is always 255), the runtime clamps when it applies them.
struct postprocess_keyframe : postprocess_values {
    double time = 0.0;
    bool active = true;
    keyframe_identity identity;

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
// One keyframe block, as its track writes it (level 3 inside a scene).
std::ostream& write_keyframe(std::ostream& out, const postprocess_keyframe& key, int level);

}  // namespace velmar::gamedev::engine::project_format
