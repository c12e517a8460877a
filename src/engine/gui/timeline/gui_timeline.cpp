/*
 * Maintains the timeline's rows, column widths and scroll limits, and converts between time and
 * horizontal pixels. Selection is held as a row key and looked up again on use, so it does not
 * depend on row positions. The geometry methods compute from the current members, so a change of
 * width, zoom or duration takes effect at the next call.
 */
#include "engine/gui/timeline/gui_timeline.h"

#include <algorithm>

#include "engine/gui/timeline/callback_copy.h"
#include "engine/gui/timeline/timeline_draw_models.h"
#include "engine/gui/timeline/timeline_numbers.h"
#include "gui/keyboard_focus.h"
#include "platform/font.h"

namespace velmar::gamedev::engine::gui {

gui_timeline::gui_timeline() : scratch_(std::make_unique<draw_scratch>()) {}

// The focus box is a member, so the keyboard focus must let go of it before it is destroyed.
gui_timeline::~gui_timeline() { ::velmar::gamedev::gui::drop_keyboard_focus(&numeric_focus_); }

void gui_timeline::set_entries(std::vector<entry> new_rows) {
    rows = std::move(new_rows);
    ++revision_;
    // The order matters: scene_id falls back on a scene_name that is already completed, and id
    // comes last because its key is made from the filled row.
    for (entry& row : rows) {
        if (row.category.empty()) row.category = "Scenes";
        if (row.scene_name.empty()) row.scene_name = "Scene 1";
        if (row.scene_id.empty()) row.scene_id = row.scene_name;
        if (row.item_id.empty()) row.item_id = row.label;
        if (row.id.empty()) row.id = timeline_label_key(row);
    }
    restore_expansion_state();
    rebuild_groups();
    // A refresh after an edit keeps the rows where the user scrolled them, within the new limit.
    row_scroll = std::clamp(std::isnan(row_scroll) ? 0.0f : row_scroll, 0.0f, max_row_scroll());
    auto_size_columns();
}

void gui_timeline::rebuild_groups() {
    ++revision_;
    groups = group_timeline_rows(rows);
    restore_expansion_state();
}

void gui_timeline::save_expansion_state() { save_expansion(groups, rows, expansion_state); }

void gui_timeline::restore_expansion_state() { restore_expansion(groups, rows, expansion_state); }

void gui_timeline::auto_size_columns() {
    if (groups.empty() && rows.empty()) return;
    const core::font* f = font;
    const column_widths measured = measure_columns(
        groups, rows,
        [f](const std::string& text) {
            // Without a font, a width of 8 per byte of text stands in for a measurement.
            return f ? f->measure_text(text).w : 8.0f * static_cast<float>(text.size());
        },
        4.0f, 12.0f);
    // Columns only grow here, so a width the user widened survives a refresh, until clamp_columns
    // fits both to the widget.
    name_column_width = std::max(measured.name, name_column_width);
    value_column_width = std::max(measured.value, value_column_width);
    clamp_columns();
}

void gui_timeline::clamp_columns() { clamp_column_widths(w, name_column_width, value_column_width); }

float gui_timeline::track_left() const { return x + 4.0f + name_column_width + value_column_width + 6.0f; }

float gui_timeline::track_width() const {
    return non_negative(w - name_column_width - value_column_width - 8.0f - 6.0f);
}

float gui_timeline::list_bottom() const { return std::max(y + h - 36.0f, y + 20.0f); }

float gui_timeline::visible_span() const {
    const float span = track_width() / at_least_one(pixels_per_second);
    return span > 0.1f ? span : 0.1f;
}

// With a span of 4 and a duration of 10, a quarter span of 1 is allowed past the end, so the limit
// is 7 and the last view shows 7 to 11.
float gui_timeline::max_time_scroll() const {
    const float span = visible_span();
    const float past_end = std::max(span * 0.25f, 1.0f);
    const float d = duration > 0.1f ? duration : 0.1f;
    return non_negative(past_end + d - span);
}

// At a height of 240 the list shows 180, so 15 rows of 18 make 270 and can scroll by 90.
float gui_timeline::max_row_scroll() const {
    const float shown = non_negative(h - 20.0f - 4.0f - 36.0f);
    return non_negative(18.0f * static_cast<float>(count_visible_rows(groups, rows)) - shown);
}

// Exact counterpart of time_at_x; both must use the same floored zoom, or clicks would miss what
// is drawn.
float gui_timeline::x_of_time(float t) const {
    return track_left() + (t - time_scroll) * at_least_one(pixels_per_second);
}

float gui_timeline::time_at_x(float px) const {
    return (px - track_left()) / at_least_one(pixels_per_second) + time_scroll;
}

void gui_timeline::set_duration(float seconds) {
    // Column widths come first, since the scroll limit below depends on the track width they
    // leave.
    clamp_columns();
    duration = seconds > 0.1f ? seconds : 0.1f;
    time_scroll = std::min(time_scroll, max_time_scroll());
}

void gui_timeline::center_on_time(float t) {
    const float from = (t > 0.0f ? t : 0.0f) - visible_span() / 2.0f;
    time_scroll = std::clamp(from, 0.0f, max_time_scroll());
}

bool gui_timeline::select_entry(const std::string& key) {
    const std::uint64_t i = find_row(key);
    if (i >= rows.size()) return false;
    selected_row_key = row_key(rows[i]);
    selected_scene = scene_key_of(rows[i]);
    // The callback may replace the rows, so it gets its own copy of the key and no row is touched
    // afterwards.
    fire_copy(on_scene_select, std::string(selected_scene));
    return true;
}

const gui_timeline::entry* gui_timeline::selected_entry() const {
    const std::uint64_t i = find_row(selected_row_key);
    return i < rows.size() ? &rows[i] : nullptr;
}

std::uint64_t gui_timeline::find_row(const std::string& key) const {
    for (std::uint64_t i = 0; i < rows.size(); ++i)
        if (row_key(rows[i]) == key) return i;
    return rows.size();
}

}  // namespace velmar::gamedev::engine::gui
