/*
 * Draws an on/off switch and flips it on the left press. geometry() turns the control's box and
 * the checked flag into track and knob positions, and draw_switch() paints from them: track,
 * frame, knob, then caption. A press anywhere in the control's box counts, not just one on the
 * track, and the pass that takes it draws the flipped switch before reporting the change.
 */
#include "gui/gui_checkbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gui/snapped_drawing.h"
#include "gui/state_record.h"

namespace velmar::gamedev::gui {

namespace {

// One-row strips, one per whole row offset; NaN, infinite or non-positive radii draw nothing.
void fill_disc(core::pixel_data* s, float cx, float cy, float r, rgba c) {
    if (!s || !(r > 0.0f) || !std::isfinite(r)) return;
    const int n = pixel_ceil(r);
    for (int i = -n; i <= n; ++i) {
        const float fi = static_cast<float>(i);
        // With a fractional radius the outermost rows lie past the edge: r = 10.5 gives n = 11,
        // and 110.25 - 121 is below zero, which max turns into a zero width instead of NaN.
        const float half = std::sqrt(std::max(r * r - fi * fi, 0.0f));
        fill_rect_snapped(s, cx - half, cy + fi, cx + half, cy + fi + 1.0f, c);
    }
}

void fill_pill(core::pixel_data* s, float x0, float y0, float x1, float y1, rgba c) {
    // The ends are discs of half the height, at least 1, with a rectangle between their centres.
    const float r = std::max((y1 - y0) / 2.0f, 1.0f);
    fill_rect_snapped(s, x0 + r, y0, x1 - r, y1, c);
    fill_disc(s, x0 + r, y0 + r, r, c);
    fill_disc(s, x1 - r, y0 + r, r, c);
}

}  // namespace

// The height follows the control within 16 to 24; the width is about twice that but never over w.
// For h = 30 and w = 200 the track is 22 high and 42 wide (1.9 * 22 = 41.8 is under the floor of
// 42), and the knob's centre sits 11 from the left end when off, 31 when on.
gui_checkbox::switch_geometry gui_checkbox::geometry(bool hovered) const {
    switch_geometry g;
    g.height = std::min(std::max(h - 8.0f, 16.0f), 24.0f);
    g.width = std::min(w, std::max(1.9f * g.height, 42.0f));
    g.top = y + (h - g.height) / 2.0f;
    g.bottom = g.top + g.height;
    g.right = x + g.width;
    g.knob_x = checked ? g.right - g.height / 2.0f : x + g.height / 2.0f;
    g.knob_y = g.top + g.height / 2.0f;
    g.knob_half_w = hovered ? 8.0f : 7.0f;
    g.knob_half_h = std::max(0.7f * g.height, 14.0f) / 2.0f;
    return g;
}

void gui_checkbox::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    const bool hovered = ctx.pointer && contains(ctx.pointer->x, ctx.pointer->y);
    if (hovered && ctx.pointer->pressed[0]) {
        checked = !checked;
        // The callback may replace it or remove this control: call a copy, touch nothing of it after.
        const bool state = checked;
        const std::function<void(bool)> callback = on_change;
        // Drawn here because nothing of the control may be used once the callback has run.
        draw_switch(ctx.surface, hovered);
        if (callback) callback(state);
        return;
    }
    draw_switch(ctx.surface, hovered);
}

void gui_checkbox::draw_switch(core::pixel_data* s, bool hovered) const {
    if (!s) return;
    const switch_geometry g = geometry(hovered);
    const float sh = g.height, st = g.top, sb = g.bottom, sr = g.right;

    fill_pill(s, x, st, sr, sb, {8, 10, 18, 220});
    const rgba inner = checked ? (hovered ? rgba{60, 92, 185, 235} : rgba{45, 75, 155, 235})
                               : (hovered ? rgba{40, 46, 72, 235} : rgba{28, 33, 54, 235});
    fill_pill(s, x + 1.0f, st + 1.0f, sr - 1.0f, sb - 1.0f, inner);
    fill_rect_snapped(s, x + sh / 2.0f, st + 2.0f, sr - sh / 2.0f, st + 4.0f, {120, 140, 220, checked ? std::uint8_t{90} : std::uint8_t{45}});
    const rgba frame = checked ? (hovered ? rgba{96, 128, 230, 220} : rgba{72, 100, 190, 160})
                               : (hovered ? rgba{84, 98, 150, 220} : rgba{58, 70, 104, 160});
    fill_rect_snapped(s, x, st, sr, st + 1.0f, frame);
    fill_rect_snapped(s, x, sb - 1.0f, sr, sb, frame);
    fill_rect_snapped(s, x, st, x + 1.0f, sb, frame);
    fill_rect_snapped(s, sr - 1.0f, st, sr, sb, frame);

    const float kx = g.knob_x, ky = g.knob_y, kw = g.knob_half_w, kh = g.knob_half_h;
    // A shadow one pixel lower and one wider on each side, then the dark rim, then the coloured
    // face inset by 2.
    fill_rect_snapped(s, kx - kw - 1.0f, ky - kh + 1.0f, kx + kw + 1.0f, ky + kh + 1.0f, {3, 5, 12, 100});
    fill_rect_snapped(s, kx - kw, ky - kh, kx + kw, ky + kh, {38, 45, 70, 255});
    fill_rect_snapped(s, kx - kw + 2.0f, ky - kh + 2.0f, kx + kw - 2.0f, ky + kh - 2.0f,
         checked ? rgba{120, 145, 255, 255} : rgba{92, 108, 162, 255});
    if (hovered) {
        fill_rect_snapped(s, kx - kw - 2.0f, ky - kh - 2.0f, kx + kw + 2.0f, ky - kh, {140, 160, 255, 150});
        fill_rect_snapped(s, kx - kw - 2.0f, ky + kh, kx + kw + 2.0f, ky + kh + 2.0f, {30, 36, 70, 170});
    }

    if (font && !label.empty()) {
        const float th = font->measure_text(label).h;
        font->draw_text(s, label, sr + 10.0f, y + (h - th) / 2.0f, 0.86f, 0.90f, 1.0f, 1.0f);
    }
}

bool gui_checkbox::record_state(state_record& out) const {
    record_base_state(out);
    out.add_font(font);
    out.add(label);
    out.add(checked);
    return true;
}

}  // namespace velmar::gamedev::gui
