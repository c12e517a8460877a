#include "gui/gui_label.h"

#include <algorithm>

#include "gui/snapped_drawing.h"
#include "gui/state_record.h"

namespace velmar::gamedev::gui {

namespace {

float unit(float v) { return v >= 1.0f ? 1.0f : v >= 0.0f ? v : 0.0f; }  // NaN gives 0

}  // namespace

void gui_label::set_text_color(float r, float g, float b, float a) { text_color = {unit(r), unit(g), unit(b), unit(a)}; }

void gui_label::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    core::pixel_data* s = ctx.surface;
    if (!s) return;
    if (draw_background) fill_rect_snapped(s, x, y, x + w, y + h, background[0], background[1], background[2], background[3]);
    if (!font || text_.empty()) return;

    const float line_height = std::max(12.0f, font->measure_text("Hg").h);
    const float bottom = y + h - padding_y;
    float ly = y + padding_y;
    std::size_t start = 0;
    std::string line;
    // Line by line: a final "\n" ends the last line and starts none.
    while (start < text_.size() && ly <= bottom) {
        std::size_t end = text_.find('\n', start);
        if (end == std::string::npos) end = text_.size();
        line.assign(text_, start, end - start);
        float lx = x + padding_x;
        if (alignment == 1) {
            const float room = std::max(0.0f, w - 2.0f * padding_x);
            lx += std::max(0.0f, (room - font->measure_text(line).w) / 2.0f);
        }
        font->draw_text(s, line, lx, ly, text_color[0], text_color[1], text_color[2], text_color[3]);
        ly += line_height + line_spacing;
        start = end + 1;
    }
}

bool gui_label::record_state(state_record& out) const {
    record_base_state(out);
    out.add(text_);
    out.add_font(font);
    out.add(text_color);
    out.add(background);
    out.add(draw_background);
    out.add(padding_x);
    out.add(padding_y);
    out.add(line_spacing);
    out.add(alignment);
    return true;
}

}  // namespace velmar::gamedev::gui
