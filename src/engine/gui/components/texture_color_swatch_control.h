#pragma once

#include <functional>

#include "engine/gui/components/toolkit.h"
#include "gui/gui_control.h"

namespace velmar::gamedev::gui {
class gui_panel;
}

namespace velmar::gamedev::engine::gui {

// A framed patch of one colour that reports a left press on it (also while disabled).
class TextureColorSwatchControl : public toolkit::gui_control {
public:
    ~TextureColorSwatchControl() override = default;
    void update_and_draw(const toolkit::frame_context& ctx) override;

    // Stored as given; drawing clamps.
    void set_hsv(float h, float s, float v) {
        hue = h;
        saturation = s;
        value = v;
    }
    void set_on_click(std::function<void()> callback) { on_click = std::move(callback); }

    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 1.0f;
    std::function<void()> on_click;
};

// A white swatch (100 x 30) at (x, y) in the panel, which owns it.
TextureColorSwatchControl* add_color_swatch(toolkit::gui_panel& panel, float x, float y);

}  // namespace velmar::gamedev::engine::gui
