#pragma once

#include <functional>
#include <string>

#include "gui/gui_control.h"
#include "platform/font.h"

namespace velmar::gamedev::gui {

// A push button: a click is a left press and a release both on the button. Disabled, it takes no press,
// shows no hover and draws its text at half opacity.
class gui_button : public gui_control {
public:
    void set_text(std::string t) { text = std::move(t); }
    // Setters never call the callback.
    void set_on_click(std::function<void()> callback) { on_click = std::move(callback); }
    void update_and_draw(const frame_context& ctx) override;
    bool record_state(state_record& out) const override;

    std::string text;
    std::function<void()> on_click;
    // The left button went down on the button and has not been released anywhere yet.
    bool pressed = false;
    // Shown as the current choice (tool and mode buttons).
    bool active = false;
    const core::font* font = nullptr;
};

}  // namespace velmar::gamedev::gui
