#pragma once

#include "engine/project/keyframe_identity.h"
#include "engine/project/scene_settings.h"

#include <ostream>

namespace velmar::gamedev::engine {

// A complete copy of the scene settings to hold at one time.
struct scene_settings_keyframe {
    double time = 0.0;
    scene_settings values;
    bool active = true;
    keyframe_identity identity;

    friend bool operator==(const scene_settings_keyframe&, const scene_settings_keyframe&) = default;
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

scene_settings_keyframe read_scene_settings_keyframe(tokenizer& tok);
std::ostream& write_scene_settings_keyframe(std::ostream& out, const scene_settings_keyframe& key, int level = 2);
// The same under the name every key block writer has.
inline std::ostream& write_keyframe(std::ostream& out, const scene_settings_keyframe& key, int level) {
    return write_scene_settings_keyframe(out, key, level);
}

}  // namespace velmar::gamedev::engine::project_format
