// The row tree: completed strings, group, scene and bucket order, expansion kept by key across set_entries,
// titles and tags, and column widths that only grow and stay clamped.

#include "engine/gui/timeline/timeline_row_tree.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/gui/timeline/gui_timeline.h"
#include "engine/gui/timeline/timeline_entries_builder.h"
#include "engine/gui/timeline/timeline_fixture.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using entry = eg::timeline_entry;

// The label doubles as item id and, behind the scene id, as row id: "s1" and "a" give "s1/a".
// Labels have to differ within a scene if its rows are to be told apart by id.
entry row(const std::string& category, const std::string& scene_id, const std::string& scene_name, int kind,
          const std::string& label) {
    entry e;
    e.category = category;
    e.scene_id = scene_id;
    e.scene_name = scene_name;
    e.kind = kind;
    e.label = label;
    e.item_id = label;
    e.id = scene_id + "/" + label;
    return e;
}

TEST(timeline_tree, set_entries_completes_missing_strings) {
    eg::gui_timeline t;
    entry e;
    e.category.clear();
    e.scene_name.clear();
    e.label = "Foo";
    t.set_entries({e});
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].category, "Scenes");
    EXPECT_EQ(t.rows[0].scene_name, "Scene 1");
    EXPECT_EQ(t.rows[0].scene_id, "Scene 1");
    EXPECT_EQ(t.rows[0].item_id, "Foo");
    // The id is joined from strings that were themselves filled in: the scene name serves as the
    // missing scene id and the label gives "Foo". Building the id before the scene is completed
    // would lose its first half.
    EXPECT_EQ(t.rows[0].id, "Scene 1::Foo");
}

TEST(timeline_tree, categories_scenes_and_buckets_come_in_their_fixed_orders) {
    // Categories by priority, others in order of first appearance.
    eg::timeline_groups g = eg::group_timeline_rows({row("Audio Tracks", "s", "S", 5, "a"), row("Zeta", "s", "S", 1, "z"),
                                                     row("Alpha", "s", "S", 1, "y"), row("Scenes", "s", "S", 1, "c")});
    // Zeta stays ahead of Alpha because it came first in the input; sorting the unranked names
    // would swap them.
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].name, "Scenes");
    EXPECT_EQ(g[1].name, "Audio Tracks");
    EXPECT_EQ(g[2].name, "Zeta");
    EXPECT_EQ(g[3].name, "Alpha");

    // Buckets by kind rank; the scene range bucket (kind 4) last; scenes keep row order and share by key.
    std::vector<entry> rows;
    // Row indices matter below: these nine take 0 to 8 in list order, so kind 1 sits at 8. Scene
    // s0 is row 9, the later "s1" row is 10 and the two "Named" rows are 11 and 12.
    for (int kind : {4, 3, 9, 8, 7, 6, 2, 0, 1}) rows.push_back(row("Scenes", "s1", "One", kind, std::to_string(kind)));
    rows.push_back(row("Scenes", "s0", "Zero", 1, "other"));
    rows.push_back(row("Scenes", "s1", "One again", 1, "same scene"));
    rows.push_back(row("Scenes", "", "Named", 1, "n1"));
    rows.push_back(row("Scenes", "", "Named", 1, "n2"));
    g = eg::group_timeline_rows(rows);
    ASSERT_EQ(g.size(), 1u);
    ASSERT_EQ(g[0].scenes.size(), 3u);
    EXPECT_EQ(g[0].scenes[0].key, "s1");
    // The first row of a scene names its group: row 10 says "One again" but joins through its key
    // "s1".
    EXPECT_EQ(g[0].scenes[0].name, "One");
    EXPECT_EQ(g[0].scenes[1].key, "s0");
    // With an empty scene id the scene name becomes the key, so both rows meet in one group.
    EXPECT_EQ(g[0].scenes[2].key, "Named");
    EXPECT_EQ(g[0].scenes[2].buckets[0].rows, (std::vector<std::uint64_t>{11, 12}));
    std::vector<int> kinds;
    for (const eg::kind_bucket& b : g[0].scenes[0].buckets) kinds.push_back(b.kind);
    EXPECT_EQ(kinds, (std::vector<int>{1, 0, 2, 6, 7, 8, 9, 3, 4}));
    EXPECT_EQ(g[0].scenes[0].buckets[0].rows, (std::vector<std::uint64_t>{8, 10}));
}

