/*
 * Mixes voices into one 16-bit stereo stream. add_voice turns a clip into a position and a step in
 * 32.32 fixed point plus two channel gains; mix advances the positions and adds the scaled samples
 * into a float buffer, converted to 16 bits at the end. The voice list is shared between threads,
 * so public methods take the lock before they touch it. A voice that reaches its end stays in the
 * list, silent, until remove_voice.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cstring>

namespace velmar::gamedev::runtime {
namespace {

// Bounds the accumulator on the stack of mix: 256 stereo frames are 512 floats.
constexpr std::uint32_t chunk_frames = 256;

// index counts 16-bit samples, not bytes. memcpy reads them without needing the byte buffer to be
// aligned.
inline std::int16_t sample_at(const std::uint8_t* bytes, std::size_t index) {
    std::int16_t s;
    std::memcpy(&s, bytes + index * 2, 2);
    return s;
}

// Nearest integer with halves away from zero, clamped to 16 bits.
inline std::int16_t to_output(float v) {
    // The clamp must come before the cast, since converting a float outside the 16-bit range is
    // undefined. The cast cuts toward zero, so 2.5 becomes 3 and -2.5 becomes -3.
    v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
    return static_cast<std::int16_t>(v < 0.0f ? v - 0.5f : v + 0.5f);
}

}  // namespace

audio_mixer::audio_mixer() { voices.reserve(64); }

audio_mixer::voice_id audio_mixer::add_voice(std::shared_ptr<const pcm_clip> pcm, std::uint32_t start_frame,
                                             float volume, float pan) {
    if (!pcm) return 0;
    const wave_format& f = pcm->format;
    if (f.channels == 0 || f.bits_per_sample != 16 || f.block_align != f.channels * 2 || f.samples_per_second == 0)
        return 0;
    voice v;
    // Takes the smaller of the stated length and what the data holds, so mix stays inside the
    // buffer: 1000 stated frames of 4 bytes with 2000 bytes of data give 500.
    v.frame_count = static_cast<std::uint32_t>(std::min<std::size_t>(pcm->frame_count, pcm->data.size() / f.block_align));
    v.channels = f.channels;
    // A 22050 Hz clip gets half a frame per output frame, so each of its frames is heard twice; at
    // 44100 Hz the step is exactly 1 << 32.
    v.step = (static_cast<std::uint64_t>(f.samples_per_second) << 32) / output_rate;
    v.start = static_cast<std::uint64_t>(std::min(start_frame, v.frame_count)) << 32;
    v.position = v.start;
    v.volume = volume;
    v.pan = pan;
    update_gains(v);
    v.pcm = std::move(pcm);
    std::lock_guard guard(lock);
    // Ids count up and are not reused, so an id kept after its voice was removed finds nothing.
    v.id = next_id++;
    voices.push_back(std::move(v));
    return voices.back().id;
}

void audio_mixer::remove_voice(voice_id id) {
    std::lock_guard guard(lock);
    voices.erase(std::remove_if(voices.begin(), voices.end(), [id](const voice& v) { return v.id == id; }),
                 voices.end());
}

bool audio_mixer::set_paused(voice_id id, bool paused) {
    std::lock_guard guard(lock);
    voice* v = find(id);
    if (v == nullptr) return false;
    v->paused = paused;
    return true;
}

void audio_mixer::set_volume(voice_id id, float volume) {
    std::lock_guard guard(lock);
    if (voice* v = find(id)) {
        v->volume = volume;
        update_gains(*v);
    }
}

void audio_mixer::set_pan(voice_id id, float pan) {
    std::lock_guard guard(lock);
    if (voice* v = find(id)) {
        v->pan = pan;
        update_gains(*v);
    }
}

audio_mixer::voice_state audio_mixer::state(voice_id id) const {
    std::lock_guard guard(lock);
    const voice* v = find(id);
    if (v == nullptr) return {};
    voice_state s;
    s.exists = true;
    s.paused = v->paused;
    s.finished = (v->position >> 32) >= v->frame_count;
    // A step above one frame can carry the position past the end: with a step of 3, a 100-frame
    // clip stops at 102, which is cut to 100 here.
    s.consumed = (std::min<std::uint64_t>(v->position >> 32, v->frame_count)) - (v->start >> 32);
    return s;
}

std::size_t audio_mixer::voice_count() const {
    std::lock_guard guard(lock);
    return voices.size();
}

void audio_mixer::mix(std::int16_t* out, std::uint32_t frames) {
    std::lock_guard guard(lock);
    float acc[chunk_frames * 2];
    while (frames > 0) {
        const std::uint32_t n = std::min(frames, chunk_frames);
        std::fill(acc, acc + n * 2, 0.0f);
        for (voice& v : voices) {
            if (v.paused) continue;
            const std::uint8_t* bytes = v.pcm->data.data();
            // A mono clip feeds its one sample to both sides.
            const std::size_t second = v.channels > 1 ? 1 : 0;
            const float left = v.left;
            const float right = v.right;
            std::uint64_t pos = v.position;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint64_t frame = pos >> 32;
                // The position stays at or past the end, which is how state() knows the voice has
                // finished.
                if (frame >= v.frame_count) break;
                const std::size_t base = static_cast<std::size_t>(frame) * static_cast<std::size_t>(v.channels);
                acc[2 * i] += static_cast<float>(sample_at(bytes, base)) * left;
                acc[2 * i + 1] += static_cast<float>(sample_at(bytes, base + second)) * right;
                pos += v.step;
            }
            v.position = pos;
        }
        // Clamping waits until the voices are summed, so 30000 and 30000 give 32767, but 30000 and
        // -10000 still give 20000.
        for (std::uint32_t i = 0; i < n * 2; ++i) out[i] = to_output(acc[i]);
        out += n * 2;
        frames -= n;
    }
}

// Call with the lock held, and drop the pointer before releasing it: adding or removing a voice
// can move the others.
audio_mixer::voice* audio_mixer::find(voice_id id) {
    for (voice& v : voices)
        if (v.id == id) return &v;
    return nullptr;
}

const audio_mixer::voice* audio_mixer::find(voice_id id) const {
    for (const voice& v : voices)
        if (v.id == id) return &v;
    return nullptr;
}

// Has to follow each change of volume or pan, because mix reads just the two resulting gains.
void audio_mixer::update_gains(voice& v) { voice_gains(v.volume, v.pan, v.left, v.right); }

}  // namespace velmar::gamedev::runtime
