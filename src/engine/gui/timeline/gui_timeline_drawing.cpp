// The timeline's picture: background, columns, rows with titles, tags and range bars, ruler, playhead, keys,
// summaries of collapsed rows, then the inspector strip.

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/timeline_draw_models.h"
#include "gui/snapped_drawing.h"
#include "platform/font.h"

namespace velmar::gamedev::engine::gui {

namespace {

using ::velmar::gamedev::gui::fill_rect_snapped;
using ::velmar::gamedev::gui::pixel_floor;

// One line's height in pixels. The 9 pixel centre in draw and the bar insets in draw_row (top + 2
// to top + 16) are written out for 18, so they must change together with it, as must the same
// constant in the input code.
constexpr float row_height = 18.0f;

// Shifts the rectangle sideways only. Key glyphs are laid out relative to the track and pass its
// left edge as dx; row layout rectangles already stand in surface coordinates and pass 0.
void fill(core::pixel_data* s, const rect_f& r, float dx, rgba c) {
    fill_rect_snapped(s, dx + r.x0, r.y0, dx + r.x1, r.y1, c);
}

// The surface's pixel span of [a, b) on one axis, clamped to [0, n].
std::pair<int, int> span_on(float a, float b, int n) {
    // The end is clamped against lo, not 0, so the span has no negative width: with n = 20, [-5,
    // 30) gives {0, 20} and [25, 30) gives the empty {20, 20}.
    const int lo = std::clamp(pixel_floor(a), 0, n);
    return {lo, std::clamp(pixel_floor(b), lo, n)};
}

// Copies the surface's rectangle [x0, x1) x [y0, y1) into `saved`, or back from it.
void keep_pixels(core::pixel_data* s, std::pair<int, int> xs, std::pair<int, int> ys, std::vector<std::uint8_t>& saved,
                 bool restore) {
    // Pixels take 4 bytes and lines follow one another without padding. Restoring needs the same
    // two spans as saving, because the offsets into `saved` are computed from them.
    const std::size_t row_bytes = static_cast<std::size_t>(xs.second - xs.first) * 4;
    if (!restore) saved.resize(row_bytes * static_cast<std::size_t>(ys.second - ys.first));
    for (int row = ys.first; row < ys.second; ++row) {
        std::uint8_t* line = s->pixels + (static_cast<std::size_t>(row) * s->width + xs.first) * 4;
        std::uint8_t* kept = saved.data() + row_bytes * static_cast<std::size_t>(row - ys.first);
        if (restore)
            std::memcpy(line, kept, row_bytes);
        else
            std::memcpy(kept, line, row_bytes);
    }
}

}  // namespace

// Paints back to front, so later steps cover earlier ones. The row list is rebuilt on each call
// with a surface; the line range [first, end) and the ruler ticks worked out on the way are used
// again further down, for the keys and the second labels.
void gui_timeline::draw(core::pixel_data* surface) {
    if (!surface) return;
    const float hy = y + 20.0f;
    const float lb = list_bottom();
    const float tl = track_left(), tw = track_width();
    const float b1 = x + 4.0f + name_column_width, b2 = b1 + value_column_width;
    fill_rect_snapped(surface, x, y, x + w, y + h, 30, 30, 40, 210);
    fill_rect_snapped(surface, x, y, x + w, hy, 50, 50, 70, 230);
    fill_rect_snapped(surface, b1, y, b1 + 1.0f, y + h, 70, 70, 90, 160);
    fill_rect_snapped(surface, b2, y, b2 + 1.0f, y + h, 70, 70, 90, 160);
    if (font) {
        font->draw_text(surface, "Object", x + 4.0f, y + 3.0f, 1, 1, 1, 1);
        font->draw_text(surface, "Type", b1, y + 3.0f, 1, 1, 1, 1);
        font->draw_text(surface, "Timeline", tl + 4.0f, y + 3.0f, 1, 1, 1, 1);
    }

    build_visible_rows(groups, rows, visible_);
    // Recording the revision lets refresh_visible skip another build until revision_ changes.
    visible_revision_ = revision_;
    // Only the lines between the ruler and the list bottom are laid out.
    const float first_top = hy + 4.0f - row_scroll;
    std::uint64_t first = 0;
    if (first_top + row_height < hy) {
        const float skip = (hy - row_height - first_top) / row_height;
        // The comparison comes before the cast, since converting a float too large for the integer
        // type is undefined. Scrolled past the last line, first becomes the line count and no row
        // is drawn.
        first = skip < static_cast<float>(visible_.size()) ? static_cast<std::uint64_t>(skip) : visible_.size();
    }
    // A line scrolled partly under the header band is drawn, and the band put back over it afterwards.
    const bool under_header = first < visible_.size() && first_top + row_height * static_cast<float>(first) < hy;
    const std::pair<int, int> header_xs = span_on(x, x + w, surface->width);
    const std::pair<int, int> header_ys = span_on(y, hy, surface->height);
    draw_scratch& scratch = *scratch_;
    // Saved after the band, its titles and the column separators are painted and before the first
    // row, so the restore brings back exactly that picture.
    if (under_header) keep_pixels(surface, header_xs, header_ys, scratch.header, false);
    std::uint64_t end = first;
    for (std::uint64_t i = first; i < visible_.size(); ++i) {
        const float top = first_top + row_height * static_cast<float>(i);
        // A line that starts at or above the list bottom is drawn in full, even where it runs past
        // it. The key pass below stops at the same line through end.
        if (top > lb) break;
        end = i + 1;
        if (top + row_height < hy) continue;
        draw_row(surface, i, top, tl, visible_[i]);
    }

    // Ticks past the surface's right edge are never seen: a huge widget makes no more of them than fit.
    const float tick_width = std::min(tw, std::max(static_cast<float>(surface->width) - tl, 0.0f));
    // The ticks stay in scratch until the labels are drawn near the end of this method, so nothing
    // in between may refill them.
    ruler_ticks(time_scroll, tick_width, pixels_per_second, scratch.ticks);
    for (const ruler_tick& tick : scratch.ticks) {
        const float tx = tl + tick.x;
        const std::uint8_t g = tick.major ? 150 : 90;
        fill_rect_snapped(surface, tx, hy, tx + 1.0f, lb, g, g, g, 200);
    }

    // The zoom counts as at least 1 here, like the ruler press in handle_pointer. At 50 pixels per
    // second, time 3 and scroll 1 give p = 100. The side is 1 left of the track, 2 right of it and
    // 0 on it.
    const float p = (current_time - time_scroll) * (pixels_per_second >= 1.0f ? pixels_per_second : 1.0f);
    const int side = p < 0.0f ? 1 : (p > tw ? 2 : 0);
    if (side == 0 && lb > hy)
        fill_rect_snapped(surface, tl + p, hy, tl + p + 2.0f, lb, 255, 120, 120, 230);
    else
        for (const rect_f& r : playhead_marker({p, side}, tw, lb - hy))
            fill_rect_snapped(surface, tl + r.x0, hy + r.y0, tl + r.x1, hy + r.y1, 255, 120, 120, 230);

    const float pps = pixels_per_second;
    for (std::uint64_t i = first; i < end; ++i) {
        const float top = first_top + row_height * static_cast<float>(i);
        if (top + row_height < hy) continue;
        const float cy = top + 9.0f;
        const visible_row& v = visible_[i];
        const row_summary s = make_row_summary(v, groups, rows);
        if (s.shown) {
            for (const row_summary::span& r : s.ranges) {
                // Ranges are cut to the track. At 10 pixels per second and scroll 5, a range from
                // 2 to 8 spans -30 to 30 and is drawn from 0 to 30; one wholly outside ends with b
                // <= a and is dropped.
                const float a = std::max((r.start - time_scroll) * pps, 0.0f);
                const float b = std::min((r.end - time_scroll) * pps, tw);
                if (b > a) fill_rect_snapped(surface, tl + a, cy - 2.0f, tl + b, cy + 2.0f, 90, 125, 175, 150);
            }
            for (float t : s.key_times) {
                const float kx = (t - time_scroll) * pps;
                if (kx >= 0.0f && kx <= tw)
                    fill_rect_snapped(surface, tl + kx - 1.5f, cy - 5.0f, tl + kx + 1.5f, cy + 5.0f, 235, 180, 80, 225);
            }
        }
        if (v.type != visible_row_type::entry_row || v.row >= rows.size()) continue;
        const entry& row = rows[v.row];
        // Segments go down before the glyphs so that the glyphs lie on top. The scratch lists are
        // shared by the rows, so each row is drawn before the next is worked out.
        key_segments(row, time_scroll, tw, pps, scratch.times, scratch.segments);
        for (const key_segment& seg : scratch.segments)
            fill_rect_snapped(surface, tl + seg.x0, cy - 0.5f, tl + seg.x1, cy + 0.5f, 100, 150, 210, 120);
        key_glyphs(row, time_scroll, tw, pps, cy, 10.0f, scratch.keys, scratch.glyphs);
        for (const key_glyph& g : scratch.glyphs) {
            fill(surface, g.a, tl, g.color);
            fill(surface, g.b, tl, g.color);
        }
    }

    // Wipes what rows and keys painted into the band. It has to run before the seconds are
    // written, or they would be wiped too.
    if (under_header) keep_pixels(surface, header_xs, header_ys, scratch.header, true);
    // The seconds stand in the ruler band, where a press moves the playhead, right of the "Timeline" title.
    if (font) {
        const float free_from = tl + 4.0f + font->measure_text("Timeline").w + 6.0f;
        const core::text_clip band{header_xs.first, header_ys.first, header_xs.second, header_ys.second};
        for (const ruler_tick& tick : scratch.ticks) {
            // A label that would start inside the title is left out whole: if the title is 50
            // wide, labels may start from tl + 60, so a tick at 50 (label at 52) stays bare.
            if (!tick.major || tl + tick.x + 2.0f < free_from) continue;
            font->draw_text(surface, tick.label, tl + tick.x + 2.0f, y + 3.0f, 0.8f, 0.8f, 0.8f, 1.0f, band);
        }
    }

    draw_inspector_strip(surface);
}

// Label, style and layout are worked out first, each from the ones before; the switch then decides
// only which parts are painted and in what order.
void gui_timeline::draw_row(core::pixel_data* surface, std::uint64_t index, float top, float tl, const visible_row& v) {
    const row_label label = make_row_label(v, groups, rows, selected_row_key, selected_scene, font != nullptr);
    const row_style style = make_row_style(label, index);
    const float band_width = w - name_column_width - value_column_width - 8.0f;
    const row_layout layout =
        make_row_layout(v, label, style, x, top, row_height, tl, band_width, 4.0f, 12.0f, name_column_width);
    if (style.row_fill) fill_rect_snapped(surface, x, top, x + w, top + row_height, style.row);
    // Called at a different point for each line type, which sets the layering: header bands are
    // painted after their text, while an entry's text goes over its band, accent and leaf.
    const auto texts = [&] {
        if (!font) return;
        for (const row_text& t : layout.texts) font->draw_text(surface, t.text, t.x, t.y, t.r, t.g, t.b, t.a);
    };
    switch (v.type) {
        case visible_row_type::category_header:
        case visible_row_type::bucket_header:
            texts();
            if (layout.has_band) fill(surface, layout.band, 0.0f, style.band);
            break;
        case visible_row_type::scene_header:
            if (layout.has_accent) fill(surface, layout.accent, 0.0f, style.accent_color);
            texts();
            if (layout.has_band) fill(surface, layout.band, 0.0f, style.band);
            break;
        case visible_row_type::entry_row: {
            if (layout.has_band) fill(surface, layout.band, 0.0f, style.band);
            if (layout.has_accent) fill(surface, layout.accent, 0.0f, style.accent_color);
            if (font && layout.has_leaf) fill(surface, layout.leaf, 0.0f, style.leaf);
            texts();
            if (!label.shows_range || v.row >= rows.size()) break;
            const entry& row = rows[v.row];
            // While a range is dragged the row itself keeps its old times, as the edit is reported
            // on release. The bar therefore takes the drag's own start and end, so it follows the
            // pointer.
            const bool dragged = range_dragging && range_drag_row == row_key(row);
            const range_bar g = make_range_bar(row, dragged ? range_drag_start : row.start_time,
                                               dragged ? range_drag_end : row.end_time, time_scroll, band_width,
                                               pixels_per_second);
            if (!g.valid) break;
            fill_rect_snapped(surface, tl + g.cs, top + 2.0f, tl + g.ce, top + 16.0f, style.bar);
            if (g.fade_in)
                fill_rect_snapped(surface, tl + g.fade_in_x0, top + 3.0f, tl + g.fade_in_x1, top + 15.0f, 120, 180, 245, 175);
            if (g.fade_out)
                fill_rect_snapped(surface, tl + g.fade_out_x0, top + 3.0f, tl + g.fade_out_x1, top + 15.0f, 245, 170, 95,
                                  175);
            // Handles lie inside the bar's ends, 3 pixels wide, and reach one pixel above and
            // below it. They are painted last so the fades do not hide them.
            if (g.handles) {
                fill_rect_snapped(surface, tl + g.cs, top + 1.0f, tl + g.cs + 3.0f, top + 17.0f, 210, 220, 255, 230);
                fill_rect_snapped(surface, tl + g.ce - 3.0f, top + 1.0f, tl + g.ce, top + 17.0f, 210, 220, 255, 230);
            }
            break;
        }
    }
}

}  // namespace velmar::gamedev::engine::gui
