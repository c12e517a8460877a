// The timeline's picture: its models (labels, styles, bars, keys, ticks, playhead arrow, summaries), golden
// images drawn without a font, spot pixels of the opaque colours, and text placed where draw_text puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "engine/gui/timeline/timeline_draw_models.h"
#include "engine/gui/timeline/timeline_rig.h"
#include "platform/font.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
namespace core = velmar::gamedev::core;
using timeline_test::small_rows;
using px = std::array<std::uint8_t, 4>;

TEST(timeline_models, ruler_ticks_are_one_second_apart_at_every_zoom) {
    std::vector<eg::ruler_tick> ticks = eg::ruler_ticks(3.2f, 400.0f, 80.0f);
    ASSERT_EQ(ticks.size(), 5u);
    EXPECT_EQ(ticks.front().second, 4);
    EXPECT_EQ(ticks.back().second, 8);
    EXPECT_FLOAT_EQ(ticks.front().x, 0.8f * 80.0f);
    for (const eg::ruler_tick& t : ticks) {
        EXPECT_EQ(t.major, t.second == 5);
        EXPECT_EQ(t.label, t.second == 5 ? "5s" : "");
    }
    ticks = eg::ruler_ticks(0.0f, 10.0f, 0.5f);  // the divisor is at least 1
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks[3].x, 3.0f);
    // Hostile views: no ticks beyond the 32-bit seconds, none for a NaN width, a bounded loop for huge zooms.
    EXPECT_TRUE(eg::ruler_ticks(3e9f, 400.0f, 80.0f).empty());
    EXPECT_EQ(eg::ruler_ticks(0.0f, std::numeric_limits<float>::quiet_NaN(), 80.0f).size(), 1u);
    EXPECT_EQ(eg::ruler_ticks(std::numeric_limits<float>::quiet_NaN(), 400.0f, 1e30f).size(), 1u);
}

TEST(timeline_models, keys_fan_out_and_take_their_colours) {
    eg::timeline_entry row;
    row.add_key(1.0f, "a", false, false);
    row.add_key(1.0005f, "b", true, false);
    row.add_key(3.0f, "c", false, true);
    row.add_key(3.0f, "d", false, false);
    row.add_key(3.0f, "e", false, false);
    row.add_key(90.0f, "far", false, false);
    const std::vector<eg::visible_key> keys = eg::visible_keys(row, 0.0f, 400.0f, 80.0f);
    ASSERT_EQ(keys.size(), 5u);  // 90 s lies past the width
    const float offsets[] = {-2.0f, 2.0f, -4.0f, 0.0f, 4.0f};
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].stack_offset, offsets[i]) << i;
    const std::vector<eg::key_glyph> glyphs = eg::key_glyphs(row, 0.0f, 400.0f, 80.0f, 50.0f, 10.0f);
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_EQ(glyphs[0].color.r, 255);  // orange
    EXPECT_EQ(glyphs[0].color.g, 200);
    EXPECT_EQ(glyphs[1].color.r, 120);  // cyan: procedural
    EXPECT_EQ(glyphs[2].color.g, 90);   // red: remove
    EXPECT_FLOAT_EQ(glyphs[0].a.x0, 80.0f - 5.0f);
    EXPECT_FLOAT_EQ(glyphs[0].a.y0, 50.0f - 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(glyphs[0].b.y1, 50.0f - 2.0f + 5.0f);
    EXPECT_TRUE(eg::key_glyphs(row, 0.0f, 0.0f, 80.0f, 50.0f, 10.0f).empty());

    // Lines between keys: clipped to the view, none for a single key.
    const std::vector<eg::key_segment> segs = eg::key_segments(row, 2.0f, 200.0f, 80.0f);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].x0, 0.0f);
    EXPECT_FLOAT_EQ(segs[0].x1, 80.0f);
    EXPECT_FLOAT_EQ(segs[1].x1, 200.0f);
    eg::timeline_entry one;
    one.add_key(1.0f, "a", false, false);
    EXPECT_TRUE(eg::key_segments(one, 0.0f, 200.0f, 80.0f).empty());
}