TEST(timeline_tree, channel_rows_stay_out_of_the_tree) {
    const std::vector<entry> rows = eg::build_timeline_entries(timeline_test::fixture_project());
    const eg::timeline_groups g = eg::group_timeline_rows(rows);
    for (const eg::category_group& c : g) {
        // Groups hold indices into the vector they were built from, not rows. Rows hang either
        // directly on a category, as audio does, or in the buckets of its scenes, so both places
        // are searched.
        for (std::uint64_t p : c.rows) EXPECT_FALSE(rows[p].is_channel);
        for (const eg::scene_group& s : c.scenes)
            for (const eg::kind_bucket& b : s.buckets)
                for (std::uint64_t p : b.rows) EXPECT_FALSE(rows[p].is_channel) << rows[p].id;
    }
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1].rows, (std::vector<std::uint64_t>{10}));  // the audio row, not its automation row
}

TEST(timeline_tree, expansion_is_kept_by_key_across_set_entries) {
    eg::gui_timeline t;
    t.set_entries(eg::build_timeline_entries(timeline_test::fixture_project()));
    // Collapse the first scene's cameras bucket, the audio category and the object row with its material row.
    t.groups[0].scenes[0].buckets[0].expanded = false;
    t.groups[1].expanded = false;
    t.rows[3].expanded = false;
    // The flags were set straight on the nodes; this call copies them into the map under keys made
    // of node type and id. A bucket's key adds its kind, hence the 1 that ends
    // "type-group:scene_0:1".
    t.save_expansion_state();
    EXPECT_FALSE(t.expansion_state.at("type-group:scene_0:1"));
    EXPECT_FALSE(t.expansion_state.at("category:Audio Tracks"));
    EXPECT_FALSE(t.expansion_state.at("entry:scene_0/box"));
    EXPECT_TRUE(t.expansion_state.at("scene:outro"));
    EXPECT_EQ(t.expansion_state.count("entry:scene_0/sun"), 0u);  // rows without children have no key

    // An edit adds a scene: the collapsed nodes stay collapsed, the new scene starts expanded, the scroll
    // stays.
    velmar::gamedev::engine::project p = timeline_test::fixture_project();
    p.scenes.push_back(p.scenes[1]);
    // Scenes are grouped by id, so without a new one the copy would fold into the group of the
    // scene it was copied from and no third group would appear.
    p.scenes.back().id = "extra";
    t.row_scroll = 40.0f;
    t.set_entries(eg::build_timeline_entries(p));
    EXPECT_EQ(t.row_scroll, 40.0f) << "the rows stay where the user scrolled them";
    EXPECT_FALSE(t.groups[0].scenes[0].buckets[0].expanded);
    EXPECT_FALSE(t.groups[1].expanded);
    EXPECT_FALSE(t.rows[3].expanded);
    ASSERT_EQ(t.groups[0].scenes.size(), 3u);
    EXPECT_TRUE(t.groups[0].scenes[2].expanded);
}

