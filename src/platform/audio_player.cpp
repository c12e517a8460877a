/*
 * Plays a decoded clip as a voice of the shared mixer and keeps the player's own view of it: start
 * frame, volume, pan and the playing, paused and finished flags. play makes a new voice from the
 * stored start frame, and seek moves that frame and calls play again if sound was running. Time is
 * computed from the frames the mixer has consumed. The end of a clip is noticed when position() is
 * called, not by a callback.
 */
#include "platform/audio_player.h"

#include "platform/audio_output.h"

#include <algorithm>
#include <cstring>

namespace velmar::gamedev::runtime {

// Harmless when no voice is open. The start frame, volume and pan are kept for the next play.
void wave_out_device::close() {
    if (voice != 0) audio_output_mixer().remove_voice(voice);
    voice = 0;
}

std::unique_ptr<audio_player> audio_player::create(const decoded_audio* audio) {
    if (audio == nullptr || !audio->clip) return nullptr;
    std::unique_ptr<audio_player> player(new audio_player());
    player->pcm = audio->clip;  // read-only, so the player shares it
    player->clip_duration = audio->duration;
    return player;
}

// The mixer holds its own reference to the clip, so the voice would go on sounding if it were not
// removed here.
audio_player::~audio_player() { device.close(); }

int audio_player::play(audio_player* p) {
    if (p == nullptr || !p->pcm || p->pcm->data.empty() || p->pcm->data.size() > 0xFFFFFFFFull) return -1;
    // The old voice goes first, so playing twice restarts the clip from start_frame instead of
    // layering it.
    p->device.close();
    if (!ensure_audio_output()) return -1;
    const std::uint32_t start = std::min(p->device.start_frame, p->pcm->frame_count);
    p->device.voice = audio_output_mixer().add_voice(p->pcm, start, p->device.volume, p->device.pan);
    // The mixer answers 0 for a format it cannot mix, such as samples that are not 16-bit.
    if (p->device.voice == 0) return -1;
    p->playing = true;
    p->paused = false;
    p->finished = false;
    const std::uint32_t rate = p->pcm->format.samples_per_second;
    p->position_base = rate != 0 ? static_cast<double>(p->device.start_frame) / rate : 0.0;
    return 0;
}

int audio_player::seek(audio_player* p, double t) {
    if (p == nullptr || !p->pcm || p->pcm->format.samples_per_second == 0) return -1;
    const double rate = p->pcm->format.samples_per_second;
    // Without a positive duration the limit is 0, which sends every seek to the start.
    const double limit = p->clip_duration > 0.0 ? p->clip_duration : 0.0;
    // NaN goes to the start; the clamp keeps the frame conversion in range.
    const double a = t > 0.0 ? std::min(t, limit) : 0.0;
    // Bounded by the frame count too, as the stated duration may be longer than the data. In a
    // 3-second clip at 44100 Hz, 2.5 seconds is frame 110250.
    const double frame = std::min(rate * a, static_cast<double>(p->pcm->frame_count));
    p->device.start_frame = static_cast<std::uint32_t>(frame);
    // Must be read before the flags are cleared below. A paused player does not count as playing:
    // after the seek it is stopped, and play, not resume, starts it from the new frame.
    const bool was_playing = p->playing && !p->paused;
    p->device.close();
    p->paused = false;
    p->playing = false;
    p->position_base = a;
    p->finished = p->device.start_frame >= p->pcm->frame_count;
    if (was_playing && !p->finished) return play(p);
    return 0;
}

// Adds the start frame to the frames consumed since: start 44100 and 22050 consumed at 44100 Hz is
// 1.5 seconds. It reads pcm without a check, so callers make sure there is a clip.
double audio_player::played_seconds() const {
    const std::uint32_t rate = pcm->format.samples_per_second;
    if (device.voice == 0 || rate == 0) return 0.0;
    const audio_mixer::voice_state s = audio_output_mixer().state(device.voice);
    if (!s.exists) return 0.0;
    return (static_cast<double>(device.start_frame) + static_cast<double>(s.consumed)) / rate;
}

double audio_player::position(audio_player* p) {
    if (p == nullptr || !p->pcm) return -1.0;
    // The value pause() stored, so the time stands still while paused.
    if (p->paused) return p->position_base;
    if (p->playing) {
        const double played = p->played_seconds();
        // Either the voice has run out of frames or the time has reached the stated duration. The
        // first such call sets finished, and later calls keep answering the full duration.
        const bool done = p->device.voice != 0 && audio_output_mixer().state(p->device.voice).finished;
        if (done || (p->clip_duration > 0.0 && played >= p->clip_duration)) {
            p->finished = true;
            p->playing = false;
            return p->clip_duration;
        }
        return played;
    }
    return p->finished ? p->clip_duration : 0.0;
}

double audio_player::duration(const audio_player* p) { return p != nullptr ? p->clip_duration : -1.0; }

// Fills out with a mono mix of the frames just before the current position, oldest first. out
// needs room for recent_sample_window floats; the return value says how many were written, fewer
// near the start of the clip.
std::uint32_t audio_player::recent_samples(audio_player* p, float* out) {
    if (p == nullptr || !p->pcm || out == nullptr || p->pcm->data.empty() || p->pcm->format.block_align == 0) return 0;
    const pcm_clip& clip = *p->pcm;
    // Asking for the position can itself mark the player finished; the samples then come from the
    // end of the clip.
    const double frames_played = std::max(position(p), 0.0) * clip.format.samples_per_second;
    const std::uint32_t end = static_cast<std::uint32_t>(std::min(frames_played, static_cast<double>(clip.frame_count)));
    if (end == 0) return 0;
    const std::uint32_t count = std::min(end, recent_sample_window);
    const int channels = std::max<int>(clip.format.channels, 1);
    const std::size_t available = clip.data.size() / 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t first = static_cast<std::size_t>(end - count + i) * clip.format.channels;
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) {
            std::int16_t s = 0;
            // A sample beyond the data stays 0, so a clip shorter than its frame count reads as
            // silence there.
            if (first + c < available) std::memcpy(&s, clip.data.data() + (first + c) * 2, 2);
            sum += static_cast<float>(s) / 32768.0f;
        }
        // The mean of the channels, so 0.5 left and -0.5 right give 0.
        out[i] = sum / static_cast<float>(channels);
    }
    return count;
}

