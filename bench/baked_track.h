// A baked object track beside a project's own: a copy of the first object track of the first scene that has one, holding the
// keys a bake of `keys` samples a millisecond apart makes, its position moving on every key.
#pragma once

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "engine/project/project.h"

namespace bench_baked {

inline constexpr std::size_t keys_100k = 100000;

struct place {
    std::size_t scene = 0;
    std::size_t track = 0;  // of the baked track; the copied one is track 0
};

// The first scene with an object track.
inline std::size_t keyed_scene(const velmar::gamedev::engine::project& p) {
    for (std::size_t s = 0; s < p.scenes.size(); ++s)
        if (!p.scenes[s].object_tracks.empty()) return s;
    throw std::runtime_error("no object track to copy");
}

// Appends the track beside the one it copies.
inline place add_baked_track(velmar::gamedev::engine::project& p, std::size_t keys) {
    using namespace velmar::gamedev::engine;
    const std::size_t s = keyed_scene(p);
    scene_record& scene = p.scenes[s];
    object_track track = scene.object_tracks.front();
    track.id = "baked_track";
    track.name = "Baked";
    std::vector<object_keyframe> baked(keys);
    for (std::size_t k = 0; k < keys; ++k) {
        baked[k].time = scene.start_time + 0.001 * static_cast<double>(k);
        baked[k].position[0] = std::sin(0.001f * static_cast<float>(k));
    }
    track.keyframes = std::move(baked);
    scene.object_tracks.push_back(std::move(track));
    return {s, scene.object_tracks.size() - 1};
}

}  // namespace bench_baked
