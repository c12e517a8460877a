// The widget's defaults, geometry, scroll limits, selection and its visible lines.

#include "engine/gui/timeline/gui_timeline.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_rig.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using timeline_test::small_rows;

TEST(timeline_layout, a_new_widget_has_its_defaults) {
    const eg::gui_timeline t;
    EXPECT_EQ(t.duration, 1.0f);
    EXPECT_EQ(t.pixels_per_second, 80.0f);
    EXPECT_EQ(t.snap_step, 0.1f);
    EXPECT_EQ(t.name_column_width, 160.0f);
    EXPECT_EQ(t.value_column_width, 70.0f);
    EXPECT_EQ(t.key_pick_tolerance, 0.3f);
    EXPECT_TRUE(t.selected_row_key.empty());
    EXPECT_EQ(t.selected_entry(), nullptr);
    EXPECT_EQ(t.w, 100.0f);
    EXPECT_EQ(t.h, 30.0f);
}

TEST(timeline_layout, geometry_and_time_scroll_limits) {
    eg::gui_timeline t;
    // Track width 800: 4 + name + value + 6 on the left, 4 on the right.
    t.set_size(800.0f + 160.0f + 70.0f + 14.0f, 300.0f);
    EXPECT_EQ(t.track_left(), 240.0f);
    EXPECT_EQ(t.track_width(), 800.0f);
    EXPECT_EQ(t.list_bottom(), 264.0f);
    t.set_duration(30.0f);
    EXPECT_FLOAT_EQ(t.max_time_scroll(), 22.5f);  // 30 + 10 / 4 - 10
    t.set_duration(5.0f);
    EXPECT_EQ(t.max_time_scroll(), 0.0f);
    t.pixels_per_second = 400.0f;  // a span of 2 s: 1 s past the end
    EXPECT_FLOAT_EQ(t.max_time_scroll(), 4.0f);

    for (float odd : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        t.set_duration(odd);
        EXPECT_EQ(t.duration, 0.1f);
    }
    // Narrower than the columns: no track, a span of 0.1 s; hostile zooms count as 1.
    t.set_size(100.0f, 30.0f);
    t.set_duration(5.0f);
    EXPECT_EQ(t.track_width(), 0.0f);
    EXPECT_FLOAT_EQ(t.visible_span(), 0.1f);
    EXPECT_FLOAT_EQ(t.max_time_scroll(), 1.0f + 5.0f - 0.1f);
    for (float zoom : {0.0f, std::numeric_limits<float>::quiet_NaN(), -50.0f}) {
        t.pixels_per_second = zoom;
        EXPECT_EQ(t.x_of_time(2.0f), t.track_left() + 2.0f);
    }
}

TEST(timeline_layout, set_duration_lowers_the_scroll_and_center_on_time_stays_in_limits) {
    eg::gui_timeline t;
    t.set_size(1044.0f, 300.0f);
    t.set_duration(30.0f);
    t.time_scroll = 20.0f;
    t.current_time = 25.0f;
    t.set_duration(12.0f);  // limit 12 + 2.5 - 10
    EXPECT_FLOAT_EQ(t.time_scroll, 4.5f);
    EXPECT_EQ(t.current_time, 25.0f);
    t.set_duration(30.0f);
    EXPECT_FLOAT_EQ(t.time_scroll, 4.5f);  // never raised
    t.center_on_time(-3.0f);
    EXPECT_EQ(t.time_scroll, 0.0f);
    t.center_on_time(12.0f);
    EXPECT_FLOAT_EQ(t.time_scroll, 7.0f);
    t.center_on_time(1000.0f);
    EXPECT_FLOAT_EQ(t.time_scroll, 22.5f);
    t.center_on_time(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(t.time_scroll, 0.0f);
}

TEST(timeline_layout, selection_is_by_row_key) {
    eg::gui_timeline t;
    std::vector<std::string> selected;
    t.on_scene_select = [&](const std::string& k) { selected.push_back(k); };
    t.set_entries(small_rows());
    EXPECT_FALSE(t.select_entry("nope"));
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(t.select_entry("s1/cam"));
    EXPECT_EQ(selected, std::vector<std::string>{"s1"});
    EXPECT_EQ(t.selected_scene, "s1");
    ASSERT_NE(t.selected_entry(), nullptr);
    EXPECT_EQ(t.selected_entry()->label, "Cam");
    EXPECT_FALSE(t.select_entry("nope"));
    EXPECT_EQ(t.selected_row_key, "s1/cam");

    // A row without a scene id selects its scene by name.
    std::vector<eg::timeline_entry> rows = small_rows();
    rows.erase(rows.begin() + 1);
    t.set_entries(rows);
    EXPECT_EQ(t.selected_entry(), nullptr);  // the selected row is gone
    eg::timeline_entry loose;
    loose.scene_name = "Loose";
    loose.label = "L";
    t.set_entries({loose});
    EXPECT_TRUE(t.select_entry("Loose::L"));
    EXPECT_EQ(selected.back(), "Loose");
}

TEST(timeline_layout, visible_lines_follow_expansion) {
    eg::gui_timeline t;
    t.set_entries(small_rows());
    std::vector<eg::visible_row> v;
    eg::build_visible_rows(t.groups, t.rows, v);
    ASSERT_EQ(v.size(), 14u);
    EXPECT_EQ(eg::count_visible_rows(t.groups, t.rows), 14u);
    // The automation row follows its parent one level deeper.
    EXPECT_EQ(v[12].type, eg::visible_row_type::entry_row);
    EXPECT_EQ(v[12].depth, 1);
    EXPECT_EQ(v[13].row, 4u);
    EXPECT_EQ(v[13].depth, 2);
    EXPECT_EQ(v[3].depth, 3);

    t.groups[0].scenes[0].buckets[0].expanded = false;  // cameras: the header only
    t.rows[3].child_rows.push_back(99);                   // a position outside the rows is skipped
    eg::build_visible_rows(t.groups, t.rows, v);
    EXPECT_EQ(v.size(), 13u);
    t.groups[0].expanded = false;  // "Scenes": one line
    eg::build_visible_rows(t.groups, t.rows, v);
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(eg::count_visible_rows(t.groups, t.rows), 4u);

    // Max row scroll: 18 per line past what the list shows.
    t.groups[0].expanded = true;
    t.groups[0].scenes[0].buckets[0].expanded = true;
    t.rows[3].child_rows.pop_back();
    t.set_size(600.0f, 160.0f);  // shows 100 pixels
    EXPECT_FLOAT_EQ(t.max_row_scroll(), 14.0f * 18.0f - 100.0f);
    t.set_size(600.0f, 400.0f);
    EXPECT_EQ(t.max_row_scroll(), 0.0f);
}

}  // namespace
