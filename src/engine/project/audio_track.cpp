/*
 * Compares audio tracks by their saved data: the audio_mix base first, then the track's own
 * fields.
 */
#include "engine/project/audio_track.h"

#include <tuple>

namespace velmar::gamedev::engine {

namespace {

template <typename Track>  // audio_track or const audio_track
auto saved_fields(Track& t) {
    // The tuple holds references, so nothing is copied. A saved field missing here would be
    // ignored by equality.
    return std::tie(t.id, t.source_audio_id, t.name, t.path, t.clip_start_time, t.clip_end_time, t.playback_speed,
                    t.loop, t.enabled, t.control_keyframes);
}

}  // namespace

bool operator==(const audio_track& a, const audio_track& b) {
    return static_cast<const audio_mix&>(a) == static_cast<const audio_mix&>(b) && saved_fields(a) == saved_fields(b);
}

}  // namespace velmar::gamedev::engine
