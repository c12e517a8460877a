// Each editor frame: the playlist of project audio tracks, the timeline's length and playhead, the audio
// editor's status line and the visualizers' waveform and spectrum.
#include <algorithm>
#include <cstdint>

#include "engine/app/active_audio_source.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/gui_audio_visualizer.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Copies what the playlist and the status line read into one plain view. A missing main player
// counts as not playing.
audio_playback_view playback_view(const playback::runtime_context& ctx, float end) {
    audio_playback_view v;
    v.state = ctx.playback_state;
    v.main_audio_playing = ctx.main_player && ctx.main_player->playing;
    v.clips_playing = ctx.audio_running;
    v.position = ctx.position;
    v.end = end;
    v.main_audio = ctx.now_playing_path;
    return v;
}

}  // namespace

bool editor_workspace::shows_audio_visuals() const { return audio_visualizer != nullptr; }

void editor_workspace::show_audio_visuals(const audio_visual_feedback& visuals) {
    if (audio_visualizer == nullptr) return;
    audio_visualizer->samples.assign(visuals.waveform.begin(), visuals.waveform.end());
    audio_visualizer->bands.assign(visuals.bands.begin(), visuals.bands.end());
}

// Outside the composer the playlist picks what sounds and the playhead follows the runtime; in the
// composer the track preview takes that place. Playback moves on first, and the status line and
// the visuals are worked out after it.
void editor_workspace::audio_feedback(float end) {
    playback::runtime_context& ctx = *app_.runtime();
    const std::vector<audio_track>& tracks = document().resources.audio_tracks;
    const bool composer = app_.workspace() == workspace_mode::composer;
    const audio_playback_view view = playback_view(ctx, end);
    audio_preview_view preview = audio_preview();

    if (!composer) {
        // step gives an index when another track is due. That track is opened before the transport
        // is set to playing.
        if (const auto next = playlist.step(view, tracks.size())) {
            open_playlist_track(*next);
            if (ctx.transport) ctx.transport->set_state(playback_state::playing, true);
        }
        if (timeline != nullptr) {
            // The duration goes in first because the clamp below takes its upper limit from it.
            timeline->set_duration(end);
            timeline->current_time = std::clamp(ctx.position, 0.0f, timeline->duration);
        }
    } else {
        if (preview_reached_end(preview)) {
            // Ending the preview makes the view taken above stale, so it is read again for the
            // status line and the visuals.
            end_audio_preview();
            preview = audio_preview();
        }
        if (timeline != nullptr) timeline->set_duration(end);
    }

    // The editor's selection can outlast a shorter track list, so it is checked before it indexes
    // tracks.
    if (audio_editor != nullptr && audio_editor->selected_index < tracks.size()) {
        const std::uint64_t shown = audio_editor->selected_index;
        const double duration = tracks[shown].decoded.duration;
        audio_track_status status;
        if (composer) {
            const audio_preview_status s = preview_track_status(preview, shown, duration);
            audio_editor->playback_state = s.display_kind;
            audio_editor->layout();
            status = s;
        } else {
            status = playlist_track_status(view, playlist.index, shown, duration);
        }
        audio_editor->set_playback_position(status.progress, status.duration);
        audio_editor->set_status(status.text);
    }

    active_audio_source source = find_active_audio_source(ctx);
    // In the composer a preview with a player takes precedence over whatever source the runtime
    // reports.
    if (composer && preview.player != nullptr) source = {preview.player, preview.position, preview.duration};
    // A negative duration becomes 0, which also forces the position to 0 and keeps the clamp's
    // limits in order.
    const float duration = std::max(source.duration, 0.0f);
    show_audio_position(duration, std::clamp(source.position, 0.0f, duration));

    gui_audio_visualizer* editor_visualizer =
        audio_editor != nullptr ? audio_editor->edit_space.visualizer.control : nullptr;
    // Sampling is skipped when there is no sound source or neither visualizer exists to show it.
    if (source.player == nullptr || (editor_visualizer == nullptr && !shows_audio_visuals())) return;
    // The call returns how many samples the buffer now holds, and just that many go on to the
    // analysis.
    const std::uint32_t n = runtime::audio_player::recent_samples(source.player, recent_samples_.data());
    audio_visuals_.take(recent_samples_.data(), n);
    show_audio_visuals(audio_visuals_);
    if (editor_visualizer != nullptr) {
        editor_visualizer->samples.assign(audio_visuals_.waveform.begin(), audio_visuals_.waveform.end());
        editor_visualizer->bands.assign(audio_visuals_.bands.begin(), audio_visuals_.bands.end());
    }
}

}  // namespace velmar::gamedev::engine::gui
