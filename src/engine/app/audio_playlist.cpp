/*
 * Decides when the playlist moves on and what status text, progress and length a track shows. The
 * functions work on per-frame snapshots and start or stop nothing themselves; only step changes
 * state, the playlist's index and latch. It relies on being called again after playback leaves the
 * end, since that call clears the latch.
 */
#include "engine/app/audio_playlist.h"

namespace velmar::gamedev::engine {

namespace {

bool stopped_at_end(const audio_playback_view& v) {
    // With an end of 10, a stop at 9.75 or later counts; an end of 0 never does.
    return v.state == playback_state::stopped && !v.main_audio_playing && !v.clips_playing && v.end > 0.0f &&
           v.position >= v.end - 0.25f;
}

bool playlist_active(const audio_playback_view& v) {
    return !v.main_audio.empty() || v.position > 0.0f || v.state != playback_state::stopped;
}

}  // namespace

std::optional<std::uint64_t> audio_playlist::step(const audio_playback_view& view, std::uint64_t track_count) {
    if (!stopped_at_end(view)) {
        latched = false;
        return std::nullopt;
    }
    if (latched) return std::nullopt;
    const std::uint64_t next = index + 1;
    // After the last track the index stays put and the latch stays clear, so a track added later
    // can still start.
    if (next >= track_count) return std::nullopt;
    latched = true;
    index = next;
    return next;
}

audio_track_status playlist_track_status(const audio_playback_view& view, std::uint64_t playlist_index,
                                         std::uint64_t shown, double track_duration) {
    float e = static_cast<float>(track_duration);
    // The negated test also catches a NaN duration; only the playlist's current track can borrow
    // the timeline end.
    if (!(e > 0.0f) && shown == playlist_index) e = view.end;
    const bool active = playlist_active(view);
    const char* waiting = active ? "Queued" : "Ready";
    if (shown < playlist_index) return {"Completed", e, e};
    if (shown > playlist_index) return {waiting, 0.0f, e};
    if (view.state == playback_state::playing) return {"Playing", view.position, e};
    if (view.state == playback_state::paused) return {"Paused", view.position, e};
    // Without the active check, a 0.2 s track at position 0 would pass (0 >= -0.05) and read as
    // completed before it ran.
    if (active && e > 0.0f && view.position >= e - 0.25f) return {"Completed", e, e};
    return {waiting, 0.0f, e};
}

audio_preview_status preview_track_status(const audio_preview_view& preview, std::uint64_t shown,
                                          double track_duration) {
    const float e = static_cast<float>(track_duration);
    audio_preview_status s;
    if (!preview.loaded || shown != preview.track) {
        s.text = "Ready";
        s.duration = e;
        return s;
    }
    s.duration = e > 0.0f ? e : preview.duration;
    s.progress = preview.position;
    if (preview.state == 1) {
        s.text = "Previewing";
        s.display_kind = 2;
    } else if (preview.state == 2) {
        s.text = "Paused";
        s.display_kind = 3;
    } else if (!preview.status.empty()) {
        // A message outranks completion and resets progress, but playing and paused outrank the
        // message.
        s.text = preview.status;
        s.progress = 0.0f;
        s.display_kind = 5;
    } else if (preview.completed) {
        s.text = "Completed";
        s.progress = s.duration;
        s.display_kind = 4;
    } else {
        s.text = preview.player != nullptr ? "Ready to preview" : "Ready";
    }
    return s;
}

bool preview_reached_end(const audio_preview_view& preview) {
    return preview.state == 1 && preview.duration > 0.0f && preview.position >= preview.duration - 0.05f;
}

}  // namespace velmar::gamedev::engine
