// The audio editor's track list and preview actions. The loaded preview follows its track through moves
// and deletions, and by the track's id through their undo and redo, so the preview never plays one track
// while the list shows it on another.
#include "engine/gui/workspace/editor_workspace.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/edit_history.h"
#include "engine/editing/resource_deletion.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The playback states the audio editor enables its buttons by.
enum editor_playback : int { stopped = 1, previewing = 2, paused = 3, unavailable = 5 };

// Callers hand over the workspace's editor pointer as it is, so null means there is no editor to
// update. The layout comes last because it has to see the new state.
void show_preview_state(AudioEditor* editor, const std::string& status, int state) {
    if (editor == nullptr) return;
    editor->set_status(status);
    editor->playback_state = state;
    editor->layout();
}

}  // namespace

// Deleting starts with a question, so the action keeps the track's id instead of its index: by the
// time it runs, the same index may belong to another track.
void editor_workspace::delete_audio_track(std::uint64_t index) {
    const std::vector<audio_track>& tracks = document().resources.audio_tracks;
    if (index >= tracks.size()) return;
    const std::string id = tracks[index].id;
    ask_before_deleting(count_audio_track_uses(document(), id), "DELETE AUDIO TRACK", record_label(tracks[index]),
                        [this, id] { delete_audio_track_by_id(id); });
}

void editor_workspace::delete_audio_track_by_id(const std::string& id) {
    const std::optional<std::size_t> found = index_of_record(document().resources.audio_tracks, id);
    if (!found) {
        show_message("DELETE AUDIO TRACK", fmt::format("Audio track '{}' no longer exists.", id));
        return;
    }
    const std::uint64_t index = *found;
    // Counted before the edit, which removes the clips along with the track and would leave
    // nothing to count.
    const bool had_clips = count_audio_track_uses(document(), id) > 0;
    app_.history().execute_edit(app_.project(), timeline_change_kind::audio, {}, [&id](project& p) {
        delete_audio_track_and_uses(p, id);
        return timeline_command_result{true, true, timeline_change_kind::none, {}};
    });
    if (had_clips) {
        // The scenes lost clips: their rows and what plays follow.
        rebuild_timeline_entries();
        app_.sync_runtime(true);
    }
    // Removing a track pulls the later ones down by one place. With the preview on track 3,
    // deleting track 1 makes it 2, deleting track 3 resets it, and deleting track 5 leaves it
    // alone.
    if (preview_loaded) {
        if (preview_track_index == index) {
            reset_audio_preview();
        } else if (preview_track_index > index) {
            --preview_track_index;
        }
    }
    const std::vector<audio_track>& tracks = document().resources.audio_tracks;
    // Selects the track that moved into the gap, or the new last one: deleting index 2 of three
    // leaves two tracks and selects 1. The empty case is split off because size() - 1 would wrap
    // around at zero.
    current_audio_index = tracks.empty() ? 0 : std::min<std::uint64_t>(index, tracks.size() - 1);
    refresh_editors();
    if (audio_editor == nullptr) return;
    audio_editor->set_tracks(tracks);
    audio_editor->track_open = 0;
    audio_editor->layout();
}

// Swaps the track with one neighbour. Just the sign of direction counts, so -3 also moves it a
// single place up; zero, a bad index or a move past either end does nothing.
void editor_workspace::move_audio_track(std::uint64_t index, std::int32_t direction) {
    const std::uint64_t count = document().resources.audio_tracks.size();
    if (index >= count || direction == 0) return;
    if (direction < 0 && index == 0) return;
    if (direction > 0 && index + 1 >= count) return;
    const std::uint64_t other = direction < 0 ? index - 1 : index + 1;
    app_.history().execute_edit(app_.project(), timeline_change_kind::audio, {}, [index, other](project& p) {
        std::swap(p.resources.audio_tracks[index], p.resources.audio_tracks[other]);
        return timeline_command_result{true, true, timeline_change_kind::none, {}};
    });
    // A swap changes two positions, and the preview may sit on either. Previewing track 2 while
    // track 1 moves down to 2 turns the preview index into 1.
    if (preview_loaded) {
        if (preview_track_index == index) {
            preview_track_index = other;
        } else if (preview_track_index == other) {
            preview_track_index = index;
        }
    }
    current_audio_index = other;
    refresh_editors();
    if (audio_editor == nullptr) return;
    const std::vector<audio_track>& tracks = document().resources.audio_tracks;
    audio_editor->set_tracks(tracks);
    audio_editor->select_track(current_audio_index, tracks[current_audio_index]);
}