int audio_player::pause(audio_player* p) {
    if (p == nullptr || !p->device.is_open() || !p->playing || p->paused) return -1;
    audio_mixer& mixer = audio_output_mixer();
    // The voice is stopped before its time is read; otherwise the mixer could move on between the
    // two and the stored position would be too early.
    if (!mixer.set_paused(p->device.voice, true)) return -1;
    p->position_base = p->played_seconds();
    p->paused = true;
    return 0;
}

int audio_player::resume(audio_player* p) {
    if (p == nullptr || !p->device.is_open() || !p->playing || !p->paused) return -1;
    // The same voice goes on from the position it kept in the mixer, so no new one is made.
    if (!audio_output_mixer().set_paused(p->device.voice, false)) return -1;
    p->paused = false;
    return 0;
}

void audio_player::set_volume(audio_player* p, float volume) {
    if (p == nullptr) return;
    // Stored even when no voice is open, so that the next play starts with it; an open voice
    // changes at once.
    p->device.volume = volume;
    if (p->device.is_open()) audio_output_mixer().set_volume(p->device.voice, volume);
}

void audio_player::set_pan(audio_player* p, float pan) {
    if (p == nullptr) return;
    p->device.pan = pan;
    if (p->device.is_open()) audio_output_mixer().set_pan(p->device.voice, pan);
}

}  // namespace velmar::gamedev::runtime
