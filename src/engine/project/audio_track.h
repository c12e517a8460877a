#pragma once

#include "core/cow_vector.h"
#include "core/decoded_audio.h"
#include "engine/project/keyframe_identity.h"

#include <ostream>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {

// Where in its source a clip plays and how it sounds: a clip's values and each automation point's.
struct audio_mix {
    double source_offset = 0.0;
    float gain = 1.0f;
    float pan = 0.0f;
    float eq_low_gain = 0.0f;
    float eq_mid_gain = 0.0f;
    float eq_high_gain = 0.0f;

    friend bool operator==(const audio_mix&, const audio_mix&) = default;
};

// Automation point of an audio clip.
struct audio_control_keyframe : audio_mix {
    double time = 0.0;  // seconds from the scene's start
    bool active = true;
    keyframe_identity identity;

    friend bool operator==(const audio_control_keyframe&, const audio_control_keyframe&) = default;
};

// A project audio entry, or an audio clip placed in a scene.
struct audio_track : audio_mix {
    std::string id;
    std::string source_audio_id;  // clip: the project entry it plays (else `id`)
    std::string name;
    std::string path;
    double clip_start_time = 0.0;
    double clip_end_time = 0.0;
    double playback_speed = 1.0;
    bool loop = false;
    bool enabled = true;
    core::cow_vector<audio_control_keyframe> control_keyframes;
    // Run time only, never written; copies share the decoded sound read-only.
    runtime::decoded_audio decoded;

    // Compares the saved fields; the decoded audio is not part of the record.
    friend bool operator==(const audio_track& a, const audio_track& b);
};

}  // namespace velmar::gamedev::engine

namespace velmar::gamedev::engine::project_format {

class tokenizer;

audio_track read_audio_track(tokenizer& tok);
audio_control_keyframe read_audio_control_keyframe(tokenizer& tok);
// Level 1 for project audio, 2 for a scene's clips.
std::ostream& write_audio_track(std::ostream& out, const audio_track& track, int level);
// One control keyframe block, as its track writes it.
std::ostream& write_keyframe(std::ostream& out, const audio_control_keyframe& key, int level);

}  // namespace velmar::gamedev::engine::project_format
