// Rows built from a project: emission order, ids, keys, ranges, fades and channel links.

#include "engine/gui/timeline/timeline_entries_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/gui/timeline/timeline_fixture.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using timeline_test::engine::project;
using timeline_test::fixture_project;

TEST(timeline_entries, fixture_rows_come_in_emission_order_with_their_ids) {
    const std::vector<eg::timeline_entry> rows = eg::build_timeline_entries(fixture_project());
    struct expected {
        const char* id;
        const char* item_id;
        const char* label;
        int kind;
        const char* category;
        bool is_channel;
    };
    const expected table[] = {
        {"scene_0/scene_range", "scene_range", "Scene Range", 4, "Scenes", false},
        {"scene_0/camera_0", "camera_0", "Cam A", 1, "Scenes", false},
        {"scene_0/sun", "sun", "Sun", 0, "Scenes", false},
        {"scene_0/box", "box", "Box", 2, "Scenes", false},
        {"scene_0/box/material", "box", "Material", 2, "Scenes", true},
        {"scene_0/animation_clip/animation_clip_1", "animation_clip_1", "Animation Clip 1", 6, "Scenes", false},
        {"scene_0/material_clip/material_clip_1", "material_clip_1", "Glow", 7, "Scenes", false},
        {"scene_0/framebuffer_layer_0", "framebuffer_layer_0", "framebuffer_layer_0", 8, "Scenes", false},
        {"scene_0/postprocess_0", "postprocess_0", "Post Processing", 9, "Scenes", false},
        {"scene_0/wood", "wood", "wood", 3, "Scenes", false},
        {"scene_0/music", "music", "Music", 5, "Audio Tracks", false},
        {"scene_0/music/automation", "music", "Automation", 5, "Audio Tracks", true},
        {"outro/scene_range", "scene_range", "Scene Range", 4, "Scenes", false},
    };
    ASSERT_EQ(rows.size(), std::size(table));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(table[i].id);
        EXPECT_EQ(rows[i].id, table[i].id);
        EXPECT_EQ(rows[i].item_id, table[i].item_id);
        EXPECT_EQ(rows[i].label, table[i].label);
        EXPECT_EQ(rows[i].kind, table[i].kind);
        EXPECT_EQ(rows[i].category, table[i].category);
        EXPECT_EQ(rows[i].is_channel, table[i].is_channel);
        EXPECT_EQ(rows[i].scene_id, i < 12 ? "scene_0" : "outro");
        EXPECT_EQ(rows[i].scene_name, i < 12 ? "Intro" : "Outro");
        // Every per-key list has one element a key, and the builder fills no value or colour.
        const std::size_t n = rows[i].key_times.size();
        EXPECT_EQ(rows[i].key_ids.size(), n);
        EXPECT_EQ(rows[i].key_values.size(), n);
        EXPECT_EQ(rows[i].key_colors.size(), n);
        EXPECT_EQ(rows[i].key_procedural.size(), n);
        EXPECT_EQ(rows[i].key_remove.size(), n);
        for (std::size_t k = 0; k < n; ++k) {
            EXPECT_FALSE(rows[i].key_values[k].has_value());
            EXPECT_FALSE(rows[i].key_colors[k].has_value());
        }
    }
    // Channel rows are linked by position and carry their channel.
    EXPECT_EQ(rows[3].child_rows, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(rows[10].child_rows, (std::vector<std::uint64_t>{11}));
    EXPECT_EQ(rows[4].channel, "material");
    EXPECT_EQ(rows[11].channel, "automation");
    EXPECT_EQ(rows[11].clip_id, "music");
    EXPECT_EQ(rows[5].clip_id, "animation_clip_1");
    EXPECT_TRUE(rows[0].child_rows.empty());
}

