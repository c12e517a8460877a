#pragma once

#include <functional>
#include <string>

#include "gui/gui_control.h"
#include "gui/gui_input_box.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// Edits one float in a range. Horizontal: caption, track with fill and handle, and the value in a box at
// the right that a double click opens for typed entry. Vertical (equalizer bands): an upright track filled
// from the zero level, value above, caption below. Dragging reports each change and the release.
class gui_slider : public gui_control {
public:
    gui_slider();
    ~gui_slider() override = default;

    void update_and_draw(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;

    // An empty or reversed range becomes one unit wide; the value is set again (no callback).
    void set_range(float a, float b);
    // Clamped when clamp_to_range is set; never calls a callback.
    void set_value(float v);
    void set_on_change(std::function<void(float)> callback) { on_change = std::move(callback); }
    void set_on_release(std::function<void(float)> callback) { on_release = std::move(callback); }
    // Places the value box over the value area; it is visible exactly while editing.
    void layout_value_box();
    // Closes the typed entry, applying the box's number when `apply`. A text without a number is replaced
    // by the shown value and the entry stays open; the text the entry opened with applies nothing.
    void end_value_entry(bool apply);

    // "%.0f" for |v| >= 100 or within 0.005 of a whole number, else "%.2f"; independent of the locale.
    static std::string format_value(float v);

    struct layout {
        // Horizontal track, its centre line and the value area.
        float track_left = 0.0f, track_right = 0.0f, centre_y = 0.0f;
        float value_x = 0.0f, value_w = 0.0f;
        // Vertical track and its centre column.
        float track_top = 0.0f, track_bottom = 0.0f, centre_x = 0.0f;
    };
    layout geometry() const;
    // Where a left press starts a drag.
    bool hit_handle_area(float px, float py) const;

    const core::font* font = nullptr;
    std::string label;
    int orientation = 0;  // 0 horizontal, 1 vertical
    float min_value = 0.0f;
    float max_value = 1.0f;
    float value = 0.0f;
    bool clamp_to_range = true;
    bool dragging = false;
    // The value box is open for typed entry.
    bool editing = false;
    gui_input_box value_box;
    std::function<void(float)> on_change;
    std::function<void(float)> on_release;

private:
    void follow_pointer(float px, float py);
    void open_value_entry();
    void draw_slider(core::pixel_data* s, bool lit) const;
    void run_pending_callbacks();

    // Callbacks wait here until the frame's work on the slider is done: the value box applies an entry
    // from inside its own update or focus change, where a callback must not yet run.
    bool change_pending_ = false;
    float change_value_ = 0.0f;
    bool release_pending_ = false;
    float release_value_ = 0.0f;
    // The rounded text the entry showed when it opened: confirmed as it is, the value keeps its bits.
    std::string opened_text_;
};

}  // namespace velmar::gamedev::gui
