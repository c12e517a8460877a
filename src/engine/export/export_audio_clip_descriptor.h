#pragma once

#include <string>

#include "engine/timeline/evaluated_scene_state.h"

namespace velmar::gamedev::engine::playback {

// One audio clip sounding at an evaluated time, as the exports read it.
struct export_audio_clip_descriptor {
    std::string clip_id;
    std::string source_audio_id;  // the project audio entry played (the clip id when it names none)
    std::string name;
    std::string path;
    double time = 0.0;             // scene-local time of the evaluation
    double source_position = 0.0;  // seconds into the source at `time`, wrapped for loops
    double source_length = 0.0;    // loop period; 0 when unknown
    double clip_start_time = 0.0;
    double clip_end_time = 0.0;
    double playback_speed = 1.0;  // source seconds per timeline second
    float gain = 1.0f;
    float pan = 0.0f;  // -1 left .. 1 right
    float eq_low_gain = 0.0f;
    float eq_mid_gain = 0.0f;
    float eq_high_gain = 0.0f;
    bool loop = false;
};

// The evaluation's record under the exports' names.
inline export_audio_clip_descriptor to_export_audio_clip(const evaluated_audio_clip& c) {
    export_audio_clip_descriptor d;
    d.clip_id = c.id;
    d.source_audio_id = c.source_id;
    d.name = c.name;
    d.path = c.path;
    d.time = c.scene_time;
    d.source_position = c.position;
    d.source_length = c.duration;
    d.clip_start_time = c.clip_start;
    d.clip_end_time = c.clip_end;
    d.playback_speed = c.playback_speed;
    d.gain = c.gain;
    d.pan = c.pan;
    d.eq_low_gain = c.eq_low_gain;
    d.eq_mid_gain = c.eq_mid_gain;
    d.eq_high_gain = c.eq_high_gain;
    d.loop = c.loop;
    return d;
}

// Sources are decoded and cached under this key: the source audio id, else the path.
inline const std::string& export_audio_source_key(const export_audio_clip_descriptor& d) {
    return d.source_audio_id.empty() ? d.path : d.source_audio_id;
}

}  // namespace velmar::gamedev::engine::playback