TEST(timeline_entries, keys_are_sorted_with_their_ids_flags_and_time_bases) {
    const std::vector<eg::timeline_entry> rows = eg::build_timeline_entries(fixture_project());
    // Camera: keyframes 5 and 2 (inactive), modifier at 3; sorted by time, ids keep their list positions.
    const eg::timeline_entry& cam = rows[1];
    EXPECT_EQ(cam.key_times, (std::vector<float>{2.0f, 3.0f, 5.0f}));
    EXPECT_EQ(cam.key_ids,
              (std::vector<std::string>{"camera_0/keyframe_1", "modifier:camera_0_modifier_0", "camera_0/keyframe_0"}));
    EXPECT_EQ(cam.key_procedural, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(cam.key_remove, (std::vector<bool>{true, false, false}));
    // Two keyframes: the range is theirs (the modifier key does not widen it).
    EXPECT_TRUE(cam.has_range);
    EXPECT_EQ(cam.start_time, 2.0f);
    EXPECT_EQ(cam.end_time, 5.0f);

    // A keyframe and a disabled modifier at the same time: the keyframe stays first.
    const eg::timeline_entry& box = rows[3];
    EXPECT_EQ(box.key_times, (std::vector<float>{3.0f, 9.0f, 9.0f}));
    EXPECT_EQ(box.key_ids, (std::vector<std::string>{"box/keyframe_0", "box/keyframe_1", "modifier:wobble"}));
    EXPECT_EQ(box.key_procedural, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(box.key_remove, (std::vector<bool>{false, false, false}));

    // Material keys: 1-based ids, times as stored, the range of the material keys.
    const eg::timeline_entry& material = rows[4];
    EXPECT_EQ(material.key_times, (std::vector<float>{4.0f, 8.0f}));
    EXPECT_EQ(material.key_ids, (std::vector<std::string>{"box/material_key_1", "box/material_key_2"}));
    EXPECT_EQ(material.start_time, 4.0f);
    EXPECT_EQ(material.end_time, 8.0f);

    // Automation keys are shifted by the scene's start and copy the clip's range.
    const eg::timeline_entry& automation = rows[11];
    EXPECT_EQ(automation.key_times, (std::vector<float>{3.0f, 5.0f}));
    EXPECT_EQ(automation.key_ids, (std::vector<std::string>{"music/automation_key_1", "music/automation_key_2"}));
    EXPECT_EQ(automation.start_time, 2.5f);
    EXPECT_EQ(automation.end_time, 10.0f);
    EXPECT_TRUE(automation.has_range);
}

TEST(timeline_entries, ranges_and_fades_follow_the_scene_and_clip_rules) {
    const std::vector<eg::timeline_entry> rows = eg::build_timeline_entries(fixture_project());
    struct expected {
        std::size_t row;
        bool has_range;
        float start, end;
    };
    const expected table[] = {
        {0, true, 2.0f, 12.0f},   // scene range
        {2, true, 2.0f, 12.0f},   // one keyframe: the scene's range
        {5, true, 3.0f, 5.0f},    // animation clip: scene start + clip times
        {6, true, 4.0f, 12.0f},   // open material clip ends at the scene's end
        {7, true, 2.0f, 12.0f},   // layer without keys
        {9, true, 2.0f, 12.0f},   // texture reference
        {10, true, 2.5f, 10.0f},  // audio clip
        {12, true, 12.0f, 20.0f},
    };
    for (const expected& e : table) {
        SCOPED_TRACE(rows[e.row].id);
        EXPECT_EQ(rows[e.row].has_range, e.has_range);
        EXPECT_EQ(rows[e.row].start_time, e.start);
        EXPECT_EQ(rows[e.row].end_time, e.end);
    }
    EXPECT_TRUE(rows[0].has_fade_in);
    EXPECT_TRUE(rows[0].has_fade_out);
    EXPECT_EQ(rows[0].fade_in, 2.0f);
    EXPECT_EQ(rows[0].key_ids, (std::vector<std::string>{"scene_range/keyframe_0"}));
    EXPECT_TRUE(rows[12].key_times.empty());
    EXPECT_FALSE(rows[12].has_fade_in);
}

TEST(timeline_entries, empty_scenes_cuts_and_degenerate_spans) {
    project p;
    EXPECT_TRUE(eg::build_timeline_entries(p).empty());
    p.scenes.emplace_back();  // nothing in it, sky off: no row at all
    EXPECT_TRUE(eg::build_timeline_entries(p).empty());

    // A zero-length scene: no range anywhere; a cut with a duration and a crossfade of 0 give no fades.
    auto& s = p.scenes[0];
    s.start_time = 4.0;
    s.end_time = 4.0;
    s.transition_in_type = velmar::gamedev::engine::scene_transition_type::cut;
    s.transition_in_duration = 3.0;
    s.transition_out_type = velmar::gamedev::engine::scene_transition_type::crossfade;
    s.transition_out_duration = 0.0;
    s.camera_tracks.emplace_back();
    velmar::gamedev::engine::camera_keyframe k;
    k.time = 7.0;
    s.camera_tracks[0].keyframes = {k, k};  // two keys at one time
    s.light_tracks.emplace_back();
    std::vector<eg::timeline_entry> rows = eg::build_timeline_entries(p);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].has_range);
    EXPECT_FALSE(rows[0].has_fade_in);
    EXPECT_FALSE(rows[0].has_fade_out);
    EXPECT_FALSE(rows[1].has_range);
    EXPECT_EQ(rows[1].start_time, 7.0f);
    EXPECT_EQ(rows[1].key_ids, (std::vector<std::string>{"camera_0/keyframe_0", "camera_0/keyframe_1"}));
    EXPECT_FALSE(rows[2].has_range);
    EXPECT_EQ(rows[2].start_time, 0.0f);
    EXPECT_EQ(rows[2].end_time, 0.0f);

    // 32-bit rounding of the times, and hostile times: NaN sorts last, infinities keep their place.
    s.end_time = 4.1;
    s.camera_tracks[0].keyframes[0].time = std::numeric_limits<double>::quiet_NaN();
    s.camera_tracks[0].keyframes[1].time = 1e300;
    velmar::gamedev::engine::modifier m;
    m.start_time = 0.1;
    s.camera_tracks[0].modifiers.push_back(m);
    rows = eg::build_timeline_entries(p);
    EXPECT_EQ(rows[0].end_time, 4.1f);
    ASSERT_EQ(rows[1].key_times.size(), 3u);
    EXPECT_EQ(rows[1].key_times[0], 0.1f);
    EXPECT_EQ(rows[1].key_times[1], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(rows[1].key_times[2]));
    EXPECT_EQ(rows[1].key_ids[2], "camera_0/keyframe_0");
}

