/*
 * Ties the shared editor shell to the audio edit space and to the application's track callbacks.
 * The constructor wires everything once, with lambdas and a pointer that refer to this object, so
 * it must stay at its address. User actions leave through the callbacks; the application answers
 * with set_tracks, select_track and set_playback_position. Those keep track_open, selected_index
 * and selected_track_id in step, and layout turns this state into visible parts and enabled
 * buttons.
 */
#include "engine/gui/asset_editors/audio_editor.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/asset_editors/audio_list_items.h"
#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/components/list_id.h"
#include "gui/gui_button.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Used both to build list ids and to parse them back, so the two directions agree.
constexpr const char* list_prefix = "audio/";

}  // namespace

AudioEditor::AudioEditor(toolkit::gui_manager& m, toolkit::gui_panel* w) : manager(m), window(w) {
    if (window) {
        window->padding = 10.0f;
        window->background = {8, 8, 12, 245};
        window->border_color = {140, 140, 170, 0};
        window->resizable = false;
        window->set_header_visible(false);
    }
    shell.navigation.title = "Audio Tracks";
    shell.set_browser_action_label("Load");
    shell.set_editor_action_labels({"Preview", "Pause", "Stop", "Up", "Down", "Delete"});
    shell.browser_command = asset_editor_command_type::load_asset;
    // Same order as the labels above, the callbacks below and the enabled array in layout; a
    // button that moves has to move in all four.
    const int commands[6] = {asset_editor_command_type::play,          asset_editor_command_type::pause,
                             asset_editor_command_type::stop,          asset_editor_command_type::move_asset_up,
                             asset_editor_command_type::move_asset_down, asset_editor_command_type::delete_asset};
    for (std::size_t i = 0; i < 6; ++i) shell.set_editor_action_command(i, commands[i]);

    // Closes the track but keeps selected_index and selected_track_id, so the next set_tracks
    // still follows that record.
    shell.set_on_navigation_action([this] {
        track_open = 0;
        layout();
    });
    shell.set_on_browser_action([this] { fire(on_load_track); });
    shell.set_on_editor_action(0, [this] { fire(on_preview_track, selected_index); });
    shell.set_on_editor_action(1, [this] { fire(on_pause); });
    shell.set_on_editor_action(2, [this] { fire(on_stop); });
    shell.set_on_editor_action(3, [this] { fire(on_move_track_up, selected_index); });
    shell.set_on_editor_action(4, [this] { fire(on_move_track_down, selected_index); });
    shell.set_on_editor_action(5, [this] { fire(on_delete_track, selected_index); });

    // Without a window no controls are built, and layout returns at once.
    if (window) {
        editor_component_context shell_context;
        shell_context.font = font;
        shell.build(*window, shell_context);
        edit_space.build(*window, editor_component_context{});
    }
    edit_space.on_position_changed = [this](float seconds) { fire(on_seek, seconds); };
    edit_space.on_equalizer_changed = [this](const std::array<float, 10>& gains) { fire(on_equalizer_changed, gains); };
    shell.edit_space = &edit_space;
    // Makes list_shown true even while a track is open, so the list stays beside the edit space.
    shell.list_beside_editor = 1;
    // Ids that do not parse are ignored; ranges are the application's to check.
    shell.set_on_list_item_selected([this](const std::string& id) {
        // Only reports the click: selected_index changes and the track opens when select_track is
        // called.
        if (const auto index = parse_list_id(id, list_prefix)) fire(on_track_selected, *index);
    });
    shell.set_on_list_item_activated([this](const std::string& id) {
        if (const auto index = parse_list_id(id, list_prefix)) fire(on_preview_track, *index);
    });
    track_open = 0;
    layout();
}

// The edit space takes this font only while no secondary font is set.
void AudioEditor::set_font(const core::font* f) {
    font = f;
    shell.set_font(f);
    edit_space.set_font(secondary_font ? secondary_font : f);
}

void AudioEditor::set_secondary_font(const core::font* f) {
    secondary_font = f;
    edit_space.set_font(f);
}

