#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_visible_rows.h"
#include "gui/snapped_drawing.h"

namespace velmar::gamedev::engine::gui {

using ::velmar::gamedev::gui::rgba;

struct rect_f {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// What one visible line shows.
struct row_label {
    visible_row_type type = visible_row_type::category_header;
    std::int32_t kind = 10;
    std::string title;
    std::string tag;
    bool has_children = false;
    bool expanded = false;
    bool selected = false;
    bool leaf = false;
    bool is_channel = false;
    bool shows_range = false;
};
// with_text false leaves title and tag empty (nothing draws them without a font).
row_label make_row_label(const visible_row& v, const timeline_groups& groups, const std::vector<timeline_entry>& rows,
                         const std::string& selected_row_key, const std::string& selected_scene, bool with_text = true);

struct row_style {
    bool row_fill = false;
    rgba row{0, 0, 0, 0};
    bool band_fill = false;
    rgba band{0, 0, 0, 0};
    bool accent = false;
    rgba accent_color{0, 0, 0, 0};
    rgba leaf{110, 140, 170, 210};
    rgba bar{90, 140, 200, 190};
};
row_style make_row_style(const row_label& label, std::uint64_t visible_index);

struct row_text {
    std::string text;
    float x = 0.0f, y = 0.0f;
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

struct row_layout {
    bool has_accent = false;
    rect_f accent;
    bool has_band = false;
    rect_f band;
    bool has_leaf = false;
    rect_f leaf;
    std::vector<row_text> texts;
};
row_layout make_row_layout(const visible_row& v, const row_label& label, const row_style& style, float x, float top,
                           float row_height, float track_left, float band_width, float margin, float indent,
                           float name_column_width);

// A range bar in pixels relative to the track's left.
struct range_bar {
    float start = 0.0f, end = 0.0f;
    float sx = 0.0f, ex = 0.0f;
    float cs = 0.0f, ce = 0.0f;
    float fade_in_x0 = 0.0f, fade_in_x1 = 0.0f;
    float fade_out_x0 = 0.0f, fade_out_x1 = 0.0f;
    bool handles = false;
    bool fade_in = false;
    bool fade_out = false;
    bool valid = false;
};
range_bar make_range_bar(const timeline_entry& row, float start, float end, float time_scroll, float width, float pps);

struct key_segment {
    float x0 = 0.0f, x1 = 0.0f;
};
// Lines between consecutive keys, clipped to [0, width].
std::vector<key_segment> key_segments(const timeline_entry& row, float time_scroll, float width, float pps);
// The same into `out`, with `scratch` for rows whose keys are out of order; both keep their storage.
void key_segments(const timeline_entry& row, float time_scroll, float width, float pps, std::vector<float>& scratch,
                  std::vector<key_segment>& out);

struct visible_key {
    std::uint64_t position = 0;
    float time = 0.0f;
    float x = 0.0f;
    float stack_offset = 0.0f;  // keys within 0.001 s of each other fan out 4 pixels apart
    bool procedural = false;
    bool remove = false;
};
// Keys in view, for rows whose keys ascend (the builder's order); stops at the first key past the width.
std::vector<visible_key> visible_keys(const timeline_entry& row, float time_scroll, float width, float pps);
void visible_keys(const timeline_entry& row, float time_scroll, float width, float pps, std::vector<visible_key>& out);

// A key drawn as a plus sign: bar a across, bar b down.
struct key_glyph {
    std::uint64_t position = 0;
    float time = 0.0f;
    rect_f a;
    rect_f b;
    rgba color{0, 0, 0, 0};
};
std::vector<key_glyph> key_glyphs(const timeline_entry& row, float time_scroll, float width, float pps, float centre_y,
                                  float size);
void key_glyphs(const timeline_entry& row, float time_scroll, float width, float pps, float centre_y, float size,
                std::vector<visible_key>& keys, std::vector<key_glyph>& out);

struct ruler_tick {
    std::int32_t second = 0;
    float x = 0.0f;
    bool major = false;  // every fifth second, labelled "{}s"
    std::string label;
};
// One tick a second over [0, width]; none where the seconds leave the 32-bit range.
std::vector<ruler_tick> ruler_ticks(float time_scroll, float width, float pps);
void ruler_ticks(float time_scroll, float width, float pps, std::vector<ruler_tick>& out);

// The arrow shown at the track's edge when the playhead is outside the view (side 1 left, 2 right).
struct playhead_position {
    float x = 0.0f;
    int side = 0;
};
std::vector<rect_f> playhead_marker(playhead_position p, float width, float height);

// Keys and ranges of what a collapsed node hides.
struct row_summary {
    bool shown = false;
    std::vector<float> key_times;
    struct span {
        float start = 0.0f, end = 0.0f;
    };
    std::vector<span> ranges;
};
// Storage the drawing reuses from frame to frame.
struct draw_scratch {
    std::vector<float> times;
    std::vector<visible_key> keys;
    std::vector<key_glyph> glyphs;
    std::vector<key_segment> segments;
    std::vector<ruler_tick> ticks;
    std::vector<std::uint8_t> header;  // the header band's pixels while rows scrolled under it are drawn
};

row_summary make_row_summary(const visible_row& v, const timeline_groups& groups, const std::vector<timeline_entry>& rows);

}  // namespace velmar::gamedev::engine::gui
