#pragma once

#include "core/decoded_audio.h"
#include "platform/audio_mixer.h"

#include <cstdint>
#include <memory>

namespace velmar::gamedev::runtime {

// A player's place on the shared output: its voice in the mixer (none while closed), and
// the settings the next play uses.
struct wave_out_device {
    audio_mixer::voice_id voice = 0;
    float volume = 1.0f;  // 0..1; negative plays at full level
    float pan = 0.0f;     // -1 left .. 1 right
    std::uint32_t start_frame = 0;

    bool is_open() const { return voice != 0; }
    // Takes the voice out of the mixer; volume, pan and start frame stay.
    void close();
};

// Plays one decoded clip as a voice of the process-wide mixer. The player keeps its own copy
// of the PCM, so the record it came from may change or go. Every operation takes a possibly
// null player and answers -1 (or 0 samples) instead of failing. Main thread only.
class audio_player {
public:
    static constexpr std::uint32_t recent_sample_window = 2048;

    // None when audio is null or has no clip.
    static std::unique_ptr<audio_player> create(const decoded_audio* audio);
    ~audio_player();

    // Starts from device.start_frame; 0, or -1 (also when the output cannot be opened).
    static int play(audio_player* player);
    // Moves the start to seconds (clamped to 0..duration); a playing player plays on from there.
    static int seek(audio_player* player, double seconds);
    // Seconds played; at the end marks the player finished and answers the duration.
    static double position(audio_player* player);
    static double duration(const audio_player* player);
    // Up to 2048 mono values (-1..1) ending at the play position; out holds at least 2048.
    static std::uint32_t recent_samples(audio_player* player, float* out);

    // Pause keeps the voice and remembers the position reached; resume continues from it.
    static int pause(audio_player* player);
    static int resume(audio_player* player);
    // Applied at once to a sounding voice, and to every later play.
    static void set_volume(audio_player* player, float volume);
    static void set_pan(audio_player* player, float pan);

    wave_out_device device;
    bool finished = false;
    bool playing = false;
    double position_base = 0.0;  // seconds at start_frame when play began; while paused, the position
    bool paused = false;

private:
    audio_player() = default;
    double played_seconds() const;

    std::shared_ptr<const pcm_clip> pcm;
    double clip_duration = 0.0;
};

}  // namespace velmar::gamedev::runtime