TEST(timeline_tree, titles_and_tags) {
    const std::vector<entry> rows = eg::build_timeline_entries(timeline_test::fixture_project());
    const eg::timeline_groups g = eg::group_timeline_rows(rows);
    // The category counts the rows of both its scenes, 9 and 1.
    EXPECT_EQ(eg::category_tag(g[0]), "Scenes (10)");
    EXPECT_EQ(eg::category_tag(g[1]), "Audio Tracks (1)");
    EXPECT_EQ(eg::scene_group_tag(g[0].scenes[0]), "Scene (9)");
    EXPECT_EQ(eg::bucket_tag(g[0].scenes[0].buckets[0]), "CAM (1)");
    struct title_case {
        std::string scene_name, category, label, title;
    };
    // The scene name goes in front only when the category is "Scenes" and the name is not empty.
    for (const title_case& c : {title_case{"Intro", "Scenes", "Cam A", "Intro / Cam A"},
                                title_case{"Intro", "Audio Tracks", "Cam A", "Cam A"},
                                title_case{"", "Scenes", "Cam A", "Cam A"}}) {
        entry e;
        e.scene_name = c.scene_name;
        e.category = c.category;
        e.label = c.label;
        EXPECT_EQ(eg::row_title(e), c.title);
    }
    const char* tags[] = {"LIGHT", "CAM", "OBJ", "TEX", "SCN", "AUD", "ANIM", "MAT", "FB", "POST", "?"};
    // Kind 10 is the first past the known ones and gets "?" like the negative kind below.
    for (int k = 0; k <= 10; ++k) EXPECT_STREQ(eg::timeline_kind_tag(k), tags[k]);
    EXPECT_STREQ(eg::timeline_kind_tag(-1), "?");
    EXPECT_STREQ(eg::timeline_kind_label(8), "Framebuffer Layers");
    EXPECT_STREQ(eg::timeline_kind_label(77), "Other");
}

TEST(timeline_tree, columns_only_grow_and_stay_within_the_width) {
    const auto eight_per_byte = [](const std::string& s) { return 8.0f * static_cast<float>(s.size()); };
    const eg::column_widths none = eg::measure_columns({}, {}, eight_per_byte, 4.0f, 12.0f);
    EXPECT_EQ(none.name, 120.0f);
    EXPECT_EQ(none.value, 48.0f);

    // "Intro / framebuffer_layer_0": 27 bytes at level 4; "Audio Tracks (1)" the widest value.
    const std::vector<entry> rows = eg::build_timeline_entries(timeline_test::fixture_project());
    const eg::column_widths m =
        eg::measure_columns(eg::group_timeline_rows(rows), rows, eight_per_byte, 4.0f, 12.0f);
    // 216 for the text, 48 for four indents of 12 and 8 of margin give 272; the value column comes
    // to 128 + 8 = 136.
    EXPECT_EQ(m.name, 27.0f * 8.0f + 4.0f * 12.0f + 8.0f);
    EXPECT_EQ(m.value, 16.0f * 8.0f + 8.0f);

    eg::gui_timeline t;
    t.set_size(300.0f, 200.0f);
    t.set_entries({});
    EXPECT_EQ(t.name_column_width, 160.0f);  // nothing to measure: untouched
    EXPECT_EQ(t.value_column_width, 70.0f);
    t.set_entries(rows);
    // At a width of 300 the measured 272 and 136 do not fit: the clamp keeps 128 for the rest, and
    // the 172 left are less than the minimums 120 and 60 together. Both columns end at their
    // minimum.
    EXPECT_EQ(t.name_column_width, 120.0f);
    EXPECT_EQ(t.value_column_width, 60.0f);

    t.set_size(2000.0f, 200.0f);
    // Now 2000 - 128 leaves ample room, so measuring again yields the unclamped widths.
    t.auto_size_columns();
    EXPECT_EQ(t.name_column_width, 272.0f);
    EXPECT_EQ(t.value_column_width, 136.0f);

    // Clamping, including hostile widths and columns.
    struct clamp_case {
        float width, name, value, name_out, value_out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The value column may take up to 600 - 128 - 120 = 352, and the name at most what then
    // remains: 600 - 128 - 70 = 402. An oversized value of 900 therefore pushes the name down to
    // 120. A NaN or negative width, or a NaN column, ends at the minimums.
    for (const clamp_case& c : {clamp_case{600, 1000, 70, 402, 70}, clamp_case{600, 10, 10, 120, 60},
                                clamp_case{600, 160, 900, 120, 352}, clamp_case{nan, 300, 300, 120, 60},
                                clamp_case{600, nan, nan, 120, 60}, clamp_case{-5, 200, 200, 120, 60}}) {
        float name = c.name, value = c.value;
        eg::clamp_column_widths(c.width, name, value);
        EXPECT_EQ(name, c.name_out) << c.width << " " << c.name;
        EXPECT_EQ(value, c.value_out) << c.width << " " << c.value;
    }
}

}  // namespace
