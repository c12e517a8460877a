#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/gui_control.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// A box showing the selected item; a press opens a popup list drawn over everything (draw_overlay). Plain,
// check and radio items; above max_visible_rows items the popup gets a search row fed by letter keys.
class gui_dropdown : public gui_control {
public:
    struct item {
        std::string label;
        int kind = 0;  // 0 plain, 1 check, 2 radio
        bool checked = false;
        std::string group;  // radio group; empty links nothing
    };

    gui_dropdown() = default;

    void update_and_draw(const frame_context& ctx) override;
    bool has_overlay() const override { return open; }
    void draw_overlay(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;

    // Setters never call on_change.
    void set_options(const std::vector<std::string>& options);
    void set_items(std::vector<item> list);
    void set_selected_index(int i);
    bool is_item_checked(int i) const;
    void set_item_checked(int i, bool c);
    void set_on_change(std::function<void(int)> callback) { on_change = std::move(callback); }
    void close_popup();
    void open_popup();
    // Width that shows the caption and the arrow; the current w without a font.
    float preferred_width() const;
    // Item index under a point of the control's space, -1 for none.
    int item_at(float px, float py) const;
    float popup_top() const;
    float list_top() const;
    float popup_height() const;
    bool has_search_row() const { return static_cast<int>(items.size()) > max_visible_rows; }

    std::vector<item> items;
    const core::font* font = nullptr;
    std::function<void(int)> on_change;
    int selected_index = 0;
    bool open = false;
    std::string label;
    bool show_selection = true;
    bool notify_reselect = false;
    bool attached = false;
    bool opens_upward = false;
    float popup_x = 0.0f;
    float popup_width = 0.0f;
    int max_visible_rows = 12;
    int visible_rows = 0;
    int scroll = 0;
    int hover_index = -1;
    std::string search_text;
    std::vector<int> filtered;

private:
    float row_height() const;
    void rebuild_filter();
    void ensure_visible(int index);
    void move_hover(int delta);
    void layout_popup(const core::pixel_data* surface);
    int max_scroll() const;
    // Returns true when the callback ran: the control may be gone, so the caller touches nothing more.
    bool activate_item(int i);
    void check_radio(int i);
    void handle_search_keys(const runtime::keyboard_state& kb);
    void draw_box(core::pixel_data* s, bool lit);
    void draw_popup(core::pixel_data* s, int under_pointer, float origin_x, float origin_y);
    std::string caption() const;
};

}  // namespace velmar::gamedev::gui