TEST(timeline_models, range_bars_show_fades_only_on_scene_ranges) {
    eg::timeline_entry scene("s", "S", "scene_range", "Scene Range", 4, "Scenes");
    scene.has_range = scene.has_fade_in = scene.has_fade_out = true;
    scene.start_time = 0.0f;
    scene.end_time = 10.0f;
    scene.fade_in = scene.fade_out = 2.0f;
    eg::range_bar g = eg::make_range_bar(scene, 0.0f, 10.0f, 0.0f, 1000.0f, 10.0f);
    ASSERT_TRUE(g.valid);
    EXPECT_TRUE(g.handles);
    EXPECT_TRUE(g.fade_in && g.fade_out);
    EXPECT_EQ(g.fade_in_x1, 20.0f);
    EXPECT_EQ(g.fade_out_x0, 80.0f);
    EXPECT_EQ(g.ce, 100.0f);

    eg::timeline_entry audio = scene;
    audio.kind = 5;
    g = eg::make_range_bar(audio, 0.0f, 10.0f, 0.0f, 1000.0f, 10.0f);
    EXPECT_TRUE(g.handles);
    EXPECT_FALSE(g.fade_in || g.fade_out);
    eg::timeline_entry clip = scene;
    clip.kind = 6;
    g = eg::make_range_bar(clip, 0.0f, 10.0f, 0.0f, 1000.0f, 10.0f);
    EXPECT_TRUE(g.valid);
    EXPECT_FALSE(g.handles || g.fade_in || g.fade_out);
    EXPECT_FALSE(eg::make_range_bar(scene, 5.0f, 5.0f, 0.0f, 1000.0f, 10.0f).valid);
    EXPECT_FALSE(eg::make_range_bar(scene, 200.0f, 300.0f, 0.0f, 1000.0f, 10.0f).valid);  // out of view
}

TEST(timeline_models, playhead_arrows_and_collapsed_summaries) {
    EXPECT_TRUE(eg::playhead_marker({5.0f, 0}, 100.0f, 50.0f).empty());
    const std::vector<eg::rect_f> right = eg::playhead_marker({500.0f, 2}, 100.0f, 50.0f);
    ASSERT_EQ(right.size(), 3u);
    EXPECT_EQ(right[0].x0, 92.0f);
    EXPECT_EQ(right[2].y0, 21.0f);
    EXPECT_EQ(eg::playhead_marker({-5.0f, 1}, 100.0f, 50.0f)[0].x0, 2.0f);

    // A collapsed category: keys at 1, 1.00005 and 2 show as 1 and 2.
    std::vector<eg::timeline_entry> rows(2);
    rows[0].category = rows[1].category = "Notes";
    rows[0].key_times = {1.0f, 2.0f};
    rows[1].key_times = {1.00005f};
    rows[1].has_range = true;
    rows[1].start_time = 3.0f;
    rows[1].end_time = 4.0f;
    rows[1].child_rows = {1};  // a cycle is followed once
    eg::timeline_groups g = eg::group_timeline_rows(rows);
    eg::visible_row header;
    EXPECT_FALSE(eg::make_row_summary(header, g, rows).shown);
    g[0].expanded = false;
    const eg::row_summary s = eg::make_row_summary(header, g, rows);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.key_times, (std::vector<float>{1.0f, 2.0f}));
    ASSERT_EQ(s.ranges.size(), 1u);
    EXPECT_EQ(s.ranges[0].start, 3.0f);
}

