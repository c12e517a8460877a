#pragma once

#include "engine/project/light_state.h"
#include "engine/project/object_track.h"
#include "engine/project/postprocess_values.h"
#include "engine/project/scene_settings.h"
#include "renderer/camera.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmar::gamedev::engine::playback {

// The transition of the active scene at one time.
struct scene_transition_state {
    bool active = false;  // in progress and both endpoint scenes found
    std::int32_t type = 0;  // 0 cut, 1 crossfade
    std::uint64_t from_scene_index = 0;
    std::uint64_t to_scene_index = 0;
    double progress = 0.0;  // 0 at the start, 1 at the end
    double from_weight = 0.0;
    double to_weight = 0.0;
    double duration = 0.0;
    std::string message{};  // why an endpoint is missing
};

// The material of an object at one time: the material block of an object
// track or material keyframe without their time and active flag.
using object_material_values = material_fields;

// One object of the scene: the track's transform and material at one time.
struct evaluated_object : material_fields {
    std::string id;
    std::string mesh_asset_id;
    std::uint64_t mesh_asset_index = 0;  // 0 also when no asset has the id
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    std::function<void()> callback;  // the runtime's; evaluation leaves it empty
    double time = 0.0;
    std::string name;

    const object_material_values& material() const { return *this; }
    void set_material(const object_material_values& m) { static_cast<material_fields&>(*this) = m; }
};

struct evaluated_audio_clip {
    std::string id;
    std::string source_id;
    std::string name;
    std::string path;
    double scene_time = 0.0;
    double position = 0.0;  // seconds into the source
    double duration = 0.0;  // of the source
    double clip_start = 0.0;
    double clip_end = 0.0;
    double playback_speed = 1.0;
    float gain = 1.0f;
    float pan = 0.0f;
    float eq_low_gain = 0.0f;
    float eq_mid_gain = 0.0f;
    float eq_high_gain = 0.0f;
    bool loop = false;
};

// An animation or material clip active at one time.
struct evaluated_clip {
    std::string id;
    std::string source_id;
    std::string target_id;
    std::string name;
    double scene_time = 0.0;
    double clip_time = 0.0;  // time inside the source; loops do not wrap it
    double clip_start = 0.0;
    double clip_end = 0.0;
    double playback_speed = 1.0;
    float blend_weight = 1.0f;
    std::int32_t blend_mode = 0;  // 0 replace, 1 additive, 2 multiply
    bool loop = false;
    bool enabled = true;
};

struct clip_blend_result {
    std::int32_t kind = 0;  // 0 animation clip, 1 material clip
    std::string clip_id;
    std::string source_id;
    std::string target_id;
    std::int32_t blend_mode = 0;
    float blend_weight = 1.0f;
    bool applied = false;
    std::string status;
};

struct evaluated_timeline_info {
    bool scene_evaluated = false;
    std::string scene_id;  // effective id
    std::string scene_name;
    double time = 0.0;  // as requested
    double clamped_time = 0.0;
    double local_time = 0.0;
    int object_count = 0;
    int light_count = 0;
    int audio_clip_count = 0;
    int animation_clip_count = 0;
    int material_clip_count = 0;
    bool transition_active = false;
    std::int32_t transition_type = 0;
    std::string transition_from_scene_id;
    std::string transition_to_scene_id;
    double transition_progress = 0.0;
    double transition_from_weight = 0.0;
    double transition_to_weight = 0.0;
    double transition_duration = 0.0;
    std::string transition_message;
    std::vector<std::string> messages;
};

struct material_binding_stats {
    int env_requests = 0;
    int env_resolved = 0;
    int env_missing = 0;
    int bump_requests = 0;
    int bump_resolved = 0;
    int bump_missing = 0;
    int caustics_requests = 0;
    int caustics_resolved = 0;
    int caustics_missing = 0;

    friend bool operator==(const material_binding_stats&, const material_binding_stats&) = default;
};

struct material_binding_diagnostic {
    std::string object_id;
    std::string binding;
    std::string texture_id;
    std::string message;
};

// The members of evaluated_scene_state.
struct evaluated_scene_fields {
    bool has_scene = false;
    std::uint64_t scene_index = 0;
    scene_transition_state transition;
    renderer::camera camera{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 60.0f, 0.1f};
    scene_settings settings;
    postprocess_values post;
    std::vector<light_state> lights;
    std::vector<std::string> light_names;
    std::vector<evaluated_object> objects;
    std::vector<evaluated_audio_clip> audio_clips;
    std::vector<evaluated_clip> animation_clips;
    std::vector<evaluated_clip> material_clips;
    std::vector<clip_blend_result> clip_blends;
    evaluated_timeline_info timeline;
    material_binding_stats binding_stats;
    std::vector<material_binding_diagnostic> binding_diagnostics;
};

// The project evaluated at one time. A plain value holding copies only; it
// is moved into the runtime, and a moved-from state is left with empty
// strings and lists.
struct evaluated_scene_state : evaluated_scene_fields {
    evaluated_scene_state() = default;
    evaluated_scene_state(const evaluated_scene_state&) = default;
    evaluated_scene_state(evaluated_scene_state&&) noexcept = default;
    evaluated_scene_state& operator=(const evaluated_scene_state&) = default;
    evaluated_scene_state& operator=(evaluated_scene_state&& other) noexcept {
        if (this != &other) static_cast<evaluated_scene_fields&>(*this) = std::move(other);
        return *this;
    }
};

}  // namespace velmar::gamedev::engine::playback
