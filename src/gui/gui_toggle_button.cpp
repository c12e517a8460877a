/*
 * Flips an on/off state by mouse and draws it as a filled box with centred text. Input is handled
 * before drawing, so the frame of the release already shows the new colour. The owner's callback
 * runs after both, because nothing here may touch the object once it has returned. A click needs
 * its press and its release over the button; `pressed` carries the first half from frame to frame.
 */
#include "gui/gui_toggle_button.h"

#include <algorithm>

#include "gui/snapped_drawing.h"
#include "gui/state_record.h"

namespace velmar::gamedev::gui {

namespace {

// Clamping keeps a byte from wrapping: 250 + 15 gives 255, not 9.
std::uint8_t shifted(int v, int by) { return static_cast<std::uint8_t>(std::clamp(v + by, 0, 255)); }

}  // namespace

void gui_toggle_button::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    hovered = false;
    int state = 0;
    bool toggled = false;
    if (ctx.pointer) {
        const core::mouse_state& p = *ctx.pointer;
        const bool over = enabled && contains(p.x, p.y);
        if (over) {
            hovered = true;
            if (p.pressed[0]) pressed = true;
        }
        state = pressed ? 2 : (over ? 1 : 0);
        // A release elsewhere or while disabled still clears `pressed`, so the half click cannot
        // be completed later.
        if (p.released[0]) {
            if (pressed && over) {
                on = !on;
                toggled = true;
            }
            pressed = false;
        }
    }

    if (core::pixel_data* s = ctx.surface) {
        std::array<std::uint8_t, 4> c = on ? on_color : off_color;
        // Alpha stays as it is. Hover and press add up: 70 becomes 85, then 60.
        for (int i = 0; i < 3; ++i) {
            if (hovered) c[i] = shifted(c[i], 15);
            if (state == 2) c[i] = shifted(c[i], -25);
        }
        fill_rect_snapped(s, x, y, x + w, y + h, c[0], c[1], c[2], c[3]);
        if (on) draw_frame(s, x, y, x + w, y + h, shifted(c[0], 30), shifted(c[1], 30), shifted(c[2], 30), 230);
        if (font && !text.empty()) {
            const core::text_size size = font->measure_text(text);
            const std::array<float, 3>& t = on ? on_text_color : off_text_color;
            const float ty = y + (h - size.h) / 2.0f + (state == 2 ? 1.0f : 0.0f);
            font->draw_text(s, text, x + (w - size.w) / 2.0f, ty, t[0], t[1], t[2], enabled ? 1.0f : 0.5f);
        }
    }

    // Last, on a copy: the callback may replace it or destroy this toggle.
    if (toggled && on_toggle) {
        const std::function<void(bool)> callback = on_toggle;
        callback(on);
    }
}

bool gui_toggle_button::record_state(state_record& out) const {
    record_base_state(out);
    out.add(text);
    out.add(on);
    out.add(pressed);
    out.add(hovered);
    out.add_font(font);
    out.add(off_color);
    out.add(on_color);
    out.add(off_text_color);
    out.add(on_text_color);
    return true;
}

}  // namespace velmar::gamedev::gui