TEST(timeline_models, labels_and_styles_of_lines) {
    eg::gui_timeline t;
    t.set_entries(small_rows());
    std::vector<eg::visible_row> v;
    eg::build_visible_rows(t.groups, t.rows, v);
    const eg::row_label cam = eg::make_row_label(v[3], t.groups, t.rows, "s1/cam", "");
    EXPECT_EQ(cam.title, "One / Cam");
    EXPECT_EQ(cam.tag, "CAM");
    EXPECT_TRUE(cam.selected && cam.leaf && cam.shows_range);
    const eg::row_style selected = eg::make_row_style(cam, 3);
    EXPECT_TRUE(selected.row_fill && selected.band_fill && selected.accent);
    EXPECT_EQ(selected.row.b, 175);
    const eg::row_layout layout =
        eg::make_row_layout(v[3], cam, selected, 0.0f, 100.0f, 18.0f, 240.0f, 362.0f, 4.0f, 12.0f, 160.0f);
    EXPECT_EQ(layout.accent.x1, 6.0f);
    EXPECT_EQ(layout.leaf.x0, 4.0f + 36.0f + 12.0f - 4.0f);
    EXPECT_EQ(layout.band.y0, 101.0f);
    ASSERT_EQ(layout.texts.size(), 2u);
    EXPECT_EQ(layout.texts[0].x, 4.0f + 36.0f + 12.0f + 6.0f);
    EXPECT_EQ(layout.texts[1].x, 164.0f);

    const eg::row_label scene = eg::make_row_label(v[1], t.groups, t.rows, "", "s1");
    EXPECT_EQ(scene.tag, "Scene (3)");
    const eg::row_style scene_style = eg::make_row_style(scene, 1);
    EXPECT_TRUE(scene_style.accent);
    EXPECT_EQ(eg::make_row_layout(v[1], scene, scene_style, 0.0f, 0.0f, 18.0f, 240.0f, 362.0f, 4.0f, 12.0f, 160.0f)
                  .accent.x1,
              5.0f);
    const eg::row_label music = eg::make_row_label(v[12], t.groups, t.rows, "", "");
    EXPECT_EQ(music.title, "Music");  // no scene prefix outside "Scenes"
    EXPECT_EQ(eg::make_row_style(music, 12).bar.g, 175);
    eg::visible_row stray = v[3];
    stray.row = 99;
    EXPECT_EQ(eg::make_row_label(stray, t.groups, t.rows, "", "").title, "");
}

// The widget drawn on a 320 x 170 surface without a font.
struct picture {
    gui_test::ui_driver ui{320, 170};
    eg::gui_timeline t;
    picture() {
        t.set_size(320.0f, 170.0f);
        set_rows(small_rows());
        t.set_duration(30.0f);
        t.pixels_per_second = 10.0f;
    }
    // Columns of 120 and 60 whatever the titles measure: the track from x 190, 116 wide.
    void set_rows(std::vector<eg::timeline_entry> rows) {
        t.set_entries(std::move(rows));
        t.name_column_width = 120.0f;
        t.value_column_width = 60.0f;
    }
    px at(int x, int y) const { return ui.pixel(x, y); }
};

// Every shown row and its keys cost a pass that draws them: a pass nobody sees draws none, and the next that is
// seen draws the whole picture.
TEST(timeline_picture, a_pass_nobody_sees_draws_no_row) {
    picture seen, unseen;
    for (picture* p : {&seen, &unseen}) p->t.current_time = 3.0f;
    gui_test::expect_drawn_only_when_seen(unseen.t, seen.t, 320, 170);
}

TEST(timeline_picture, rows_bars_fades_keys_and_selection) {
    picture p;
    p.t.row_scroll = 90.0f;  // lines 5 (lamp) to 11
    p.t.current_time = 3.0f;
    ASSERT_TRUE(p.t.select_entry("s1/scene_range"));
    p.ui.frame_of(p.t);
    gui_test::expect_golden(*p.ui.surface, "timeline_01_rows");
    // Opaque colours land unblended: the selected row's accent and the lamp's key at 4 s.
    const int lamp_y = 20 + 4 - 90 + 18 * 5 + 9;
    EXPECT_EQ(p.at(190 + 40, lamp_y), (px{255, 200, 120, 255}));
    EXPECT_EQ(p.at(2, 20 + 4 - 90 + 18 * 7 + 9), (px{255, 190, 70, 255}));
}

