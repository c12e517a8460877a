/*
 * Turns timeline rows and view settings into plain values for drawing: labels, colours,
 * rectangles, key marks, ruler ticks and summaries of collapsed nodes. A row goes through
 * make_row_label and make_row_style, and both results feed make_row_layout; the bar, key and ruler
 * functions need neither. Those map a time to pixels as (time - scroll) * scale and cut the result
 * to the view. The key and ruler functions clear their out vector first, so a caller can reuse it,
 * and their overloads returning a vector wrap them.
 */
#include "engine/gui/timeline/timeline_draw_models.h"
#include "engine/gui/timeline/timeline_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

namespace {

// NaN stays NaN (and is dropped by the callers' x0 < x1 tests).
float clamp_to(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Gathers the keys and ranges of row p and its descendants, depth first. The path holds just the
// rows from the starting row down to the current one, so it stops cycles but lets a row reached by
// two separate branches be gathered on both.
void collect_summary(const std::vector<timeline_entry>& rows, std::uint64_t p, row_summary& s,
                     std::vector<std::uint64_t>& path) {
    if (p >= rows.size() || std::find(path.begin(), path.end(), p) != path.end()) return;  // no cycles
    const timeline_entry& row = rows[p];
    s.key_times.insert(s.key_times.end(), row.key_times.begin(), row.key_times.end());
    if (row.has_range && row.start_time < row.end_time) s.ranges.push_back({row.start_time, row.end_time});
    path.push_back(p);
    for (std::uint64_t c : row.child_rows) collect_summary(rows, c, s, path);
    path.pop_back();
}

}  // namespace

// An index out of bounds returns early with the fields set so far, at least the type. Without
// with_text the title and tag stay unset, while the flags that styling and layout read are still
// filled.
row_label make_row_label(const visible_row& v, const timeline_groups& groups, const std::vector<timeline_entry>& rows,
                         const std::string& selected_row_key, const std::string& selected_scene, bool with_text) {
    row_label l;
    l.type = v.type;
    if (v.group >= groups.size()) return l;
    const category_group& g = groups[v.group];
    switch (v.type) {
        case visible_row_type::category_header:
            if (with_text) {
                l.title = g.name;
                l.tag = category_tag(g);
            }
            l.has_children = true;
            l.expanded = g.expanded;
            break;
        case visible_row_type::scene_header: {
            if (v.scene >= g.scenes.size()) return l;
            const scene_group& s = g.scenes[v.scene];
            l.kind = 4;
            if (with_text) {
                l.title = s.name;
                l.tag = scene_group_tag(s);
            }
            l.has_children = true;
            l.expanded = s.expanded;
            l.selected = s.key == selected_scene;
            break;
        }
        case visible_row_type::bucket_header: {
            if (v.scene >= g.scenes.size() || v.bucket >= g.scenes[v.scene].buckets.size()) return l;
            const kind_bucket& b = g.scenes[v.scene].buckets[v.bucket];
            l.kind = b.kind;
            if (with_text) {
                l.title = timeline_kind_label(b.kind);
                l.tag = bucket_tag(b);
            }
            l.has_children = true;
            l.expanded = b.expanded;
            break;
        }
        case visible_row_type::entry_row: {
            if (v.row >= rows.size()) return l;
            const timeline_entry& row = rows[v.row];
            l.kind = row.kind;
            if (with_text) {
                l.title = row_title(row);
                l.tag = timeline_kind_tag(row.kind);
            }
            l.has_children = !row.child_rows.empty();
            l.expanded = row.expanded;
            // Selection compares row keys, not indices into rows.
            l.selected = timeline_row_key(row) == selected_row_key;
            l.leaf = row.child_rows.empty();
            l.is_channel = row.is_channel;
            l.shows_range = row.has_range && row.end_time > row.start_time;
            break;
        }
    }
    return l;
}

// Even rows get a stripe first. Headers then replace it, while an entry row does so only when
// selected, so the stripe shows on unselected entries.
row_style make_row_style(const row_label& label, std::uint64_t visible_index) {
    row_style s;
    if (visible_index % 2 == 0) {
        s.row_fill = true;
        s.row = {40, 40, 55, 140};
    }
    switch (label.type) {
        case visible_row_type::category_header:
            s.row_fill = s.band_fill = true;
            s.row = {55, 55, 75, 160};
            s.band = {45, 55, 75, 120};
            break;
        case visible_row_type::scene_header:
            s.row_fill = true;
            s.row = label.selected ? rgba{28, 92, 150, 230} : rgba{48, 48, 65, 160};
            s.band_fill = true;
            s.band = {52, 62, 82, 110};
            s.accent = label.selected;
            s.accent_color = {255, 190, 70, 255};
            break;
        case visible_row_type::bucket_header:
            s.row_fill = s.band_fill = true;
            s.row = {52, 52, 72, 140};
            s.band = {48, 58, 78, 110};
            break;
        case visible_row_type::entry_row:
            if (label.selected) {
                s.row_fill = s.band_fill = s.accent = true;
                s.row = {20, 105, 175, 235};
                s.band = {15, 78, 130, 220};
                s.accent_color = {255, 190, 70, 255};
            }
            // The bar colour depends on the kind alone and is set for selected rows too.
            if (label.kind == 4) s.bar = {80, 110, 170, 190};
            if (label.kind == 5) s.bar = {70, 175, 120, 190};
            break;
    }
    return s;
}

// Rectangles are left, top, right, bottom. With x = 0, margin 8, indent 12 and depth 2, left is
// 32: a header has its arrow at 32 and title at 44, an entry its arrow at 30 and title at 50.
row_layout make_row_layout(const visible_row& v, const row_label& label, const row_style& style, float x, float top,
                           float rh, float tl, float bw, float margin, float indent, float name) {
    row_layout out;
    const float d = static_cast<float>(v.depth);
    const bool header = v.type != visible_row_type::entry_row;
    if (style.band_fill) {
        // The inset is taken from both top and bottom, so in a row 20 high the band is 16 high for
        // a category, 14 for other headers and 18 for entries.
        const float inset = v.type == visible_row_type::category_header ? 2.0f : (header ? 3.0f : 1.0f);
        out.has_band = true;
        out.band = {tl, top + inset, tl + bw, top + rh - inset};
    }
    if (style.accent) {
        out.has_accent = true;
        out.accent = {x, top, x + (v.type == visible_row_type::scene_header ? 5.0f : 6.0f), top + rh};
    }
    const float left = x + margin + indent * d;
    const char* arrow = label.expanded ? "v" : ">";
    if (header) {
        out.texts.push_back({arrow, left, top + 2.0f, 1.0f, 1.0f, 1.0f, 1.0f});
        out.texts.push_back({label.title, left + indent, top + 2.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    } else {
        const float c = left + indent - 4.0f;
        if (label.has_children)
            out.texts.push_back({arrow, c - 10.0f, top + 2.0f, 0.85f, 0.85f, 0.85f, 1.0f});
        else {
            out.has_leaf = true;
            out.leaf = {c, top + 6.0f, c + 3.5f, top + rh - 6.0f};
        }
        out.texts.push_back({label.title, left + indent + 6.0f, top + 2.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    }
    // The tag ignores depth, so tags line up in one column however far the titles are indented.
    out.texts.push_back({label.tag, x + margin + name, top + 2.0f, 0.8f, 0.8f, 0.8f, 1.0f});
    return out;
}

// Every early return before valid is set leaves a bar that is not to be drawn, though start and
// end are filled. sx and ex may lie outside the view, cs and ce are cut to it: s = 2, e = 6,
// scroll = 3, f = 100 and W = 200 give -100 and 300, cut to 0 and 200.
range_bar make_range_bar(const timeline_entry& row, float s, float e, float scroll, float W, float pps) {
    range_bar g;
    g.start = s;
    g.end = e;
    if (!row.has_range || !(s < e) || !(W > 0.0f)) return g;
    const float f = at_least_one(pps);
    g.sx = (s - scroll) * f;
    g.ex = (e - scroll) * f;
    g.cs = clamp_to(g.sx, 0.0f, W);
    g.ce = clamp_to(g.ex, 0.0f, W);
    // A bar wholly to one side of the view has both ends clamped to the same edge and stops here.
    if (!(g.cs < g.ce)) return g;
    g.valid = true;
    g.handles = !row.is_channel && (row.kind == 4 || row.kind == 5);
    if (row.is_channel || row.kind != 4) return g;
    if (row.has_fade_in && row.fade_in > 0.0f) {
        // A fade never runs past the bar: with s = 2, e = 6 and a fade-in of 5, it ends at 6. The
        // fade-out is held at s in the same way.
        const float q = std::min(e, s + row.fade_in);
        if (s < q) {
            g.fade_in_x0 = clamp_to((s - scroll) * f, 0.0f, W);
            g.fade_in_x1 = clamp_to((q - scroll) * f, 0.0f, W);
            // A fade scrolled out of view shrinks to zero width and stays off.
            g.fade_in = g.fade_in_x1 > g.fade_in_x0;
        }
    }
    if (row.has_fade_out && row.fade_out > 0.0f) {
        const float q = std::max(e - row.fade_out, s);
        if (q < e) {
            g.fade_out_x0 = clamp_to((q - scroll) * f, 0.0f, W);
            g.fade_out_x1 = clamp_to((e - scroll) * f, 0.0f, W);
            g.fade_out = g.fade_out_x1 > g.fade_out_x0;
        }
    }
    return g;
}

// Builds the line pieces between neighbouring keys. The scratch vector is touched only when the
// row's keys are out of order; the row itself is never reordered.
void key_segments(const timeline_entry& row, float scroll, float width, float pps, std::vector<float>& scratch,
                  std::vector<key_segment>& out) {
    out.clear();
    if (row.key_times.size() < 2) return;
    const std::vector<float>* sorted = &row.key_times;
    if (!std::is_sorted(row.key_times.begin(), row.key_times.end(), time_before)) {
        scratch.assign(row.key_times.begin(), row.key_times.end());
        std::sort(scratch.begin(), scratch.end(), time_before);
        sorted = &scratch;
    }
    const std::vector<float>& times = *sorted;
    const float a = non_negative(scroll);
    const float W = non_negative(width);
    const float f = at_least_one(pps);
    // The time at the right edge: W = 200, f = 100 and a = 3 give 5.
    const float right = W / f + a;
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        const float t0 = times[i], t1 = times[i + 1];
        if (t0 > right) break;  // ascending: nothing further is in view
        // Only pairs ending before the view are skipped. Keys at 1 and 8 around a view of 3 to 5
        // still give a piece across the full width.
        if (t1 < a) continue;
        const float x0 = clamp_to((t0 - a) * f, 0.0f, W), x1 = clamp_to((t1 - a) * f, 0.0f, W);
        // Drops pieces without width, such as those between two keys at the same time.
        if (x0 < x1) out.push_back({x0, x1});
    }
}

std::vector<key_segment> key_segments(const timeline_entry& row, float scroll, float width, float pps) {
    std::vector<float> scratch;
    std::vector<key_segment> out;
    key_segments(row, scroll, width, pps, scratch, out);
    return out;
}

// Needs key_times in ascending order: the loop stops at the first key past the right edge, and the
// stacking looks only at adjacent entries. Each position is an index into key_times, so it still
// names the key after others are skipped.
void visible_keys(const timeline_entry& row, float scroll, float width, float pps, std::vector<visible_key>& out) {
    out.clear();
    const float a = non_negative(scroll);
    const float f = at_least_one(pps);
    const float W = non_negative(width);
    const std::vector<float>& times = row.key_times;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const float t = times[k];
        if (t < a) continue;
        const float x = (t - a) * f;
        if (x > W) break;
        // NaN passes both comparisons above, since each is false for it, and has to be skipped
        // here.
        if (std::isnan(x)) continue;
        // Neighbours within 0.001 s: the keys ascend, so they sit next to k.
        std::size_t lo = k, hi = k;
        while (lo > 0 && std::fabs(times[lo - 1] - t) < 0.001f) --lo;
        while (hi + 1 < times.size() && std::fabs(times[hi + 1] - t) < 0.001f) ++hi;
        const std::size_t m = hi - lo + 1, j = k - lo;
        visible_key key;
        key.position = k;
        key.time = t;
        key.x = x;
        // Spreads a stack evenly around the row's centre, 4 apart: two keys get -2 and 2, three
        // get -4, 0 and 4.
        key.stack_offset = m >= 2 ? (static_cast<float>(j) - static_cast<float>(m - 1) * 0.5f) * 4.0f : 0.0f;
        // The flag lists may be shorter than key_times; a key without an entry counts as
        // unflagged.
        key.procedural = k < row.key_procedural.size() && row.key_procedural[k];
        key.remove = k < row.key_remove.size() && row.key_remove[k];
        out.push_back(key);
    }
}

std::vector<visible_key> visible_keys(const timeline_entry& row, float scroll, float width, float pps) {
    std::vector<visible_key> out;
    visible_keys(row, scroll, width, pps, out);
    return out;
}

// Each glyph is a plus made of two bars 2 thick. Size 8 at x = 50 and cy = 10 gives 46 to 54
// across and 6 to 14 down. The keys vector is working space and keeps its old content when width
// or size is not positive.
void key_glyphs(const timeline_entry& row, float scroll, float width, float pps, float cy, float size,
                std::vector<visible_key>& keys, std::vector<key_glyph>& out) {
    out.clear();
    if (!(width > 0.0f) || !(size > 0.0f)) return;
    const float half = size / 2.0f;
    visible_keys(row, scroll, width, pps, keys);
    for (const visible_key& k : keys) {
        key_glyph g;
        g.position = k.position;
        g.time = k.time;
        // Removal wins over procedural when a key has both flags.
        g.color = k.remove ? rgba{255, 90, 90, 255} : (k.procedural ? rgba{120, 220, 255, 255} : rgba{255, 200, 120, 255});
        const float gx = k.x, gy = cy + k.stack_offset;
        g.a = {gx - half, gy - 1.0f, gx + half, gy + 1.0f};
        g.b = {gx - 1.0f, gy - half, gx + 1.0f, gy + half};
        out.push_back(g);
    }
}

std::vector<key_glyph> key_glyphs(const timeline_entry& row, float scroll, float width, float pps, float cy,
                                  float size) {
    std::vector<visible_key> keys;
    std::vector<key_glyph> out;
    key_glyphs(row, scroll, width, pps, cy, size, keys, out);
    return out;
}

// Makes one tick per whole second in view. With a = 2.5, f = 100 and W = 200 the loop starts at 2,
// skips it at x = -50, keeps 3 at 50 and 4 at 150, and stops at 5.
void ruler_ticks(float scroll, float width, float pps, std::vector<ruler_tick>& out) {
    out.clear();
    const float f = at_least_one(pps);
    const float W = non_negative(width);
    const float a = non_negative(scroll);
    // Bounds are doubles because a float cannot hold the largest 32-bit integer exactly, which the
    // range test needs.
    const double first = std::floor(static_cast<double>(a));
    const double last = std::ceil(static_cast<double>(W / f + a));
    // Seconds are whole 32-bit numbers: a view beyond that range has no ticks.
    if (!(last <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) return;
    for (auto s = static_cast<std::int32_t>(first); s <= static_cast<std::int32_t>(last); ++s) {
        const float x = (static_cast<float>(s) - a) * f;
        if (x < 0.0f) continue;
        if (x > W) break;
        ruler_tick t;
        t.second = s;
        t.x = x;
        t.major = s % 5 == 0;
        if (t.major) t.label = fmt::format("{}s", s);
        out.push_back(std::move(t));
        // Leaves before the increment, which would overflow at the largest value.
        if (s == std::numeric_limits<std::int32_t>::max()) break;
    }
}

std::vector<ruler_tick> ruler_ticks(float scroll, float width, float pps) {
    std::vector<ruler_tick> out;
    ruler_ticks(scroll, width, pps, out);
    return out;
}

// Three stepped bars form an arrow that narrows towards the view's edge: the left one for side 1,
// the right one for other nonzero sides. It is 8 high and centred, so H = 20 puts the tallest bar
// at 6 to 14.
std::vector<rect_f> playhead_marker(playhead_position p, float W, float H) {
    if (p.side == 0 || !(W > 0.0f) || !(H > 0.0f)) return {};
    const float c = H * 0.5f - 4.0f;
    if (p.side == 1) return {{2, c + 2, 6, c + 6}, {6, c + 1, 8, c + 7}, {8, c, 10, c + 8}};
    const float k = W - 10.0f;
    return {{k + 2, c + 2, k + 6, c + 6}, {k, c + 1, k + 2, c + 7}, {k - 2, c, k, c + 8}};
}

row_summary make_row_summary(const visible_row& v, const timeline_groups& groups, const std::vector<timeline_entry>& rows) {
    row_summary s;
    // Only collapsed nodes show a summary: find that first, gather nothing otherwise.
    const category_group* g = v.group < groups.size() ? &groups[v.group] : nullptr;
    // Each pointer depends on the one before, so a bad group index also leaves the scene and
    // bucket null.
    const scene_group* sg = g && v.scene < g->scenes.size() ? &g->scenes[v.scene] : nullptr;
    const kind_bucket* b = sg && v.bucket < sg->buckets.size() ? &sg->buckets[v.bucket] : nullptr;
    switch (v.type) {
        case visible_row_type::category_header: s.shown = g && !g->expanded; break;
        case visible_row_type::scene_header: s.shown = sg && !sg->expanded; break;
        case visible_row_type::bucket_header: s.shown = b && !b->expanded; break;
        case visible_row_type::entry_row:
            s.shown = v.row < rows.size() && !rows[v.row].expanded && !rows[v.row].child_rows.empty();
            break;
    }
    // Past this point the pointer or row index that the type uses is known to be valid, which the
    // second switch relies on.
    if (!s.shown) return s;
    std::vector<std::uint64_t> sources;
    const auto add_scene = [&sources](const scene_group& scene) {
        for (const kind_bucket& k : scene.buckets) sources.insert(sources.end(), k.rows.begin(), k.rows.end());
    };
    switch (v.type) {
        case visible_row_type::category_header:
            sources = g->rows;
            for (const scene_group& scene : g->scenes) add_scene(scene);
            break;
        case visible_row_type::scene_header: add_scene(*sg); break;
        case visible_row_type::bucket_header: sources = b->rows; break;
        // Only the children are gathered; the row's own keys are not part of its summary.
        case visible_row_type::entry_row: sources = rows[v.row].child_rows; break;
    }
    std::vector<std::uint64_t> path;
    for (std::uint64_t p : sources) collect_summary(rows, p, s, path);
    std::sort(s.key_times.begin(), s.key_times.end(), time_before);
    std::vector<float> kept;
    // Compares with the last kept time, not the previous one, so a dense run is thinned instead of
    // dropped whole: 0, 0.00006 and 0.00012 keep the first and third. The sort above is what
    // brings near-equal times together.
    for (float t : s.key_times)
        if (kept.empty() || std::fabs(t - kept.back()) >= 0.0001f) kept.push_back(t);
    s.key_times = std::move(kept);
    return s;
}

}  // namespace velmar::gamedev::engine::gui
