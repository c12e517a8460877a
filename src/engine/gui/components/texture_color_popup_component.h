#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "engine/gui/components/editor_component.h"

namespace velmar::gamedev::gui {
class gui_button;
class gui_label;
class gui_menu_bar;
class gui_slider;
}  // namespace velmar::gamedev::gui

namespace velmar::gamedev::engine::gui {

class TextureColorSwatchControl;

// The floating "Color Picker:" panel: a swatch and three sliders editing the colour as hue, saturation and
// value (mode 0) or as red, green and blue bytes (mode 1), with Save, Load and Close. Slider drags report
// commit false, releases commit true; set_color and mode switches report nothing.
class texture_color_popup_component : public editor_component {
public:
    void build(toolkit::gui_panel& parent, const editor_component_context& context) override;
    // The popup places itself (show_at).
    void layout(const editor_rect&) override {}
    void set_visible(bool visible) override;
    void detach() override;

    void set_on_color_changed(std::function<void(float, float, float, bool)> callback) {
        on_color_changed = std::move(callback);
    }
    void set_font(const core::font* font);
    void show_at(float x, float y);
    void hide();
    // Stores the colour clamped to [0, 1] and shows it under the title; no callback.
    void set_color(const std::string& title, float hue, float saturation, float value);

    // A slider of row `row` moved to `t` (commit on release); public for the owner's keyboard paths.
    void handle_row(std::size_t row, float t, bool commit);
    // Switches the rows to mode 0 (hue, saturation, value) or 1 (red, green, blue); no callback.
    void set_mode(int new_mode);

    toolkit::gui_panel* panel = nullptr;
    toolkit::gui_menu_bar* header_menu = nullptr;
    int hsv_button_entry = -1;
    int rgb_button_entry = -1;
    toolkit::gui_label* title_label = nullptr;
    TextureColorSwatchControl* swatch = nullptr;
    std::array<toolkit::gui_label*, 3> row_labels{};
    std::array<toolkit::gui_slider*, 3> row_sliders{};
    toolkit::gui_button* save_button = nullptr;
    toolkit::gui_button* load_button = nullptr;
    toolkit::gui_button* close_button = nullptr;
    int mode = 0;
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    bool suppress_notifications = false;
    std::function<void(std::size_t component, float value, bool commit)> on_component_changed;
    std::function<void(float hue, float saturation, float value, bool commit)> on_color_changed;
    std::function<void()> on_save;
    std::function<void()> on_load;

private:
    void refresh_mode_buttons();
    void refresh_rows();
};

}  // namespace velmar::gamedev::engine::gui