TEST(timeline_entries, sort_keys_fills_short_lists_and_keeps_equal_times_in_order) {
    eg::timeline_entry row;
    row.key_times = {3.0f, 1.0f, 1.0f};
    row.key_ids = {"a", "b", "c"};
    row.key_remove = {true};
    row.sort_keys();
    EXPECT_EQ(row.key_times, (std::vector<float>{1.0f, 1.0f, 3.0f}));
    EXPECT_EQ(row.key_ids, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(row.key_remove, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(row.key_procedural, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(row.key_values.size(), 3u);

    const eg::timeline_entry made("s", "Intro", "cam", "Cam A", 1, "Scenes");
    EXPECT_EQ(made.id, "s/cam");
    EXPECT_EQ(eg::timeline_row_key(made), "s/cam");
    eg::timeline_entry unnamed;
    unnamed.label = "Foo";
    EXPECT_EQ(unnamed.kind, 10);
    EXPECT_EQ(eg::timeline_row_key(unnamed), "Scene 1::Foo");
    EXPECT_EQ(eg::timeline_scene_key(unnamed), "Scene 1");
}

// Every field of two row lists, in order.
void expect_same_rows(const std::vector<eg::timeline_entry>& got, const std::vector<eg::timeline_entry>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const eg::timeline_entry& a = got[i];
        const eg::timeline_entry& b = want[i];
        SCOPED_TRACE(b.id);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.label, b.label);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.scene_name, b.scene_name);
        EXPECT_EQ(a.scene_id, b.scene_id);
        EXPECT_EQ(a.item_id, b.item_id);
        EXPECT_EQ(a.channel, b.channel);
        EXPECT_EQ(a.clip_id, b.clip_id);
        EXPECT_EQ(a.category, b.category);
        EXPECT_EQ(a.key_times, b.key_times);
        EXPECT_EQ(a.key_ids, b.key_ids);
        EXPECT_TRUE(a.key_values == b.key_values);
        EXPECT_TRUE(a.key_colors == b.key_colors);
        EXPECT_EQ(a.key_procedural, b.key_procedural);
        EXPECT_EQ(a.key_remove, b.key_remove);
        EXPECT_EQ(a.child_rows, b.child_rows);
        EXPECT_EQ(a.start_time, b.start_time);
        EXPECT_EQ(a.end_time, b.end_time);
        EXPECT_EQ(a.fade_in, b.fade_in);
        EXPECT_EQ(a.fade_out, b.fade_out);
        EXPECT_EQ(a.has_range, b.has_range);
        EXPECT_EQ(a.has_fade_in, b.has_fade_in);
        EXPECT_EQ(a.has_fade_out, b.has_fade_out);
        EXPECT_EQ(a.expanded, b.expanded);
        EXPECT_EQ(a.is_channel, b.is_channel);
    }
}

