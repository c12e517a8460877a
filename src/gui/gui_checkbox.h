#pragma once

#include <functional>
#include <string>

#include "gui/gui_control.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// An on/off switch: a rounded track with a square knob (left off, right on) and a caption after it. The
// left press flips it, once, and reports the new state.
class gui_checkbox : public gui_control {
public:
    void update_and_draw(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;

    // Never calls on_change.
    void set_checked(bool value) { checked = value; }
    void set_label(const std::string& value) { label = value; }

    struct switch_geometry {
        float height = 0.0f, width = 0.0f;
        float top = 0.0f, bottom = 0.0f, right = 0.0f;
        float knob_x = 0.0f, knob_y = 0.0f, knob_half_w = 0.0f, knob_half_h = 0.0f;
    };
    switch_geometry geometry(bool hovered) const;

    const core::font* font = nullptr;
    std::string label;
    bool checked = false;
    std::function<void(bool)> on_change;

private:
    void draw_switch(core::pixel_data* s, bool hovered) const;
};

}  // namespace velmar::gamedev::gui
