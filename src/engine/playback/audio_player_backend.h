#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/decoded_audio.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine::playback {

// Every audio operation the playback runtime makes on its players: the platform's mixer voices
// by default, a fake in tests that sets positions and records calls. Every operation takes a
// possibly null player and answers as the platform player does. Main thread only.
class audio_player_backend {
public:
    virtual ~audio_player_backend() = default;

    // 0 on success (target holds the clip), -1 on failure (target untouched, reason saying why).
    virtual int decode(const std::string& utf8_path, runtime::decoded_audio& target, std::string& reason) = 0;
    // None when the audio has no clip.
    virtual std::unique_ptr<runtime::audio_player> create(const runtime::decoded_audio& audio) = 0;
    virtual int play(runtime::audio_player* player) = 0;
    virtual int seek(runtime::audio_player* player, double seconds) = 0;
    // Seconds played; at the end marks the player finished and answers the duration.
    virtual double position(runtime::audio_player* player) = 0;
    virtual int pause(runtime::audio_player* player) = 0;
    virtual int resume(runtime::audio_player* player) = 0;
    virtual void set_volume(runtime::audio_player* player, float volume) = 0;
    virtual void set_pan(runtime::audio_player* player, float pan) = 0;
    virtual bool output_open(const runtime::audio_player* player) = 0;
    // Closes the output; playing, paused, the paused position and the start offset are cleared
    // and the player counts as finished.
    virtual void stop(runtime::audio_player* player) = 0;
    // While held, players started from this thread start on the same output sample.
    virtual std::unique_lock<std::recursive_mutex> hold() = 0;
};

// The process's one output device and mixer.
audio_player_backend& platform_audio_backend();

}  // namespace velmar::gamedev::engine::playback
