// The pure decisions behind a press: snapping, key actions, key hits and picks, row hits and drag edits.

#include "engine/gui/timeline/timeline_hit_tests.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/gui/timeline/timeline_rig.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;

// Row builder for these tests: one key per time, in the order given, so the positions that
// pick_keys_near returns are indices into that list. An empty list leaves the row without keys.
eg::timeline_entry keyed(std::initializer_list<float> times, int kind = 1) {
    eg::timeline_entry row("s", "S", "cam", "Cam", kind, "Scenes");
    for (float t : times) row.add_key(t, "k", false, false);
    return row;
}

TEST(timeline_hits, snapping_rounds_halves_away_from_zero) {
    struct c {
        float t, step, out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 3.26 / 0.1 is 32.6 steps, which rounds to 33 and gives 3.3, while 0.25 / 0.5 is exactly half
    // a step and goes to 0.5. A step that is zero, negative, infinite or NaN gives the time back
    // unchanged.
    for (const c& k : {c{3.26f, 0.1f, 3.3f}, c{0.25f, 0.5f, 0.5f}, c{-0.25f, 0.5f, -0.5f}, c{3.26f, 0.0f, 3.26f},
                       c{3.26f, -1.0f, 3.26f}, c{3.26f, inf, 3.26f}, c{3.26f, std::numeric_limits<float>::quiet_NaN(), 3.26f}})
        EXPECT_FLOAT_EQ(eg::snap_time(k.t, k.step), k.out) << k.t << " " << k.step;
}

TEST(timeline_hits, key_actions_by_kind_and_nearest_key) {
    struct c {
        int kind;
        bool channel, add, procedural, remove, transform;
    };
    // The channel flag changes the answer for the same kind: kind 2 loses procedural, remove and
    // transform, kind 5 gains add, and kind 8 loses only procedural.
    for (const c& k : {c{0, false, true, true, true, true}, c{1, false, true, true, true, true},
                       c{2, false, true, true, true, true}, c{2, true, true, false, false, false},
                       c{3, false, false, false, false, false}, c{4, false, true, false, false, false},
                       c{5, false, false, false, false, false}, c{5, true, true, false, false, false},
                       c{6, false, false, false, false, false}, c{8, false, true, true, true, false},
                       c{8, true, true, false, true, false}, c{9, false, true, false, false, false},
                       c{10, false, false, false, false, false}}) {
        eg::timeline_entry row = keyed({}, k.kind);
        row.is_channel = k.channel;
        const eg::key_actions a = eg::key_actions_at(&row, 0.0f, 0.3f);
        EXPECT_EQ(a.can_add, k.add) << k.kind << k.channel;
        EXPECT_EQ(a.can_add_procedural, k.procedural) << k.kind << k.channel;
        EXPECT_EQ(a.can_add_remove, k.remove) << k.kind << k.channel;
        EXPECT_EQ(a.is_transform_track, k.transform) << k.kind << k.channel;
        // These rows have no keys, so nothing can be edited and there is no nearest time, whatever
        // the kind allows to be added.
        EXPECT_FALSE(a.can_edit || a.nearest_key_time);
    }
    // A null row is valid input and offers nothing to add.
    EXPECT_FALSE(eg::key_actions_at(nullptr, 0.0f, 0.3f).can_add);
    // The nearest key within the tolerance, the earlier one of two equally near.
    const eg::timeline_entry row = keyed({1.0f, 1.6f, 2.2f});
    EXPECT_EQ(*eg::key_actions_at(&row, 1.9f, 0.3f).nearest_key_time, 1.6f);
    // 5.0 lies 2.8 s after the last key, far beyond the 0.3 s tolerance, so there is no key to
    // delete.
    EXPECT_FALSE(eg::key_actions_at(&row, 5.0f, 0.3f).can_delete);
    // A negative tolerance matches no key, even with keys 0.3 s away on both sides.
    EXPECT_FALSE(eg::key_actions_at(&row, 1.3f, -1.0f).can_edit);
}

TEST(timeline_hits, keys_under_the_pointer) {
    const eg::timeline_entry row = keyed({1.0f, 1.2f, 3.0f});
    // 80 px/s: keys at 80, 96 and 240 pixels.
    eg::key_hit h = eg::find_key_at(row, 240.0f, 0.0f, 80.0f, 18.0f);
    EXPECT_TRUE(h.hit && !h.several);
    EXPECT_EQ(h.time, 3.0f);
    h = eg::find_key_at(row, 88.0f, 0.0f, 80.0f, 18.0f);
    // Pixel 88 is 8 pixels from both 80 and 96, inside the 18 pixel reach, so both keys count and
    // the caller learns that the hit is ambiguous.
    EXPECT_TRUE(h.hit && h.several);
    EXPECT_EQ(h.count, 2u);
    EXPECT_EQ(h.time, 1.0f);  // equally near: the first
    // The closest key to pixel 160 is the one at 96, 64 pixels away.
    EXPECT_FALSE(eg::find_key_at(row, 160.0f, 0.0f, 80.0f, 18.0f).hit);

    eg::key_pick p = eg::pick_keys_near(row, 90.0f, 0.0f, 80.0f, true, 18.0f);
    EXPECT_TRUE(p.valid && p.hit);
    // Pixel 90 is 10 pixels from key 0 and 6 from key 1: positions holds both, while time is that
    // of the nearer one, 1.2.
    EXPECT_EQ(p.positions, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(p.time, 1.2f);
    // The third argument is the time scroll. At 0.5 s the last key moves from pixel 240 to 200,
    // still 40 away from the pointer, so the pick falls back to the time under it: 0.5 + 160 / 80
    // = 2.5.
    p = eg::pick_keys_near(row, 160.0f, 0.5f, 80.0f, true, 18.0f);
    EXPECT_FALSE(p.hit);
    EXPECT_FLOAT_EQ(p.time, 2.5f);
    // With the flag false the pick is invalid although the same pixel hit two keys above.
    EXPECT_FALSE(eg::pick_keys_near(row, 90.0f, 0.0f, 80.0f, false, 18.0f).valid);
}

TEST(timeline_hits, row_hits_edges_bodies_and_keys) {
    // Modes expected below: 0 nothing, 1 start edge, 2 end edge, 3 body, 4 key.
    eg::timeline_entry range("s", "S", "scene_range", "Scene Range", 4, "Scenes");
    range.has_range = true;
    range.start_time = 2.0f;
    range.end_time = 2.1f;  // edges 8 pixels apart at 80 px/s
    range.add_key(5.0f, "k", false, false);
    struct c {
        float x;
        bool allow;
        int mode;
    };
    // Edges at 160 and 168: the nearer wins, a tie goes to the start.
    for (const c& k : {c{152.0f, true, 1}, c{164.0f, true, 1}, c{165.0f, true, 2}, c{176.0f, true, 2}, c{177.0f, true, 0},
                       c{160.0f, false, 0}, c{400.0f, true, 4}, c{405.0f, false, 4}}) {
        // The 8 pixel edge reach is inclusive: 152 and 176 still grab an edge, 177 is 9 pixels out
        // and does not. The last argument switches off the range edges but not the keys, so 405
        // still hits the key at pixel 400.
        const eg::row_hit h = eg::hit_test_row(range, k.x, 0.0f, 80.0f, 8.0f, 18.0f, 0.1f, k.allow);
        EXPECT_EQ(h.mode, k.mode) << k.x;
    }
    range.end_time = 10.0f;
    const eg::row_hit body = eg::hit_test_row(range, 300.0f, 0.0f, 80.0f, 8.0f, 18.0f, 0.1f, true);
    EXPECT_EQ(body.mode, 3);
    // 300 / 80 is 3.75 s, which the 0.1 s snap step turns into 3.8.
    EXPECT_FLOAT_EQ(body.pointer_time, 3.8f);
    range.kind = 1;  // a camera row has no body
    EXPECT_EQ(eg::hit_test_row(range, 300.0f, 0.0f, 80.0f, 8.0f, 18.0f, 0.1f, true).mode, 0);
    // A zoom of zero or NaN gives no usable time scale, so even pixel 400, a key hit at 80 px/s,
    // reports nothing.
    EXPECT_EQ(eg::hit_test_row(range, 400.0f, 0.0f, 0.0f, 8.0f, 18.0f, 0.1f, true).mode, 0);
    EXPECT_EQ(eg::hit_test_row(range, 400.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 8, 18, 0.1f, true).mode, 0);
}

TEST(timeline_hits, drag_edits_need_a_change_and_a_fitting_row) {
    eg::timeline_entry row("s", "S", "clip", "Clip", 6, "Scenes");
    row.has_range = true;
    row.start_time = 1.0f;
    row.end_time = 2.0f;
    // The start moved by 0.0005 s, less than the 0.001 s threshold, so a press with a tiny jitter
    // makes no edit.
    EXPECT_EQ(eg::range_drag_edit(row, 1.0005f, 2.0f, 0.001f).kind, eg::drag_edit_kind::none);
    // One changed edge is enough; the end stays at 2.0.
    const eg::drag_edit moved = eg::range_drag_edit(row, 1.5f, 2.0f, 0.001f);
    EXPECT_EQ(moved.kind, eg::drag_edit_kind::animation_clip_range);
    EXPECT_EQ(moved.start, 1.5f);
    const int kinds[] = {4, 5, 7, 1};
    const eg::drag_edit_kind expected[] = {eg::drag_edit_kind::scene_range, eg::drag_edit_kind::audio_clip_range,
                                           eg::drag_edit_kind::material_clip_range, eg::drag_edit_kind::none};
    // The row's kind picks the edit, and so which kind of range is changed. Kind 1 has no range
    // edit even though this row carries a range.
    for (int i = 0; i < 4; ++i) {
        row.kind = kinds[i];
        EXPECT_EQ(eg::range_drag_edit(row, 1.5f, 2.0f, 0.001f).kind, expected[i]);
    }
    row.is_channel = true;
    EXPECT_EQ(eg::range_drag_edit(row, 1.5f, 2.0f, 0.001f).kind, eg::drag_edit_kind::none);

    EXPECT_EQ(eg::scene_reorder_edit("s", 0, 3, 3, true).index, 2u);  // one past the end: the last place
    EXPECT_TRUE(eg::scene_reorder_edit("s", 0, 3, 3, true).keep_times);
    // Only the place just past the end is pulled back to the last one; a target of 6 among 3
    // scenes is rejected.
    EXPECT_EQ(eg::scene_reorder_edit("s", 0, 6, 3, false).kind, eg::drag_edit_kind::none);
    EXPECT_EQ(eg::scene_reorder_edit("s", 2, 3, 3, false).kind, eg::drag_edit_kind::none);  // same place
    // Without a scene id there is nothing to name in the edit.
    EXPECT_EQ(eg::scene_reorder_edit("", 0, 1, 3, false).kind, eg::drag_edit_kind::none);

    eg::timeline_entry cam("s", "S", "cam", "Cam", 1, "Scenes");
    // The edit carries the row's id and kind along with the move, here from place 1 to 0 of 2.
    const eg::drag_edit r = eg::track_reorder_edit(cam, 1, 0, 2);
    EXPECT_EQ(r.kind, eg::drag_edit_kind::reorder_track);
    EXPECT_EQ(r.item_id, "cam");
    EXPECT_EQ(r.entry_kind, 1);
    // A scene range row cannot be reordered among tracks.
    cam.kind = 4;
    EXPECT_EQ(eg::track_reorder_edit(cam, 1, 0, 2).kind, eg::drag_edit_kind::none);
}

}  // namespace
