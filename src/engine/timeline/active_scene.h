#pragma once

#include "engine/project/project.h"
#include "engine/timeline/evaluated_scene_state.h"

#include <cstdint>
#include <string>

namespace velmar::gamedev::engine::playback {

struct scene_lookup {
    bool found = false;
    std::uint64_t index = 0;
    std::string scene_id;  // effective id
    double time = 0.0;  // as requested
    double clamped_time = 0.0;  // within the scene's range unless open-ended
    double local_time = 0.0;  // clamped_time - start
};

// The one current scene at t among the enabled ones: the latest-starting
// scene still running, else the latest started (holding its last frame), else
// the earliest (holding its first). Null only when no scene is enabled.
const scene_record* find_active_scene(const project& p, double t, std::uint64_t* chosen_index = nullptr);

scene_lookup lookup_scene_at(const project& p, double t);

// Whether t (the clamped time) lies in the scene's transition in (tested
// first) or out window, and the neighbouring scene it blends with.
scene_transition_state resolve_transition_endpoints(const project& p, const scene_record& scene,
                                                    std::uint64_t index, double t);

}  // namespace velmar::gamedev::engine::playback
