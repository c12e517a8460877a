#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/decoded_audio.h"
#include "engine/playback/decoded_clip_memo.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine::playback {

// One sounding timeline audio clip: its decoded file, its player and what the
// last update saw of it (for carry-over across keys and jump detection).
struct timeline_clip_player {
    std::string key;
    std::string clip_id;
    std::string file;  // resolved path, UTF-8
    std::string source_id;
    double start_position = 0.0;  // source position at the clip's start
    double source_position = 0.0;
    double scene_time = 0.0;
    double clip_start = 0.0;
    double clip_end = 0.0;  // the effective end
    std::uint64_t clip_index = 0;
    double duration = 0.0;
    double speed = 1.0;
    bool loop = false;
    float gain = 1.0f;
    float pan = 0.0f;
    float eq_low = 0.0f;
    float eq_mid = 0.0f;
    float eq_high = 0.0f;
    bool used = false;  // touched by the current update
    bool load_failed = false;
    double last_source_position = 0.0;
    double last_position = 0.0;
    double last_player_position = 0.0;
    bool has_history = false;
    runtime::decoded_audio audio;
    core::file_identity decoded_from;  // the file as it was when `audio` was decoded
    std::unique_ptr<runtime::audio_player> player;
    // What `file` was resolved from: a clip that keeps its path is not looked up on disk every frame.
    std::string resolved_from_path;
    std::string resolved_from_project;
};

}  // namespace velmar::gamedev::engine::playback
