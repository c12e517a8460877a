#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace velmar::gamedev::engine {

namespace clip_blend_mode {
enum : std::int32_t { replace = 0, additive = 1, multiply = 2 };
}

// Borrows one object track's animation (or material) for another.
struct timeline_clip {
    std::string id;
    std::string source_id;
    std::string target_id;
    std::string name;
    double clip_start_time = 0.0;  // seconds from the scene's start
    double clip_end_time = 0.0;    // not after the start: open to the scene's end
    double source_offset = 0.0;
    double playback_speed = 1.0;
    float blend_weight = 1.0f;
    std::int32_t blend_mode = clip_blend_mode::replace;
    bool loop = false;
    bool enabled = true;

    friend bool operator==(const timeline_clip&, const timeline_clip&) = default;
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

// After "animation_clip" or "material_clip"; errors name "timeline_clip".
timeline_clip read_timeline_clip(tokenizer& tok);
// keyword: "animation_clip" or "material_clip".
std::ostream& write_timeline_clip(std::ostream& out, std::string_view keyword, const timeline_clip& clip,
                                  int level = 2);

}  // namespace velmar::gamedev::engine::project_format
