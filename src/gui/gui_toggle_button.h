#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "gui/gui_control.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// A button with an on/off state that flips on a completed click; owners setting `on` call nothing.
// Disabled, it takes no press, shows no hover and draws its text at half opacity.
class gui_toggle_button : public gui_control {
public:
    void update_and_draw(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;

    std::string text;
    // Called with the state after the change.
    std::function<void(bool)> on_toggle;
    bool on = false;
    bool pressed = false;
    bool hovered = false;
    const core::font* font = nullptr;
    std::array<std::uint8_t, 4> off_color{60, 60, 70, 200};
    std::array<std::uint8_t, 4> on_color{70, 120, 85, 220};
    std::array<float, 3> off_text_color{1.0f, 1.0f, 1.0f};
    std::array<float, 3> on_text_color{1.0f, 1.0f, 1.0f};
};

}  // namespace velmar::gamedev::gui
