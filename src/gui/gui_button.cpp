/*
 * Turns the pointer's left button into clicks and draws the button in the look that results. Input
 * comes first, so the picture shows the state of this same pass, and a click is only noted until
 * drawing is done. The field pressed joins a press in one frame to a release in a later one;
 * without a pointer it stays as it was.
 */
#include "gui/gui_button.h"

#include <cstdint>

#include "gui/snapped_drawing.h"
#include "gui/state_record.h"

namespace velmar::gamedev::gui {

namespace {

struct rgb {
    std::uint8_t r, g, b;
};

}  // namespace

void gui_button::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    int state = 0;
    bool clicked = false;
    if (ctx.pointer) {
        const core::mouse_state& p = *ctx.pointer;
        const bool over = enabled && contains(p.x, p.y);
        if (over && p.pressed[0]) pressed = true;
        // A held press keeps the pressed look even after the pointer slides off; sliding back
        // before the release still gives a click.
        state = pressed ? 2 : (over ? 1 : 0);
        // A release ends the hold wherever it happens. A press and release in one frame also
        // click, as the press was taken above.
        if (p.released[0]) {
            clicked = pressed && over && on_click;
            pressed = false;
        }
    }

    if (core::pixel_data* s = ctx.surface) {
        const float x1 = x + w, y1 = y + h;
        fill_rect_snapped(s, x, y, x1, y1, 18, 20, 30, 230);
        // Pressed wins over active, and active over hover.
        const rgb body = state == 2 ? rgb{22, 25, 42} : active ? rgb{35, 47, 88} : state == 1 ? rgb{34, 39, 64} : rgb{26, 30, 46};
        fill_rect_snapped(s, x + 1, y + 1, x1 - 1, y1 - 1, body.r, body.g, body.b, 235);
        const std::uint8_t light = state == 2 ? 70 : active ? 230 : state == 1 ? 170 : 110;
        fill_rect_snapped(s, x + 1, y + 1, x1 - 1, y + 2, 90, 105, 150, light);
        fill_rect_snapped(s, x + 1, y1 - 2, x1 - 1, y1 - 1, 4, 6, 12, 190);
        if (state == 1) fill_rect_snapped(s, x + 2, y + 2, x1 - 2, y + 4, 105, 125, 210, 80);
        const rgb edge = state == 2 ? rgb{55, 64, 110} : active ? rgb{104, 128, 220} : state == 1 ? rgb{86, 100, 158} : rgb{62, 72, 104};
        // Here active comes first, so a pressed active button keeps its strong edge.
        const std::uint8_t edge_alpha = active ? 245 : state == 1 ? 220 : 160;
        draw_frame(s, x, y, x1, y1, edge.r, edge.g, edge.b, edge_alpha);
        if (font && !text.empty()) {
            const core::text_size size = font->measure_text(text);
            const float alpha = enabled ? 1.0f : 0.5f;
            const float ty = y + (h - size.h) / 2.0f + (state == 2 ? 1.0f : 0.0f);
            if (state == 2)
                font->draw_text(s, text, x + (w - size.w) / 2.0f, ty, 0.72f, 0.78f, 1.0f, alpha);
            else if (active)
                font->draw_text(s, text, x + (w - size.w) / 2.0f, ty, 0.94f, 0.97f, 1.0f, alpha);
            else
                font->draw_text(s, text, x + (w - size.w) / 2.0f, ty, 0.88f, 0.92f, 1.0f, alpha);
        }
    }

    // Last, on a copy: the callback may replace it or destroy this button.
    if (clicked) {
        const std::function<void()> callback = on_click;
        callback();
    }
}

bool gui_button::record_state(state_record& out) const {
    record_base_state(out);
    out.add(text);
    out.add(pressed);
    out.add(active);
    out.add_font(font);
    return true;
}

}  // namespace velmar::gamedev::gui
