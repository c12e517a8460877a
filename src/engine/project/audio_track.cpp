#include "engine/project/audio_track.h"

#include <tuple>

namespace velmar::gamedev::engine {

namespace {

template <typename Track>  // audio_track or const audio_track
auto saved_fields(Track& t) {
    return std::tie(t.id, t.source_audio_id, t.name, t.path, t.clip_start_time, t.clip_end_time, t.playback_speed,
                    t.loop, t.enabled, t.control_keyframes);
}

}  // namespace

audio_track::audio_track(const audio_track& other) { *this = other; }

audio_track::audio_track(audio_track&& other) noexcept { *this = std::move(other); }

audio_track& audio_track::operator=(const audio_track& other) {
    if (this == &other) return *this;
    static_cast<audio_mix&>(*this) = other;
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
    playback_speed = other.playback_speed;
    static_cast<audio_mix&>(*this) = other;
    loop = other.loop;
    enabled = other.enabled;
    control_keyframes = std::move(other.control_keyframes);
    decoded.move_without_clip(std::move(other.decoded));
    return *this;
}

bool operator==(const audio_track& a, const audio_track& b) {
    return static_cast<const audio_mix&>(a) == static_cast<const audio_mix&>(b) && saved_fields(a) == saved_fields(b);
}

}  // namespace velmar::gamedev::engine
