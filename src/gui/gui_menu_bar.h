#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_control.h"
#include "gui/gui_dropdown.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// A strip of menus (dropdowns), buttons and labels laid out from the left, or from the right for
// right-aligned entries. At most one menu is open; while one is, the other entries get no pointer.
class gui_menu_bar : public gui_control {
public:
    struct entry {
        int kind = 0;  // 0 menu, 1 button, 2 label
        bool right_aligned = false;
        float fixed_width = 0.0f;
        float x = 0.0f;
        float width = 0.0f;
        std::unique_ptr<gui_dropdown> menu;
        std::string text;
        std::function<void()> action;
        std::array<float, 3> text_color{1.0f, 1.0f, 1.0f};
        bool active = false;
        std::array<std::uint8_t, 3> active_color{90, 110, 85};
        std::array<std::uint8_t, 3> normal_color{70, 70, 110};
        bool pressed = false;
        bool hovered = false;
        std::string label;
    };

    gui_menu_bar() = default;

    bool contains(float px, float py) const override;
    int layer() const override { return 100; }
    bool has_overlay() const override { return open_menu && open_menu->has_overlay(); }
    void draw_overlay(const frame_context& ctx) override;
    void update_and_draw(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;

    void set_font(const core::font* f);
    gui_dropdown* add_menu(const std::string& title, const std::vector<std::string>& items,
                           std::function<void(int)> on_select, float width = 0.0f);
    int add_button(const std::string& text, std::function<void()> action, float width = 0.0f,
                   bool right_aligned = false, std::array<float, 3> text_color = {1.0f, 1.0f, 1.0f},
                   std::array<std::uint8_t, 3> active_color = {90, 110, 85},
                   std::array<std::uint8_t, 3> normal_color = {70, 70, 110});
    int add_label(const std::string& text);
    void clear();
    // Whether the point lies within the bar's height over one of its entries.
    bool over_entry(float px, float py) const;

    std::vector<entry> entries;
    unsigned layout_revision = 0;
    const core::font* font = nullptr;
    float outer_padding = 6.0f;
    float spacing = 6.0f;
    float menu_width = 120.0f;
    float default_width = 30.0f;
    float button_padding = 6.0f;
    float label_padding = 6.0f;
    int hover_delta = 20;
    int press_delta = -25;
    std::array<std::uint8_t, 4> background{16, 16, 24, 235};
    std::array<std::uint8_t, 4> border_color{110, 110, 130, 255};
    gui_dropdown* open_menu = nullptr;
    bool draw_border = true;
    bool auto_width = true;

private:
    // False when a callback ran (the entries may have changed): the frame stops.
    bool button_input(std::size_t index, const core::mouse_state* p, bool enabled);
    void draw_button(core::pixel_data* s, const entry& e) const;
};

}  // namespace velmar::gamedev::gui