void AudioEditor::set_tracks(const std::vector<audio_track>& tracks) {
    track_count = tracks.size();
    shell.list.set_items(make_audio_list_items(tracks));
    // The selection stays on the record it was opened on, not on whatever now sits at its index.
    if (!selected_track_id.empty()) {
        const auto it = std::find_if(tracks.begin(), tracks.end(),
                                     [&](const audio_track& t) { return t.id == selected_track_id; });
        if (it != tracks.end()) {
            // List ids are made from indexes, so a reorder changes them: a track that moves from
            // place 0 to 2 gets selected_index 2 here.
            selected_index = static_cast<std::size_t>(it - tracks.begin());
        } else {
            track_open = 0;
            selected_track_id.clear();
        }
    }
    if (track_count > 0) {
        // After the last of three tracks is removed, index 2 becomes 1. The neighbour is then
        // highlighted in the list but not opened, since track_open was cleared above.
        selected_index = std::min(selected_index, track_count - 1);
        shell.select_item(make_list_id(list_prefix, selected_index));
    } else {
        selected_index = 0;
        playback_state = 0;
    }
    layout();
}

// Returns to the state with no track open; the tracks and the highlighted list row are left alone.
void AudioEditor::end_editing() {
    track_open = 0;
    selected_index = 0;
    selected_track_id.clear();
    playback_state = 0;
    set_playback_position(0.0f, 0.0f);
    layout();
}

// Needs set_tracks first, as the index is held within its count. The details come from track and
// not from the index, so both must describe the same entry.
void AudioEditor::select_track(std::size_t index, const audio_track& track) {
    if (track_count == 0) {
        track_open = 0;
        selected_index = 0;
        selected_track_id.clear();
        return;
    }
    selected_index = std::min(index, track_count - 1);
    shell.select_item(make_list_id(list_prefix, selected_index));
    track_open = 1;
    selected_track_id = track.id;
    edit_space.details.set_details(track.id, track.name, track.path, "Ready");
    set_playback_position(0.0f, 0.0f);
    layout();
}

void AudioEditor::set_playback_position(float position, float duration) {
    // Positions and durations come from decoders and voices: anything not a finite length counts as none.
    duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    // Comes after the duration is cleaned, because std::clamp needs an upper bound no smaller than
    // the lower one. Position 75 of 60 becomes 60; with a NaN duration both end up 0.
    position = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, duration);
    edit_space.position = position;
    edit_space.duration = duration;
    edit_space.details.set_playback_time(position, duration);
    if (toolkit::gui_slider* s = edit_space.position_slider) {
        // The floor of 0.001 keeps the range from being empty when there is no duration.
        s->set_range(0.0f, std::max(duration, 0.001f));
        // During a drag the knob belongs to the user; playback updates would pull it away.
        if (!s->dragging) s->set_value(position);
    }
}

// Must run after each change to the track count, selection, track_open or playback_state, since
// the buttons and visible parts are refreshed here.
void AudioEditor::layout() {
    if (!window) return;
    // A window 1000 wide with padding 10 leaves 980, of which the edit space gets 562 beside the
    // list.
    const float width = std::max(window->w - 2.0f * window->padding, 0.0f);
    const float height = std::max(window->h - 2.0f * window->padding - window->content_top, 0.0f);
    shell.editing = track_open != 0 ? 1 : 0;
    shell.list_enabled = true;
    shell.navigation.show_browser = true;
    shell.navigation.show_actions = track_count > 0;
    shell.show_edit_space = track_open != 0;
    shell.apply_layout(width, height);

    const bool valid = track_count > 0 && selected_index < track_count;
    // Preview is off and Pause on in state 2, while Stop works in 2 and 3. With three tracks and
    // index 2, Up is enabled and Down is not, because 2 + 1 < 3 fails.
    const bool enabled[6] = {
        valid && playback_state != 2,
        valid && playback_state == 2,
        valid && (playback_state == 2 || playback_state == 3),
        valid && selected_index > 0,
        valid && selected_index + 1 < track_count,
        valid,
    };
    const std::vector<toolkit::gui_button*>& buttons = shell.navigation.action_buttons;
    // Bounded by both sizes, as there may be fewer buttons than flags, for instance none without a
    // window.
    for (std::size_t i = 0; i < buttons.size() && i < 6; ++i)
        if (buttons[i]) buttons[i]->enabled = enabled[i];
}

}  // namespace velmar::gamedev::engine::gui
