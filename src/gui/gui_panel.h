#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mouse_state.h"
#include "core/owned_pixels.h"
#include "gui/gui_control.h"
#include "gui/state_record.h"

namespace velmar::gamedev::gui {

class gui_checkbox;
class gui_button;
class gui_label;
class gui_dropdown;
class gui_input_box;
class gui_menu_bar;
class gui_slider;
class gui_tree_view;

// A window of child controls drawn into its own buffer, then composited with shadow and edges: header bar
// with title and close button, dragging, resize grips, scrolling by wheel, right drag and scroll bars,
// and Tab focus among its input boxes. Children use the panel's local coordinates.
class gui_panel : public gui_control {
public:
    struct child {
        std::unique_ptr<gui_control> control;
        float x = 0.0f;
        float y = 0.0f;
        bool fixed = false;
    };

    gui_panel();
    ~gui_panel() override;

    bool captures_input() const override { return dragging || resizing || dragging_hthumb || dragging_vthumb; }
    bool has_overlay() const override;
    void draw_overlay(const frame_context& ctx) override;
    void update_and_draw(const frame_context& ctx) override;

    void ensure_header_menu();
    void set_title(const std::string& value);
    void set_on_close(std::function<void()> callback) { on_close = std::move(callback); }
    void set_header_visible(bool v);
    void set_scrollable(bool v) { scrollable = v; }
    void set_min_size(float width, float height);
    void reset_scroll() { scroll_x = scroll_y = 0.0f; }

    // Adds a child of any class at (x, y) in content coordinates; the panel owns it. Added while the panel
    // runs its children, it runs from the next frame.
    template <typename Control, typename... Args>
    Control* add(float cx, float cy, Args&&... args) {
        auto control = std::make_unique<Control>(std::forward<Args>(args)...);
        Control* raw = control.get();
        raw->x = cx;
        raw->y = cy;
        children.push_back(child{std::move(control), cx, cy, false});
        return raw;
    }
    gui_checkbox* add_checkbox(float cx, float cy);
    gui_label* add_label(float cx, float cy);
    gui_button* add_button(float cx, float cy);
    gui_dropdown* add_dropdown(float cx, float cy);
    gui_slider* add_slider(float cx, float cy);
    gui_tree_view* add_tree_view(float cx, float cy);
    gui_input_box* add_input_box(float cx, float cy);
    gui_panel* add_panel(float cx, float cy);

    void set_child_position(gui_control* control, float cx, float cy);
    void set_child_fixed(gui_control* control, bool fixed);
    // Moves the child to the end of the list; while the children run, after they have.
    void bring_child_to_front(gui_control* control);

    // Moves the keyboard focus to the next (previous with shift) of this panel's visible input boxes; with the
    // frame's keys, the box it leaves first takes what was typed before the Tab.
    void move_tab_focus(bool shift, runtime::keyboard_state* keys = nullptr);

    // Whether a screen point lies on `control`, one of the children, or on the header's close button, as
    // the panel last drew them.
    bool child_shown_at(const gui_control* control, float screen_x, float screen_y) const;
    bool close_button_shown_at(float screen_x, float screen_y) const;
    // For a dialog whose OK is the commit of `box` (a child): a press on the close button or on `cancel`
    // drops what the box holds typed instead of committing it.
    void cancel_drops_entry(gui_input_box& box, const gui_control* cancel);

    // Viewport of the current geometry.
    struct viewport {
        float view_w = 0.0f, view_h = 0.0f;
        bool need_h = false, need_v = false;
        float max_scroll_x = 0.0f, max_scroll_y = 0.0f;
    };
    viewport compute_viewport() const;

    std::vector<child> children;
    core::owned_pixels buffer;
    core::mouse_state local_pointer;
    bool dragging = false;
    float drag_offset_x = 0.0f, drag_offset_y = 0.0f;
    bool resizing = false;
    int resize_mode = 0;  // 1 corner, 2 top edge, 3 left edge
    float resize_anchor_x = 0.0f, resize_anchor_y = 0.0f;
    float min_width = 120.0f, min_height = 80.0f;
    bool resizable = false;
    bool resize_top = false;
    bool resize_left = false;
    bool resize_corner = true;
    bool movable = true;
    bool dragging_hthumb = false, dragging_vthumb = false;
    bool scrollable = true;
    float hthumb_grab = 0.0f, vthumb_grab = 0.0f;
    float scroll_x = 0.0f, scroll_y = 0.0f;
    float content_width = 0.0f, content_height = 0.0f;
    float padding = 6.0f;
    gui_control* child_overlay_owner = nullptr;
    float content_min_x = 0.0f, content_min_y = 0.0f;
    std::array<std::uint8_t, 4> background{18, 18, 24, 220};
    std::array<std::uint8_t, 4> border_color{120, 120, 140, 255};
    float header_height = 22.0f;
    float content_top = 26.0f;
    bool header_visible = true;
    gui_menu_bar* header = nullptr;
    int title_entry = -1, close_entry = -1;
    std::function<void()> on_close;
    std::string title = "PANEL";

private:
    struct bar_geometry {
        bool shown = false;
        float track_x0 = 0, track_y0 = 0, track_x1 = 0, track_y1 = 0;
        float thumb_start = 0, thumb_length = 0;
    };
    bar_geometry horizontal_bar(const viewport& v) const;
    bar_geometry vertical_bar(const viewport& v) const;
    float avail_w() const;
    float avail_h() const;
    void place_child(child& c, const viewport& v);
    void compute_content_extent();
    void clamp_scroll(const viewport& v);
    gui_control* topmost_child_at(float lx, float ly, const viewport& v);
    // popup_open: a child's popup had the pointer as the frame began, so a press starts nothing here.
    void move_and_resize(const core::mouse_state& p, const viewport& v, bool popup_open);
    void scroll_bar_input(const core::mouse_state& p, const viewport& v, bool popup_open);
    void handle_tab(runtime::keyboard_state& kb);
    void draw_chrome();
    void draw_scroll_bars(const viewport& v);
    void draw_grips(int bw, int bh);
    void composite(core::pixel_data* surface);
    // The panel's own part of a frame's record: what its chrome, scroll bars and placing of children
    // depend on, and the input its children get.
    void record_head(state_record& out, const frame_context& child_ctx, bool pointer_to_children) const;
    // False when the child cannot say what its picture depends on.
    bool record_child(state_record& out, const child& c) const;

    bool running_children_ = false;
    // Where the children were last drawn on the screen; false once an update found the panel hidden.
    float screen_x_ = 0.0f, screen_y_ = 0.0f;
    bool shown_ = false;
    // The child a press began on; compared only, never followed.
    gui_control* press_owner_ = nullptr;
    std::vector<gui_control*> pending_child_front_;
    // The buffer is kept while nothing it shows changed: drawn_ holds the record of the frame that drew
    // it (each child's taken right after the child ran), current_ this frame's, built only to compare.
    state_record drawn_;
    state_record current_;
    bool drawn_valid_ = false;
    // The chrome as distinct rows and the one each buffer row copies, for the size and colour in
    // chrome_key_: most rows repeat the one above, so a redraw writes rows instead of blending them.
    std::vector<std::uint8_t> chrome_rows_;
    std::vector<std::int32_t> chrome_row_of_;
    state_record chrome_key_;
    state_record chrome_key_now_;
    // The buffer's rows above and below the view as they were before scrolled children drew on them.
    std::vector<std::uint8_t> outside_view_rows_;
    void keep_rows_outside_view(int view_top, int view_bottom);
    void restore_rows_outside_view(int view_top, int view_bottom);
};

}  // namespace velmar::gamedev::gui
