/*
 * Switches the editor between the layout (mode 0) and the texture (1), mesh (2) and audio (3)
 * editors, and controls statistics logging, playback state and the audio preview.
 * switch_workspace_mode stores the mode in the application and prepares that mode's editor with
 * the project's records. layout_editor_panels reads the stored mode back and derives the panels'
 * places and visibility from it, so the mode has to be stored before the layout runs. The
 * preview's player works on the decoded audio kept beside it, which therefore has to outlive the
 * player.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/resource_directory.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/gui_audio_visualizer.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/gui/workspace/panel_docking.h"
#include "engine/playback/playback_transport.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

namespace {

void hide_window(toolkit::gui_panel* window) {
    if (window) window->visible = false;
}

// An asset editor's window filling the frame under the menu bar, without its own header.
void fill_frame_below_menu(toolkit::gui_panel* window) {
    if (!window) return;
    window->x = 0.0f;
    // The 24 left for the menu bar and the height of 1056 add up to the frame's 1080.
    window->y = 24.0f;
    window->set_size(1920.0f, 1056.0f);
    window->visible = true;
    window->header_visible = false;
    window->content_top = 0.0f;
    window->ensure_header_menu();
    window->header->visible = false;
}

// Back in the layout: the window keeps a visible header bar for its next showing, and hides.
void park_editor_window(toolkit::gui_panel* window) {
    if (!window) return;
    window->ensure_header_menu();
    window->header->visible = true;
    window->visible = false;
}

// Opens and closes the file on each call. A file that cannot be opened is skipped without an
// error.
void append_line(const std::filesystem::path& path, const char* text) {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (out) out << text;
}

}  // namespace

// Each editor opens on its list or start view at the first visit. Later visits return to the
// record that was open, if there is one. A mode whose editor does not exist is still stored, but
// nothing further is prepared.
void editor_workspace::switch_workspace_mode(std::int32_t mode) {
    core::logger::instance().log(core::log_level::info, fmt::format("[workspace] switch mode -> {}", mode), false);
    // Compares with the mode still stored in the application, so it has to run before
    // set_workspace overwrites it. Leaving the audio editor stops the preview and rewinds it, but
    // keeps the player and its decoded audio.
    if (static_cast<std::int32_t>(app().workspace()) == 3 && mode != 3) {
        if (runtime::audio_player* player = preview_player.get()) {
            player->device.close();
            player->playing = false;
            player->paused = false;
            player->finished = false;
            runtime::audio_player::seek(player, 0.0);
        }
        preview_state = 0;
    }
    app().set_workspace(static_cast<workspace_mode>(mode));
    setup_main_menu();

    const project& p = document();
    if (mode == 2) {
        if (audio_editor) hide_window(audio_editor->window);
        if (texture_editor) hide_window(texture_editor->window);
        if (!mesh_editor) return;
        MeshEditor& m = *mesh_editor;
        m.surface_panel.set_texture_choices(p.resources.textures);
        m.operator_panel.set_texture_choices(p.resources.textures);
        m.set_objects(p.resources.object_assets);
        if (!modeler_visited) {
            m.show_list();
            modeler_visited = true;
        } else if (!p.resources.object_assets.empty() && m.object_open) {
            // The remembered index is clamped because the list may have shrunk since the last
            // visit: index 6 with 4 objects left becomes 3.
            open_mesh_editor(std::min<std::uint64_t>(p.resources.object_assets.size() - 1, current_object_asset_index), false);
        } else {
            m.show_list();
        }
    } else if (mode == 1) {
        if (audio_editor) hide_window(audio_editor->window);
        if (mesh_editor) hide_window(mesh_editor->window);
        if (!texture_editor) return;
        texture_editor->set_textures(p.resources.textures);
        if (!materials_visited) {
            texture_editor->show_list();
            materials_visited = true;
        } else if (!p.resources.textures.empty() && !texture_editor->current_id.empty()) {
            open_texture_editor(std::min<std::uint64_t>(p.resources.textures.size() - 1, current_texture_index));
        } else {
            texture_editor->show_list();
        }
    } else if (mode == 3) {
        if (mesh_editor) hide_window(mesh_editor->window);
        if (texture_editor) hide_window(texture_editor->window);
        if (!audio_editor) return;
        AudioEditor& a = *audio_editor;
        const std::vector<audio_track>& tracks = p.resources.audio_tracks;
        a.set_tracks(tracks);
        if (!composer_visited) {
            composer_visited = true;
        } else if (!tracks.empty() && a.track_open != 0) {
            const std::uint64_t index = std::min<std::uint64_t>(tracks.size() - 1, current_audio_index);
            // While audio_editor_opening is set, the track is only selected in the editor and
            // open_audio_editor is not called from here.
            if (audio_editor_opening) {
                a.select_track(index, tracks[index]);
            } else {
                open_audio_editor(index, false, false);
            }
        } else {
            // With no track open or none left, the old selection is cleared so that the editor
            // does not keep pointing at a record that may be gone.
            a.track_open = 0;
            a.selected_index = 0;
            a.selected_track_id.clear();
            a.layout();
        }
    } else if (mode == 0) {
        if (mesh_editor) park_editor_window(mesh_editor->window);
        if (texture_editor) park_editor_window(texture_editor->window);
        if (audio_editor) park_editor_window(audio_editor->window);
    }
}

// Flips only the flag; the panels follow when layout_editor_panels next runs, and only in mode 0.
void editor_workspace::toggle_layout_windows() {
    layout_windows_hidden = !layout_windows_hidden;
    core::logger::instance().log(core::log_level::info,
                                 fmt::format("[gui] layout windows {}", layout_windows_hidden ? "hidden" : "visible"),
                                 false);
}

// Recomputes visibility from the mode and the flags on each call, so a panel's visible field set
// elsewhere lasts only until the next layout. To hide a layout panel for good, its own flag has to
// change.
void editor_workspace::layout_editor_panels() {
    const auto mode = static_cast<std::int32_t>(app().workspace());
    if (mode == 1 && texture_editor) {
        fill_frame_below_menu(texture_editor->window);
        texture_editor->layout();
    } else if (mode == 2 && mesh_editor) {
        fill_frame_below_menu(mesh_editor->window);
        mesh_editor->layout();
    } else if (mode == 3 && audio_editor) {
        fill_frame_below_menu(audio_editor->window);
        audio_editor->layout();
    }

    // The panels' own flags are left untouched while the layout is hidden, so showing it again
    // brings back the same set.
    const bool layout_shown = mode == 0 && !layout_windows_hidden;
    if (stats_panel) stats_panel->visible = layout_shown && stats_panel_visible;
    toolkit::gui_panel* explorer = object_explorer_window();
    if (explorer) {
        explorer->visible = layout_shown && object_explorer_visible;
        if (explorer->visible) layout_object_explorer();
    }
    if (timeline_panel) timeline_panel->visible = layout_shown && timeline_visible;
    if (audio_vis_panel) audio_vis_panel->visible = layout_shown && audio_vis_visible;

    // The timeline is docked before the explorer because the explorer's lower edge may depend on
    // where the timeline ended up.
    const bool timeline_shown = timeline_panel && timeline_panel->visible;
    if (timeline_shown) dock_timeline_panel(*timeline_panel, timeline_dock);
    if (explorer && explorer->visible) {
        // With timeline_dock at 1 the explorer stops at the timeline's top edge; otherwise it may
        // reach the frame's bottom at 1080.
        const float bottom = timeline_shown && timeline_dock == 1 ? timeline_panel->y : 1080.0f;
        dock_explorer_panel(*explorer, object_explorer_dock, bottom);
    }
    // The contents are fitted after docking, when the panel has its final place.
    if (timeline_shown && timeline) fill_panel(*timeline_panel, *timeline);
    if (audio_vis_panel && audio_vis_panel->visible && audio_visualizer)
        fill_panel(*audio_vis_panel, *audio_visualizer);
}

// Switching off keeps the path, so the closing line still reaches the file. If logging was never
// switched on, the path is empty and nothing is written.
void editor_workspace::set_stats_logging(bool on) {
    stats_logging = on;
    if (on) {
        const char* home = std::getenv("HOME");
        // Without HOME the folder is made under the current directory.
        const std::filesystem::path folder = std::filesystem::path(home ? home : ".") / ".quendry";
        std::error_code ec;
        // The error code form reports failure without throwing. If the folder cannot be made, the
        // following append finds no file to open and does nothing.
        std::filesystem::create_directories(folder, ec);
        stats_log_path = folder / "zudadedudo.log";
        append_line(stats_log_path, "=== Stats logging enabled ===\n");
    } else if (!stats_log_path.empty()) {
        append_line(stats_log_path, "=== Stats logging disabled ===\n");
    }
}

// The request is dropped when there is no runtime or transport.
void editor_workspace::set_playback_state(playback_state state, bool flag) {
    playback::runtime_context* rt = app().runtime();
    if (rt && rt->transport) rt->transport->set_state(state, flag);
}

// The player goes first because it was created with a pointer to preview_audio, which is replaced
// below.
void editor_workspace::reset_audio_preview() {
    preview_player.reset();
    if (!preview_path.empty() || preview_audio.duration > 0.0) preview_audio.reset();
    preview_audio = runtime::decoded_audio{};
    preview_path.clear();
    preview_state = 0;
    preview_loaded = false;
    preview_completed = false;
    preview_status.clear();
}

// State 0 stops, 1 plays and 2 pauses. The player is created on the first play or pause, provided
// there is a clip or a duration; a stop never creates one. Without a player the state falls back
// to 0, and anything but a stop sets the unavailable status.
void editor_workspace::set_audio_preview_state(std::int32_t state, bool rewind) {
    if (state != 0 && !preview_player && (preview_audio.clip || preview_audio.duration > 0.0))
        preview_player = runtime::audio_player::create(&preview_audio);
    runtime::audio_player* player = preview_player.get();
    if (!player) {
        preview_state = 0;
        if (state != 0) preview_status = "Preview unavailable";
        return;
    }
    if (state == 1) {
        preview_completed = false;
        preview_status.clear();
        // Playing from the stopped state starts at the beginning even without rewind, while
        // playing from pause continues where it was unless rewind is asked for.
        if (rewind || preview_state == 0) runtime::audio_player::seek(player, 0.0);
        if (preview_state == 2 && player->paused) {
            // A device that does not restart stays paused.
            runtime::audio_player::resume(player);
        } else {
            runtime::audio_player::play(player);
        }
        preview_state = 1;
    } else if (state == 2) {
        // The player is paused only if it is really running on an open device; the preview state
        // becomes 2 either way.
        if (preview_state == 1 && player->device.is_open() && player->playing && !player->paused)
            runtime::audio_player::pause(player);
        preview_state = 2;
    } else if (state == 0) {
        player->device.close();
        player->playing = false;
        player->paused = false;
        // Without rewind the position is not reset here, but the next play from state 0 seeks to 0
        // anyway.
        if (rewind) runtime::audio_player::seek(player, 0.0);
        preview_state = 0;
    }
}

// The player pointer in the view is borrowed from preview_player, so it must not be kept beyond a
// reset of the preview. Without a player the position reads 0.
audio_preview_view editor_workspace::audio_preview() const {
    audio_preview_view v;
    v.loaded = preview_loaded;
    v.track = preview_track_index;
    v.state = preview_state;
    v.player = preview_player.get();
    v.completed = preview_completed;
    v.position = v.player ? static_cast<float>(runtime::audio_player::position(v.player)) : 0.0f;
    v.duration = static_cast<float>(preview_audio.duration);
    v.status = preview_status;
    return v;
}

// The completed mark is what tells a preview that ran out from one that was stopped; the next play
// clears it.
void editor_workspace::end_audio_preview() {
    set_audio_preview_state(0, true);
    preview_completed = true;
}

}  // namespace velmar::gamedev::engine::gui
