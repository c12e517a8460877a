#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/export/export_audio_clip_descriptor.h"
#include "engine/export/timeline_export_request.h"
#include "engine/project/postprocess_values.h"
#include "engine/project/scene_settings.h"
#include "engine/timeline/evaluated_scene_state.h"

namespace velmar::gamedev::engine {
struct project;
}

namespace velmar::gamedev::engine::playback {

// What one output frame of an export shows and sounds. Owns all its data.
struct export_frame_plan_item {
    std::int32_t index = 0;
    double time = 0.0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string file_name;    // prefix_000042.ext
    std::string scene_label;  // empty when no scene is active
    bool in_transition = false;
    std::int32_t transition_kind = 0;
    double transition_timing[4] = {0.0, 0.0, 0.0, 0.0};  // progress, from weight, to weight, duration
    std::string outgoing_scene_label;
    std::string incoming_scene_label;
    engine::scene_settings scene_settings;  // the evaluated sky, fog and lighting block
    postprocess_values post_levels;
    std::vector<std::string> audio_clip_ids;
    std::vector<export_audio_clip_descriptor> audio_clips;
    std::vector<std::string> animation_clip_ids;
    std::vector<evaluated_clip> animation_clips;
    std::vector<std::string> material_clip_ids;
    std::vector<evaluated_clip> material_clips;
    std::vector<clip_blend_result> clip_applications;
    std::vector<std::string> active_layer_ids;
    std::vector<std::string> outgoing_layer_ids;
    std::vector<std::string> incoming_layer_ids;
};

// One contiguous run of one clip through a plan.
struct export_audio_clip_span {
    std::string clip_id;
    std::string source_audio_id;
    std::string name;
    std::string path;
    std::int32_t first_frame = 0;
    std::int32_t last_frame = 0;
    std::int32_t frame_count = 0;
    double first_time = 0.0;
    double last_time = 0.0;
    double first_source_position = 0.0;
    double last_source_position = 0.0;
    double clip_start_time = 0.0;
    double clip_end_time = 0.0;
    double min_playback_speed = 0.0;
    double max_playback_speed = 0.0;
    float min_gain = 0.0f, max_gain = 0.0f;
    float min_pan = 0.0f, max_pan = 0.0f;
    float min_eq_low_gain = 0.0f, max_eq_low_gain = 0.0f;
    float min_eq_mid_gain = 0.0f, max_eq_mid_gain = 0.0f;
    float min_eq_high_gain = 0.0f, max_eq_high_gain = 0.0f;
    bool loop = false;
};

// "{prefix}_{index:06}{extension}", with "frame" and ".png" for empty parts
// and a dot put in front of an extension without one.
std::string export_frame_file_name(const std::string& prefix, const std::string& extension, std::int32_t index);

// One plan item per sample of the request (same bound and exception as sampling).
std::vector<export_frame_plan_item> build_export_frame_plan(const project& p, const timeline_export_request& request);

// The plan's audio condensed into one span per contiguous run of a clip.
std::vector<export_audio_clip_span> collect_export_audio_clips(const std::vector<export_frame_plan_item>& plan);

}  // namespace velmar::gamedev::engine::playback