void editor_workspace::preview_audio_track(std::uint64_t index) {
    if (index >= document().resources.audio_tracks.size()) return;
    current_audio_index = index;
    // A loaded preview of this same track is kept as it is, so that a paused one still has its
    // position to resume from.
    if (!preview_loaded || preview_track_index != index || !preview_player) open_audio_editor(index, false, true);
    // A paused preview resumes where it stopped; anything else plays from the start.
    set_audio_preview_state(1, preview_state != 2);
    if (preview_player) {
        show_preview_state(audio_editor, "Previewing", previewing);
    } else {
        show_preview_state(audio_editor, preview_status.empty() ? "Preview unavailable" : preview_status,
                           unavailable);
    }
}

void editor_workspace::pause_audio_track_preview() {
    // The preview's own numbering has 2 for paused, while the editor's playback_state has 3; the
    // two must not be exchanged.
    set_audio_preview_state(2, false);
    show_preview_state(audio_editor, "Paused", paused);
}

void editor_workspace::stop_audio_track_preview() {
    // The device closed, playing and paused cleared, the position back at 0.
    set_audio_preview_state(0, true);
    show_preview_state(audio_editor, "Stopped", stopped);
}

// The id to remember before the track list changes, for follow_previewed_track to use afterwards.
// Empty when no preview is loaded or its index lies outside the list.
std::optional<std::string> editor_workspace::previewed_track_id() const {
    const std::vector<audio_track>& tracks = app_.project().resources.audio_tracks;
    if (!preview_loaded || preview_track_index >= tracks.size()) return std::nullopt;
    return tracks[preview_track_index].id;
}

void editor_workspace::follow_previewed_track(const std::optional<std::string>& id) {
    if (!preview_loaded || !id) return;
    const std::vector<audio_track>& tracks = document().resources.audio_tracks;
    // Checked first so that a preview whose place still holds its id stays put, even if an earlier
    // track had the same id.
    if (preview_track_index < tracks.size() && tracks[preview_track_index].id == *id) return;
    const auto it = std::find_if(tracks.begin(), tracks.end(), [&](const audio_track& t) { return t.id == *id; });
    if (it == tracks.end()) {
        reset_audio_preview();
        return;
    }
    preview_track_index = static_cast<std::uint64_t>(it - tracks.begin());
}

void editor_workspace::seek_audio_track_preview(float seconds) {
    const std::vector<audio_track>& tracks = document().resources.audio_tracks;
    if (!preview_player && !tracks.empty())
        open_audio_editor(std::min<std::uint64_t>(current_audio_index, tracks.size() - 1), false, true);
    runtime::audio_player* player = preview_player.get();
    if (player == nullptr) return;
    const double duration = runtime::audio_player::duration(player);
    // NaN from the slider counts as the start.
    const double wanted = seconds == seconds ? static_cast<double>(seconds) : 0.0;
    // The inner max keeps the upper limit from dropping below 0, which std::clamp does not allow.
    // In a 60-second track, 95 becomes 60 and -3 becomes 0.
    const double target = std::clamp(wanted, 0.0, std::max(duration, 0.0));
    runtime::audio_player::seek(player, target);
    preview_completed = false;
    if (audio_editor != nullptr)
        audio_editor->set_playback_position(static_cast<float>(target), static_cast<float>(duration));
}

}  // namespace velmar::gamedev::engine::gui
