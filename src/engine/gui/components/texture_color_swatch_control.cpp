/*
 * Paints the stored colour as a patch with light top and left edges and dark bottom and right
 * ones, then runs the click handler.
 */
#include "engine/gui/components/texture_color_swatch_control.h"

#include "engine/gui/components/fill_aligned_rect.h"
#include "engine/gui/components/hsv_to_rgb8.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void TextureColorSwatchControl::update_and_draw(const toolkit::frame_context& ctx) {
    if (!visible || !ctx.surface) return;
    const core::mouse_state* p = ctx.pointer;
    // Decided before drawing, but acted on only once the drawing is finished.
    const bool clicked = p && p->pressed[0] && contains(p->x, p->y) && on_click;
    const rgb8 c = hsv_to_rgb8(hue, saturation, value);
    core::pixel_data* s = ctx.surface;
    fill_aligned_rect(s, x, y, x + w, y + h, c.r, c.g, c.b, 255);
    // Equal y values still draw a line because corners are inclusive: y = 10 covers one row, y =
    // 10.5 covers rows 10 and 11. Alpha 230 lets some of the patch show through.
    fill_aligned_rect(s, x, y, x + w, y, 230, 230, 240, 230);
    fill_aligned_rect(s, x, y + h, x + w, y + h, 30, 30, 40, 230);
    fill_aligned_rect(s, x, y, x, y + h, 230, 230, 240, 230);
    fill_aligned_rect(s, x + w, y, x + w, y + h, 30, 30, 40, 230);
    // Last, on a copy: the callback may replace it or rebuild the panel.
    if (clicked) {
        const std::function<void()> callback = on_click;
        callback();
    }
}

TextureColorSwatchControl* add_color_swatch(toolkit::gui_panel& panel, float x, float y) {
    return panel.add<TextureColorSwatchControl>(x, y);
}

}  // namespace velmar::gamedev::engine::gui