// Rows written over the rows of other projects (more rows, fewer, other kinds at each place, rows a
// widget changed) come out exactly as a fresh build.
TEST(timeline_entries, rows_written_over_old_rows_equal_a_fresh_build) {
    project many = fixture_project();
    many.scenes.push_back(many.scenes[0]);
    many.scenes.back().id = "again";
    for (int i = 0; i < 30; ++i) {
        velmar::gamedev::engine::object_keyframe k;
        k.time = 30.0 - i;  // out of order: the row sorts them
        many.scenes.back().object_tracks[0].keyframes.push_back(k);
    }
    project shuffled = fixture_project();
    std::swap(shuffled.scenes[0], shuffled.scenes[1]);
    shuffled.scenes[1].camera_tracks[0].modifiers.back().id = "a_much_longer_modifier_name";
    shuffled.scenes[1].object_tracks[0].material_keyframes.clear();
    const project sequence[] = {many, fixture_project(), shuffled, project{}, many, shuffled, fixture_project()};

    std::vector<eg::timeline_entry> rows;
    for (std::size_t i = 0; i < std::size(sequence); ++i) {
        SCOPED_TRACE(i);
        // What a widget does to its rows in between: folds one, gives keys values and colours.
        for (eg::timeline_entry& r : rows) {
            r.expanded = false;
            for (auto& v : r.key_values) v = 1.0f;
            for (auto& c : r.key_colors) c = eg::key_color{1, 2, 3, 4};
        }
        eg::build_timeline_entries(sequence[i], rows);
        expect_same_rows(rows, eg::build_timeline_entries(sequence[i]));
    }
}

