#pragma once

#include "engine/project/audio_track.h"
#include "engine/project/object_asset.h"
#include "engine/project/project.h"
#include "engine/project/timeline_clip.h"
#include "engine/timeline/evaluated_scene_state.h"
#include "renderer/camera.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace velmar::gamedev::engine::assets {
class resource_manager;
}

namespace velmar::gamedev::engine::playback {

// What the caller of an evaluation provides.
struct scene_evaluation_defaults {
    assets::resource_manager* resources = nullptr;  // null skips the texture binding checks
    renderer::camera camera{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 60.0f, 0.1f};
};

// One scene at the timeline time t (clamped to its range): settings, post,
// camera, lights, objects with materials, and the clips on the local time.
evaluated_scene_state evaluate_scene(const project& p, std::uint64_t scene_index, double t,
                                     const scene_evaluation_defaults& defaults);
// The same over `state` (the last frame's, say): its lists' elements and strings are assigned
// over, so a steady frame allocates nothing for them.
void evaluate_scene(const project& p, std::uint64_t scene_index, double t, const scene_evaluation_defaults& defaults,
                    evaluated_scene_state& state);

// The camera when its near plane is > 0, else the built-in one at (0, 2, 4)
// looking at the origin.
renderer::camera camera_or_default(const renderer::camera& camera);

evaluated_clip evaluate_clip(const timeline_clip& clip, double u);
void evaluate_clip(evaluated_clip& out, const timeline_clip& clip, double u);

// The clip's own mix, or its active control keys interpolated linearly at u.
audio_mix sample_audio_controls(const audio_track& clip, double u);

// A track takes part at t when its key with the greatest time not after
// t + 1e-6 (the first of equal times) is active.
bool camera_track_active_at(const camera_track& track, double t);
bool light_track_active_at(const light_track& track, double t);
bool object_track_active_at(const object_track& track, double t);
bool postprocess_track_active_at(const postprocess_track& track, double t);

// Index of the first asset with exactly this id; 0 when there is none.
std::uint64_t find_object_asset_index(const std::vector<object_asset>& assets, const std::string& id);

}  // namespace velmar::gamedev::engine::playback
