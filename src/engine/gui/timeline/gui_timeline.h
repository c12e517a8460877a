#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_entry.h"
#include "engine/gui/timeline/timeline_row_tree.h"
#include "engine/gui/timeline/timeline_visible_rows.h"
#include "gui/gui_control.h"
#include "gui/gui_input_box.h"

namespace velmar::gamedev::core {
class font;
}

namespace velmar::gamedev::engine::gui {

struct draw_scratch;

// The editor's timeline: the project's rows as a collapsible tree over a scrollable, zoomable time axis, with
// a ruler, playhead, range bars, keys and an inspector strip along the bottom. It keeps view state only and
// reports every edit through its callbacks; it never changes the project. A callback may rebuild the widget
// (set_entries, new callbacks): the widget calls a copy of the callback with a copy of the row and finds its
// state again by key afterwards.
class gui_timeline : public ::velmar::gamedev::gui::gui_control {
public:
    using entry = timeline_entry;
    using entry_kind = timeline_entry_kind;
    using frame_context = ::velmar::gamedev::gui::frame_context;

    gui_timeline();
    ~gui_timeline() override;

    void update_and_draw(const frame_context& ctx) override;

    // Rows and their tree (set_entries completes missing strings, restores expansion, keeps row_scroll within
    // its limit).
    void set_entries(std::vector<entry> new_rows);
    void rebuild_groups();
    void save_expansion_state();
    void restore_expansion_state();
    void auto_size_columns();
    void clamp_columns();

    // Duration of the time axis (at least 0.1); lowers time_scroll to its new limit.
    void set_duration(float seconds);
    // Scrolls so that t is centred, within the scroll limits.
    void center_on_time(float t);
    // Selects the first row with this row key (firing on_scene_select); false when there is none.
    bool select_entry(const std::string& key);
    // The selected row, or null; valid until the rows change.
    const entry* selected_entry() const;

    void draw(core::pixel_data* surface);
    void draw_row(core::pixel_data* surface, std::uint64_t index, float top, float track_left, const visible_row& v);
    void draw_inspector_strip(core::pixel_data* surface);
    // A left press at (px, py): true when it lies in the inspector strip (the strip takes it, whatever it hit).
    bool handle_inspector_click(float px, float py, bool double_click);
    // While the inline numeric edit is open it takes the keyboard: true then.
    bool handle_numeric_edit_keys(const frame_context& ctx);
    void begin_numeric_edit(const entry& row, float key_time, const std::string& property, float value);
    // Closes the inline numeric edit, if open, sending nothing.
    void end_numeric_edit() { close_numeric_edit(); }
    // Appends the digit, minus (only first) or point (only one) of a key; other keys add nothing.
    static void type_numeric_key(std::uint16_t code, std::string& text);

    static std::string row_key(const entry& row) { return timeline_row_key(row); }
    static std::string label_key(const entry& row) { return timeline_label_key(row); }
    static const std::string& scene_key_of(const entry& row) { return timeline_scene_key(row); }
    static std::string expansion_key(const entry& row) { return row_expansion_key(row); }

    // Geometry, from the current members.
    float track_left() const;
    float track_width() const;
    float list_bottom() const;
    float visible_span() const;
    float max_time_scroll() const;
    float max_row_scroll() const;
    float x_of_time(float t) const;
    float time_at_x(float px) const;

    std::vector<entry> rows;
    timeline_groups groups;
    expansion_map expansion_state;
    const core::font* font = nullptr;
    float duration = 1.0f;
    float current_time = 0.0f;
    float pixels_per_second = 80.0f;
    float snap_step = 0.1f;
    float time_scroll = 0.0f;
    float row_scroll = 0.0f;
    bool panning = false;
    bool scrubbing = false;
    bool key_dragging = false;
    bool range_dragging = false;
    bool scene_dragging = false;
    bool track_dragging = false;
    float pan_start_x = 0.0f;
    float pan_start_time_scroll = 0.0f;
    std::string key_drag_row;
    float key_drag_from = 0.0f;
    float key_drag_to = 0.0f;
    std::string range_drag_row;
    float range_drag_start = 0.0f;
    float range_drag_end = 0.0f;
    float range_drag_initial_start = 0.0f;
    float range_drag_initial_end = 0.0f;
    float range_drag_grab_time = 0.0f;
    std::string scene_drag_key;
    std::uint64_t scene_drag_from = 0;
    std::uint64_t scene_drag_to = 0;
    std::string track_drag_row;
    std::uint64_t track_drag_from = 0;
    std::uint64_t track_drag_to = 0;
    std::int32_t range_drag_mode = 0;  // 0 none, 1 start edge, 2 end edge, 3 whole range
    float name_column_width = 160.0f;
    float value_column_width = 70.0f;
    std::int32_t splitter_mode = 0;  // 0 none, 1 name/value boundary, 2 value/track boundary
    float splitter_grab_x = 0.0f;
    float splitter_start_name_width = 0.0f;
    float splitter_start_value_width = 0.0f;
    bool numeric_edit_active = false;
    std::string numeric_edit_row_key;
    std::string numeric_edit_property;
    float numeric_edit_key_time = 0.0f;
    std::string numeric_edit_text;
    float key_pick_tolerance = 0.3f;
    std::string selected_row_key;
    std::string selected_scene;