// Rows written again over the rows of the same project after each edit keep the keys of tracks the edit
// left alone and write the others; either way the rows equal a fresh build, whatever a widget did to them.
TEST(timeline_entries, rows_rebuilt_after_an_edit_equal_a_fresh_build) {
    using velmar::gamedev::engine::object_keyframe;
    project p = fixture_project();
    auto& long_keys = p.scenes[0].object_tracks[0].keyframes;
    for (int i = 0; i < 300; ++i) {
        object_keyframe k;
        k.time = 0.01 * i;
        k.active = i % 7 != 0;
        long_keys.push_back(k);
    }
    p.scenes[0].object_tracks.push_back(p.scenes[0].object_tracks[0]);
    p.scenes[0].object_tracks.back().id = "box_2";
    const std::function<void(project&)> edits[] = {
        [](project&) {},  // every list the same
        [](project& q) { q.scenes[0].object_tracks[0].keyframes[150].time = 9.5; },
        [](project& q) { q.scenes[0].object_tracks[0].keyframes[3].active = false; },
        [](project& q) { q.scenes[0].object_tracks[0].keyframes[4].time = -0.0; },
        [](project& q) { q.scenes[0].object_tracks[0].keyframes[5].position[0] = 2.5f; },
        [](project& q) { q.scenes[0].object_tracks[0].keyframes[6].time += 1e-12; },
        [](project& q) { q.scenes[0].camera_tracks[0].modifiers.back().start_time += 1.0; },
        [](project& q) { q.scenes[0].camera_tracks[0].modifiers.back().id = "renamed_modifier"; },
        [](project& q) { q.scenes[0].object_tracks[0].id = "renamed_track"; },
        [](project& q) { std::swap(q.scenes[0].object_tracks.front(), q.scenes[0].object_tracks.back()); },
        [](project& q) { q.scenes[0].object_tracks.erase(q.scenes[0].object_tracks.begin()); },
        [](project& q) { q.scenes[1].start_time += 2.0; },
        // An object track takes the place and id of a camera track's row.
        [](project& q) {
            q.scenes[0].object_tracks[0].id = q.scenes[0].camera_tracks[0].id;
            q.scenes[0].object_tracks[0].modifiers = q.scenes[0].camera_tracks[0].modifiers;
            q.scenes[0].camera_tracks.clear();
            q.scenes[0].light_tracks.clear();
        },
    };
    std::vector<eg::timeline_entry> rows;
    eg::build_timeline_entries(p, rows);
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(i);
        edits[i](p);
        for (int twice = 0; twice < 2; ++twice) {
            for (eg::timeline_entry& r : rows) {
                r.expanded = false;
                for (auto& v : r.key_values) v = 1.0f;
                for (auto& c : r.key_colors) c = eg::key_color{1, 2, 3, 4};
            }
            eg::build_timeline_entries(p, rows);
            expect_same_rows(rows, eg::build_timeline_entries(p));
        }
    }
}

// An edit of a key's values leaves the keys a row shows as they were written (no key of a long track is
// written again); an edit of a key's time writes them.
TEST(timeline_entries, a_row_keeps_its_keys_over_a_copy_with_the_same_times_and_flags) {
    project p = fixture_project();
    auto& keys = p.scenes[0].object_tracks[0].keyframes;
    for (int i = 0; i < 50; ++i) {
        velmar::gamedev::engine::object_keyframe k;
        k.time = 0.5 + 0.01 * i;
        keys.push_back(k);
    }
    std::vector<eg::timeline_entry> rows;
    eg::build_timeline_entries(p, rows);
    const auto row_of = [&]() -> eg::timeline_entry& {
        for (eg::timeline_entry& r : rows)
            if (r.item_id == p.scenes[0].object_tracks[0].id) return r;
        ADD_FAILURE() << "no row";
        return rows.front();
    };
    // A mark a writing of the keys would wipe.
    row_of().key_ids.back() = "mark";

    keys[20].position[1] = 7.0f;
    keys[21].scale[0] = -0.0f;
    eg::build_timeline_entries(p, rows);
    EXPECT_EQ(row_of().key_ids.back(), "mark");

    keys[20].active = false;
    eg::build_timeline_entries(p, rows);
    EXPECT_NE(row_of().key_ids.back(), "mark");
    expect_same_rows(rows, eg::build_timeline_entries(p));

    row_of().key_ids.back() = "mark";
    keys[30].time += 0.001;
    eg::build_timeline_entries(p, rows);
    EXPECT_NE(row_of().key_ids.back(), "mark");
    expect_same_rows(rows, eg::build_timeline_entries(p));
}

}  // namespace
