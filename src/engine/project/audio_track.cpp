#include "engine/project/audio_track.h"

#include <tuple>

namespace velmar::gamedev::engine {

namespace {

template <typename Track>  // audio_track or const audio_track
auto saved_fields(Track& t) {
    return std::tie(t.id, t.source_audio_id, t.name, t.path, t.clip_start_time, t.clip_end_time, t.source_offset,
                    t.playback_speed, t.gain, t.pan, t.eq_low_gain, t.eq_mid_gain, t.eq_high_gain, t.loop,
                    t.enabled, t.control_keyframes);
}

}  // namespace

audio_track::audio_track(const audio_track& other) { *this = other; }

audio_track::audio_track(audio_track&& other) noexcept { *this = std::move(other); }

audio_track& audio_track::operator=(const audio_track& other) {
    if (this == &other) return *this;
    saved_fields(*this) = saved_fields(other);
    decoded.copy_without_clip(other.decoded);
    return *this;
}

audio_track& audio_track::operator=(audio_track&& other) noexcept {
    if (this == &other) return *this;
    id = std::move(other.id);
    source_audio_id = std::move(other.source_audio_id);
    name = std::move(other.name);
    path = std::move(other.path);
    clip_start_time = other.clip_start_time;
    clip_end_time = other.clip_end_time;
    source_offset = other.source_offset;
    playback_speed = other.playback_speed;
    gain = other.gain;
    pan = other.pan;
    eq_low_gain = other.eq_low_gain;
    eq_mid_gain = other.eq_mid_gain;
    eq_high_gain = other.eq_high_gain;
    loop = other.loop;
    enabled = other.enabled;
    control_keyframes = std::move(other.control_keyframes);
    decoded.move_without_clip(std::move(other.decoded));
    return *this;
}

bool operator==(const audio_track& a, const audio_track& b) { return saved_fields(a) == saved_fields(b); }

}  // namespace velmar::gamedev::engine