    std::function<void(const entry& row, float time)> on_keyframe_edit;
    std::function<void(const entry& row, float time)> on_keyframe_add;
    std::function<void(const entry& row, float time)> on_procedural_keyframe_add;
    std::function<void(const entry& row, float time)> on_remove_keyframe_add;
    std::function<void(const entry& row, float time)> on_keyframe_delete;
    std::function<void(const entry& row, float from, float to)> on_keyframe_move;
    std::function<void(const entry& row, float time, const std::string& property, float value)> on_numeric_value_edit;
    std::function<void(const entry& row, float time, const std::string& property, bool value)> on_bool_value_edit;
    std::function<void(const entry& row, float time, const std::string& property, float x, float y)>
        on_string_value_menu;
    std::function<void(const entry& row, float start, float end)> on_scene_range_change;
    std::function<void(const entry& row, float start, float end)> on_audio_clip_range_change;
    std::function<void(const entry& row, float start, float end)> on_timeline_clip_range_change;
    std::function<void(const std::string& scene_key)> on_scene_select;
    std::function<void(const std::string& scene_key, std::uint64_t index, bool keep_times)> on_scene_reorder;
    std::function<void(const entry& row, std::uint64_t index)> on_track_reorder;
    std::function<void(const std::string& scene_key, float x, float y)> on_scene_context_menu;
    std::function<void(float time)> on_time_scrub;
    std::function<void(const entry& row, float time, float x, float y, std::vector<std::uint64_t> key_positions)>
        on_row_context_menu;

private:
    // Position of the first row with this row key, or rows.size().
    std::uint64_t find_row(const std::string& key) const;
    // Rebuilds visible_ when the rows or the tree changed since it was built (a callback may rebuild them).
    void refresh_visible();
    // Visible line under a pointer y (by whole rows of 18), or visible_.size().
    std::uint64_t visible_index_at(float py) const;
    // First entry line whose band holds py (bounds included), or visible_.size().
    std::uint64_t entry_line_at(float py) const;
    // First line of any type whose band holds py, or visible_.size().
    std::uint64_t line_at(float py) const;
    void close_numeric_edit();
    // Return: the typed number goes to the row it was opened on, if still selected; the edit closes.
    void commit_numeric_edit();
    // Pointer handling of update_and_draw; false ends the frame early (no scroll clamp).
    bool handle_pointer(const frame_context& ctx);
    void handle_key_commands(const runtime::keyboard_state& keyboard);
    // Fires the selected row's value field for a strip press that hit no button.
    void click_value_field(float px, float py, bool double_click);
    void draw_value_field(core::pixel_data* surface);

    // Rebuilt at the start of every frame and after a toggle; storage kept between frames.
    std::vector<visible_row> visible_;
    // Counts set_entries and rebuild_groups; visible_ was built at visible_revision_.
    std::uint64_t revision_ = 0;
    std::uint64_t visible_revision_ = ~std::uint64_t{0};
    // Held while the inline numeric edit is open, so key commands everywhere stay off; losing it (another
    // box took the keyboard) closes the edit without sending anything.
    ::velmar::gamedev::gui::gui_input_box numeric_focus_;
    // Key, tick and segment lists the drawing refills every frame.
    std::unique_ptr<draw_scratch> scratch_;
    // Origin of the frame being handled, for menus in screen coordinates.
    float origin_x_ = 0.0f;
    float origin_y_ = 0.0f;
};

}  // namespace velmar::gamedev::engine::gui
