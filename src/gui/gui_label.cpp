/*
 * Breaks a label's text into lines and draws them top down over an optional background rectangle.
 * next_line finds one line at a time, and both text_height and update_and_draw walk the text with
 * it, using the same room and line height, so the measured height matches the lines drawn. Both
 * stop early without a font or text, which is what lets line_height use the font unchecked.
 */
#include "gui/gui_label.h"

#include <algorithm>

#include "gui/snapped_drawing.h"
#include "gui/state_record.h"

namespace velmar::gamedev::gui {

namespace {

float unit(float v) { return v >= 1.0f ? 1.0f : v >= 0.0f ? v : 0.0f; }  // NaN gives 0

}  // namespace

void gui_label::set_text_color(float r, float g, float b, float a) { text_color = {unit(r), unit(g), unit(b), unit(a)}; }

// `next` always ends up past `start`, even when `room` is 0, so the callers' loops finish. At a
// line feed or a space used as the break, `next` skips that character.
void gui_label::next_line(std::size_t start, float room, std::size_t& end, std::size_t& next) const {
    end = text_.find('\n', start);
    if (end == std::string::npos) end = text_.size();
    next = end + 1;
    if (!wrap || end == start || !font) return;
    font->prefix_widths(std::string_view(text_).substr(start, end - start), widths_);
    // Written as a negation so that a NaN width also leaves the line whole.
    if (!(widths_.back() > room)) return;
    // The longest head that fits (at least one character), back to its last space when it has one.
    std::size_t fit = 1;
    while (fit < end - start && widths_[fit + 1] <= room) ++fit;
    while (fit < end - start && (static_cast<unsigned char>(text_[start + fit]) & 0xC0u) == 0x80u) ++fit;
    // The search includes the character just after the head: in "one two" with room for six
    // characters, fit is 6, the space at 3 is found, and the lines are "one" and "two".
    const std::size_t space = text_.rfind(' ', start + fit);
    if (space != std::string::npos && space > start && space <= start + fit) {
        end = space;
        next = space + 1;
    } else if (start + fit < end) {
        // No usable space: the break falls between two characters and `next` equals `end`, since
        // nothing is skipped.
        end = start + fit;
        next = end;
    }
}

float gui_label::line_height() const { return std::max(12.0f, font->measure_text("Hg").h); }

float gui_label::text_height() const {
    if (!font || text_.empty()) return 0.0f;
    const float room = std::max(0.0f, w - 2.0f * padding_x);
    int lines = 0;
    for (std::size_t start = 0, end = 0, next = 0; start < text_.size(); start = next) {
        next_line(start, room, end, next);
        ++lines;
    }
    // Spacing lies only between lines: three lines of 14 with spacing 2 and padding 6 give 12 + 42
    // + 4 = 58.
    return 2.0f * padding_y + static_cast<float>(lines) * line_height() + static_cast<float>(lines - 1) * line_spacing;
}

void gui_label::update_and_draw(const frame_context& ctx) {
    if (!visible) return;
    core::pixel_data* s = ctx.surface;
    if (!s) return;
    if (draw_background) fill_rect_snapped(s, x, y, x + w, y + h, background[0], background[1], background[2], background[3]);
    if (!font || text_.empty()) return;

    const float line_h = line_height();
    const float step = line_h + line_spacing;
    const float bottom = y + h - padding_y;
    const float room = std::max(0.0f, w - 2.0f * padding_x);
    const int box_top = pixel_trunc(y), box_bottom = pixel_ceil(y + h);
    float ly = y + padding_y;
    std::size_t start = 0, end = 0, next = 0;
    std::string line;
    // Line by line: a final "\n" ends the last line and starts none.
    while (start < text_.size() && ly <= bottom) {
        next_line(start, room, end, next);
        line.assign(text_, start, end - start);
        float lx = x + padding_x;
        // A line wider than the room stays at the left padding instead of moving left of it.
        if (alignment == 1) lx += std::max(0.0f, (room - font->measure_text(line).w) / 2.0f);
        // Cut at the box's sides only: a line whose top fits keeps its descenders even in a short box.
        const core::text_clip clip{pixel_trunc(x), std::min(box_top, pixel_trunc(ly)), pixel_ceil(x + w),
                                   std::max(box_bottom, pixel_ceil(ly + line_h))};
        font->draw_text(s, line, lx, ly, text_color[0], text_color[1], text_color[2], text_color[3], clip);
        ly += step;
        start = next;
    }
}

// Holds the label's own fields that update_and_draw reads; widths_ is scratch space and stays out.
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
    out.add(wrap);
    return true;
}

}  // namespace velmar::gamedev::gui
