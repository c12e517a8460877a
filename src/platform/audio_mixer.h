#pragma once

#include "core/decoded_audio.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velmar::gamedev::runtime {

// The one output stream every player feeds: each player is a voice with its own position,
// gain, pan and pause state, mixed into interleaved 16-bit stereo at output_rate. The output
// device's thread calls mix(); players change voices from other threads under the lock.
class audio_mixer {
public:
    static constexpr std::uint32_t output_rate = 44100;
    static constexpr int output_channels = 2;
    using voice_id = std::uint64_t;  // 0 is no voice

    struct voice_state {
        bool exists = false;
        bool paused = false;
        bool finished = false;      // every frame of the clip has been mixed
        std::uint64_t consumed = 0;  // clip frames mixed since the voice started
    };

    audio_mixer();
    audio_mixer(const audio_mixer&) = delete;
    audio_mixer& operator=(const audio_mixer&) = delete;

    // A playing voice from start_frame of pcm (any rate; mono, stereo or more channels, of
    // which the first two are used). Volume as the players take it: negative is full level.
    voice_id add_voice(std::shared_ptr<const pcm_clip> pcm, std::uint32_t start_frame, float volume, float pan);
    // Once it returns, mix() no longer reads the voice.
    void remove_voice(voice_id id);
    bool set_paused(voice_id id, bool paused);
    void set_volume(voice_id id, float volume);
    void set_pan(voice_id id, float pan);
    voice_state state(voice_id id) const;
    std::size_t voice_count() const;

    // Fills frames stereo frames; silence where no voice plays.
    void mix(std::int16_t* out, std::uint32_t frames);

    // While held, mix() waits: voices started under one hold start on the same output frame.
    std::unique_lock<std::recursive_mutex> hold() const { return std::unique_lock(lock); }

private:
    struct voice {
        voice_id id = 0;
        std::shared_ptr<const pcm_clip> pcm;
        const std::int16_t* samples = nullptr;
        std::uint32_t frame_count = 0;
        int channels = 0;
        std::uint64_t position = 0;  // clip frames, 32.32 fixed point
        std::uint64_t step = 0;      // clip frames per output frame, 32.32
        std::uint64_t start = 0;     // position at the start, 32.32
        float left = 1.0f;
        float right = 1.0f;
        float volume = 1.0f;
        float pan = 0.0f;
        bool paused = false;
    };

    voice* find(voice_id id);
    const voice* find(voice_id id) const;
    static void update_gains(voice& v);

    mutable std::recursive_mutex lock;
    std::vector<voice> voices;
    voice_id next_id = 1;
};

// Player volume and pan as channel gains: volume clamped to 0..1 (negative: 1; NaN: 0); pan
// clamped to -1..1 (NaN: centre) takes the far side down linearly, the near side stays whole.
inline void voice_gains(float volume, float pan, float& left, float& right) {
    float g = volume < 0.0f ? 1.0f : (volume > 1.0f ? 1.0f : volume);
    if (!(g == g)) g = 0.0f;
    float p = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    if (!(p == p)) p = 0.0f;
    left = g * (p > 0.0f ? 1.0f - p : 1.0f);
    right = g * (p < 0.0f ? 1.0f + p : 1.0f);
}

}  // namespace velmar::gamedev::runtime
