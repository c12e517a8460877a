#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/asset_editor_shell.h"
#include "engine/gui/asset_editors/audio_asset_edit_space.h"
#include "engine/project/audio_track.h"

namespace velmar::gamedev::gui {
class gui_manager;
}

namespace velmar::gamedev::engine::gui {

// The composer's "Audio Tracks" window: the project's tracks listed on the left and, once one is open, its
// details, visualizer, position slider and equalizer. Plays nothing: every action leaves through a callback
// and the application answers with set_tracks, select_track, the playback state and the status.
class AudioEditor {
public:
    AudioEditor(toolkit::gui_manager& manager, toolkit::gui_panel* window);
    AudioEditor(const AudioEditor&) = delete;
    AudioEditor& operator=(const AudioEditor&) = delete;

    void set_font(const core::font* f);
    void set_secondary_font(const core::font* f);
    // Lists the tracks; the open track is followed by its id to its new index (the view closes when it is
    // gone), else the selection is clamped. Fires nothing.
    void set_tracks(const std::vector<audio_track>& tracks);
    // Closes the open track without a callback (the project was replaced); the selection goes back to 0.
    void end_editing();
    // Opens the track at index (clamped to the list) in the edit space.
    void select_track(std::size_t index, const audio_track& track);
    void set_playback_position(float position, float duration);
    void layout();
    // Shortcut for the details' status line.
    void set_status(const std::string& status) { edit_space.details.set_status(status); }

    toolkit::gui_manager& manager;
    toolkit::gui_panel* window = nullptr;
    const core::font* font = nullptr;
    const core::font* secondary_font = nullptr;
    int track_open = 0;
    std::size_t selected_index = 0;
    std::size_t track_count = 0;
    // The application's: 0 none, 1 ready or stopped, 2 previewing, 3 paused, 4 completed, 5 unavailable.
    int playback_state = 0;
    // The id of the track last opened; empty when it had none (the index rule alone then).
    std::string selected_track_id;
    asset_editor_shell shell;
    audio_asset_edit_space edit_space;

    std::function<void(std::size_t index)> on_track_selected;
    std::function<void()> on_load_track;
    std::function<void(std::size_t index)> on_delete_track;
    std::function<void(std::size_t index)> on_move_track_up;
    std::function<void(std::size_t index)> on_move_track_down;
    std::function<void(std::size_t index)> on_preview_track;
    std::function<void()> on_pause;
    std::function<void()> on_stop;
    std::function<void(float seconds)> on_seek;
    std::function<void(const std::array<float, 10>& gains)> on_equalizer_changed;
};

}  // namespace velmar::gamedev::engine::gui
