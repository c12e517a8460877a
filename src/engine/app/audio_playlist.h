#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/playback/playback_state.h"

namespace velmar::gamedev::runtime {
class audio_player;
}

namespace velmar::gamedev::engine {

// What one editor frame sees of playback.
struct audio_playback_view {
    playback_state state = playback_state::stopped;
    bool main_audio_playing = false;
    bool clips_playing = false;
    float position = 0.0f;
    float end = 0.0f;          // the playback end time of the frame
    std::string main_audio;    // the runtime's main audio text
};

// Plays the project's audio tracks one after another when the timeline reaches its end. The
// latch makes it advance once per end: it is set when the next track starts and cleared as soon
// as playback is no longer stopped at the end.
struct audio_playlist {
    std::uint64_t index = 0;
    bool latched = false;

    // The track to start now, if any (the index already moved to it).
    std::optional<std::uint64_t> step(const audio_playback_view& view, std::uint64_t track_count);
};

// The audio editor's status line for the track it shows, outside the composer.
struct audio_track_status {
    std::string text;
    float progress = 0.0f;
    float duration = 0.0f;
};

// Track `shown` (its duration in seconds) against the playlist position.
audio_track_status playlist_track_status(const audio_playback_view& view, std::uint64_t playlist_index,
                                         std::uint64_t shown, double track_duration);

// What the composer's preview is doing.
struct audio_preview_view {
    bool loaded = false;
    std::uint64_t track = 0;
    std::int32_t state = 0;  // 0 stopped, 1 playing, 2 paused
    runtime::audio_player* player = nullptr;  // may be absent
    bool completed = false;
    float position = 0.0f;
    float duration = 0.0f;
    std::string status;
};

// The composer's status: as above, plus the editor's display kind (1 ready, 2 previewing,
// 3 paused, 4 completed, 5 message).
struct audio_preview_status : audio_track_status {
    std::int32_t display_kind = 1;
};

audio_preview_status preview_track_status(const audio_preview_view& preview, std::uint64_t shown,
                                          double track_duration);

// A composer preview that reached its end (within 0.05 s) stops and counts as completed.
bool preview_reached_end(const audio_preview_view& preview);

}  // namespace velmar::gamedev::engine
