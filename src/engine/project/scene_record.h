#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/cow_vector.h"
#include "engine/project/audio_track.h"
#include "engine/project/camera_track.h"
#include "engine/project/framebuffer_layer.h"
#include "engine/project/object_track.h"
#include "engine/project/postprocess_track.h"
#include "engine/project/scene_settings.h"
#include "engine/project/scene_settings_keyframe.h"
#include "engine/project/timeline_clip.h"

namespace velmar::gamedev::engine {

namespace scene_transition_type {
enum : std::int32_t { cut = 0, crossfade = 1 };
}

// One span of the project timeline and everything that plays in it. Track and
// settings-keyframe times are project seconds; clip times count from start_time.
struct scene_record {
    std::string id;
    std::string name;
    double start_time = 0.0;
    double end_time = 0.0;  // not after start_time: the span stays open
    bool enabled = true;
    std::int32_t transition_in_type = scene_transition_type::cut;
    double transition_in_duration = 0.0;
    std::int32_t transition_out_type = scene_transition_type::cut;
    double transition_out_duration = 0.0;
    scene_settings settings;
    core::cow_vector<scene_settings_keyframe> settings_keyframes;
    std::vector<camera_track> camera_tracks;
    std::vector<object_track> object_tracks;
    std::vector<light_track> light_tracks;
    std::vector<framebuffer_layer> framebuffer_layers;
    std::vector<postprocess_track> postprocess_tracks;
    std::vector<std::string> texture_refs;
    std::vector<audio_track> audio_clips;
    std::vector<timeline_clip> animation_clips;
    std::vector<timeline_clip> material_clips;
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

// After the word "scene"; legacy "audio_ref" lines become default audio clips
// named by the reference, after the clips read from blocks.
scene_record read_scene(tokenizer& tok);
// The scene block at level 1, nested records at level 2.
std::ostream& write_scene(std::ostream& out, const scene_record& scene);

}  // namespace velmar::gamedev::engine::project_format