TEST(timeline_picture, collapsed_summaries_stacked_keys_and_the_playhead_arrow) {
    picture p;
    std::vector<eg::timeline_entry> rows = small_rows();
    rows[2].add_key(4.0005f, "lamp/keyframe_1", false, false);
    p.set_rows(rows);
    p.t.groups[0].scenes[0].buckets[0].expanded = false;  // cameras: keys 1, 3, 6 and range 1 to 6 summarised
    p.t.current_time = 20.0f;
    p.ui.frame_of(p.t);
    gui_test::expect_golden(*p.ui.surface, "timeline_02_collapsed");
    // The two lamp keys fan out 4 pixels apart around the line's centre (line 4 now).
    const int cy = 24 + 18 * 4 + 9;
    EXPECT_EQ(p.at(190 + 40, cy - 2), (px{255, 200, 120, 255}));
    EXPECT_EQ(p.at(190 + 40, cy + 2), (px{255, 200, 120, 255}));
}

TEST(timeline_picture, texts_go_where_draw_text_puts_them) {
    const core::font font = core::font::from_file(core::bundled_font_path(), 12.0f);
    ASSERT_TRUE(font.loaded());
    picture with_font, plain;
    for (picture* p : {&with_font, &plain}) p->t.current_time = 2.5f;
    with_font.t.font = &font;
    with_font.ui.frame_of(with_font.t);
    plain.ui.frame_of(plain.t);
    // Without a font: the headers, the status line and the facts drawn by hand match the widget's (rows the
    // titles of the lines above the strip do not reach).
    core::pixel_data* s = plain.ui.surface.get();
    font.draw_text(s, "Object", 4.0f, 3.0f, 1, 1, 1, 1);
    font.draw_text(s, "Type", 4.0f + 120.0f, 3.0f, 1, 1, 1, 1);
    font.draw_text(s, "Timeline", 190.0f + 4.0f, 3.0f, 1, 1, 1, 1);
    const float top = 170.0f - 36.0f;
    font.draw_text(s,
                   "No timeline row selected | time 2.500s | shortcuts: A keyframe, P procedural, R remove, Enter "
                   "edit, Del delete",
                   8.0f, top + 6.0f, 0.82f, 0.86f, 0.92f, 1.0f);
    font.draw_text(s, "time 2.500s", 8.0f, top + 20.0f, 0.72f, 0.78f, 0.88f, 1.0f);
    // The seconds stand in the ruler band (where a press moves the playhead), after the "Timeline" title:
    // at 10 pixels a second "10s" fits, "0s" and "5s" would run into the title.
    ASSERT_GT(194.0f + font.measure_text("Timeline").w, 242.0f);
    font.draw_text(s, "10s", 190.0f + 100.0f + 2.0f, 3.0f, 0.8f, 0.8f, 0.8f, 1.0f);
    for (int y : {0, 5, 10, 17, 19, 150, 155, 160, 165, 169})
        for (int x = 0; x < 320; ++x) ASSERT_EQ(with_font.at(x, y), plain.at(x, y)) << x << "," << y;
    // Below the band only the lines' own titles are drawn: no label reaches into the first line's track.
    for (int y = 20; y < 42; ++y)
        for (int x = 190; x < 320; ++x) ASSERT_EQ(with_font.at(x, y), plain.at(x, y)) << x << "," << y;
}

TEST(timeline_picture, lines_scrolled_under_the_header_leave_it_as_it_was) {
    const core::font font = core::font::from_file(core::bundled_font_path(), 12.0f);
    ASSERT_TRUE(font.loaded());
    picture top, scrolled;
    for (picture* p : {&top, &scrolled}) {
        p->t.font = &font;
        p->t.current_time = 2.5f;
    }
    scrolled.t.row_scroll = 13.0f;  // every line moved up by 13 pixels: the first lies half under the band
    top.ui.frame_of(top.t);
    scrolled.ui.frame_of(scrolled.t);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(scrolled.at(x, y), top.at(x, y)) << x << "," << y;
    // The line under the band is still drawn below it.
    bool differs = false;
    for (int x = 0; x < 190 && !differs; ++x) differs = scrolled.at(x, 22) != top.at(x, 22);
    EXPECT_TRUE(differs);
}

}  // namespace
