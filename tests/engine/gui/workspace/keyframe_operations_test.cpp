/*
 * Checks the workspace's keyframe edits from timeline rows: adding, deleting and baking keys on
 * camera, light, object, material and audio automation rows. A test builds a rig over a project,
 * looks up a row by its path, calls the workspace with that row and a timeline time, then reads
 * the stored tracks back from the project. Rows are snapshots, so a test looks one up again after
 * an edit, or holds on to an old one to see how stale data is treated. Accepted edits must be one
 * undoable step, and refused ones must leave the history alone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "workspace_rig.h"

namespace workspace_test {
namespace {

using strings = std::vector<std::string>;

TEST(editor_keys, add_on_material_and_automation_rows_only_where_no_key_is) {
    rig r("ws-add-keys");
    const eg::timeline_entry material = r.row("s1/box/material");
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->add_keyframe_at(material, 1.6f)); });
    // Half a millisecond from the key just added counts as the same place, so the add is refused.
    EXPECT_FALSE(r.w->add_keyframe_at(r.row("s1/box/material"), 1.6005f));
    const auto& keys = r.project().scenes[0].object_tracks[0].material_keyframes;
    ASSERT_EQ(keys.size(), 3u);
    // 1.6f is not exactly 1.6 once widened to double, hence the tolerance; 14.0f below is exact
    // and can be compared directly.
    EXPECT_NEAR(keys[1].time, 1.6, 1e-6);
    EXPECT_EQ(keys[1].glow_strength, 2.0f);  // the nearer key at 1 s

    const eg::timeline_entry automation = r.row("s2/music/automation");
    // The row takes timeline time while the clip stores time from its scene's start: the scene
    // begins at 10 s, so 14 is stored as 4.
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->add_keyframe_at(automation, 14.0f)); });
    EXPECT_FALSE(r.w->add_keyframe_at(r.row("s2/music/automation"), 14.0f));
    const auto& controls = r.project().scenes[1].audio_clips[0].control_keyframes;
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[1].time, 4.0);  // from the scene's start, sorted

    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->add_keyframe_at(r.row("s1/cam"), 7.0f)); });
    // Three accepted adds give three steps; the two refused ones in between added none.
    EXPECT_EQ(r.history().undo.size(), 3u);
}

TEST(editor_keys, remove_and_procedural_keys_need_a_modifier_owner) {
    rig r("ws-owner-keys");
    EXPECT_FALSE(r.w->add_remove_keyframe_at(r.row("s1/scene_range"), 3.0f));
    EXPECT_FALSE(r.w->add_remove_keyframe_at(r.row("s2/music"), 3.0f));
    EXPECT_FALSE(r.w->add_procedural_keyframe_at(r.row("s2/music/automation"), 13.0f));
    EXPECT_TRUE(r.history().undo.empty());
    // The key that marks a removal is an ordinary camera keyframe with active off. At 7 s it sorts
    // after the key at 5 s, which is why back() finds it.
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->add_remove_keyframe_at(r.row("s1/cam"), 7.0f)); });
    EXPECT_FALSE(r.project().scenes[0].camera_tracks[0].keyframes.back().active);
}

// One row to add a procedural key to, with the values expected in the new modifier and the last
// call the workspace should record when it opens that modifier.
struct procedural_case {
    const char* row;
    std::int32_t channel;
    float amplitude;
    float shake;
    const char* id;
    const char* open;
};

TEST(editor_keys, a_procedural_key_adds_sine_and_shake_and_opens_it) {
    const procedural_case cases[] = {
        {"s1/lamp", engine::modifier_channel::intensity, 0.25f, 0.05f, "lamp_modifier_1", "property 6 0 0 1"},
        {"s1/cam", engine::modifier_channel::position_y, 0.1f, 0.025f, "cam_modifier_3", "property 5 0 0 1"},
        {"s1/box", engine::modifier_channel::position_y, 0.1f, 0.025f, "box_modifier_1", "property 7 0 0 1"},
    };
    for (const procedural_case& c : cases) {
        SCOPED_TRACE(c.row);
        // A fresh project per case keeps the history at one step and the id numbering independent
        // of the case before.
        engine::project p = small_project();
        // With cam_modifier_2 taken the new id must be cam_modifier_3, not the free number 1. The
        // lamp also has a modifier already, but "flicker" carries no number, so its new one starts
        // at 1.
        p.scenes[0].camera_tracks[0].modifiers[0].id = "cam_modifier_2";
        p.scenes[0].light_tracks[0].modifiers[0].id = "flicker";  // no id to repair before the editor opens
        rig r("ws-procedural", p);
        const eg::timeline_entry row = r.row(c.row);
        ASSERT_TRUE(r.w->add_procedural_keyframe_at(row, 3.0f));
        EXPECT_EQ(r.history().undo.size(), 1u);
        const strings calls = r.w->take_calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.open);

        const engine::scene_record& s = r.project().scenes[0];
        // The row is a plain char pointer, so it is wrapped in std::string to compare the text and
        // not the addresses.
        const std::vector<engine::modifier>& mods = std::string(c.row) == "s1/lamp" ? s.light_tracks[0].modifiers
                                                    : std::string(c.row) == "s1/cam" ? s.camera_tracks[0].modifiers
                                                                                      : s.object_tracks[0].modifiers;
        // New modifiers go at the end of the list, behind those the lamp and the camera already
        // had.
        const engine::modifier& m = mods.back();
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.name, "Sine + Shake Modifier");
        EXPECT_EQ(m.type, engine::modifier_type::sine);
        EXPECT_EQ(m.channel, c.channel);
        EXPECT_EQ(m.amplitude, c.amplitude);
        EXPECT_EQ(m.distort_amplitude, c.shake);
        EXPECT_EQ(m.distorter, engine::modifier_distorter::shake);
        EXPECT_EQ(m.start_time, 3.0);
        // The full length is kept even though the modifier starts 3 s in; it is not cut to what
        // remains of the scene.
        EXPECT_EQ(m.duration, 10.0);  // the scene's length
        ASSERT_EQ(m.effects.size(), 1u);
        EXPECT_EQ(m.effects[0].id, std::string(c.id) + "_effect_1");
        EXPECT_EQ(m.effects[0].name, "Sine + Shake");
        EXPECT_EQ(m.effects[0].duration, 10.0);
        EXPECT_EQ(m.effects[0].ease_in, engine::interpolation_mode::smoothstep);
        EXPECT_EQ(m.effects[0].ease_in_duration, 0.25f);
        EXPECT_EQ(m.effects[0].amplitude, c.amplitude);
    }
}

TEST(editor_keys, delete_picks_the_key_by_row_class) {
    rig r("ws-delete-keys");
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->delete_keyframe_at(r.row("s1/box/material"), 3.0f)); });
    EXPECT_EQ(r.project().scenes[0].object_tracks[0].material_keyframes.size(), 1u);
    EXPECT_FALSE(r.w->delete_keyframe_at(r.row("s1/box/material"), 3.0f));

    // 16 s on the timeline is the control key stored at 6 s from the scene's start.
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->delete_keyframe_at(r.row("s2/music/automation"), 16.0f)); });
    EXPECT_EQ(r.project().scenes[1].audio_clips[0].control_keyframes.size(), 1u);

    // A procedural key deletes its modifier; a plain key its keyframe.
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->delete_keyframe_at(r.row("s1/cam"), 4.0f)); });
    EXPECT_TRUE(r.project().scenes[0].camera_tracks[0].modifiers.empty());
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->delete_keyframe_at(r.row("s1/cam"), 2.0f)); });
    EXPECT_EQ(r.project().scenes[0].camera_tracks[0].keyframes.size(), 1u);
    EXPECT_FALSE(r.w->delete_keyframe_at(r.row("s1/cam"), 3.0f));
}

TEST(editor_keys, a_procedural_key_without_its_modifier_falls_back_to_a_keyframe) {
    rig r("ws-delete-fallback");
    // Taken before the project is changed below, so its procedural key at 4 s no longer matches
    // any modifier's start.
    eg::timeline_entry cam = r.row("s1/cam");
    // The row still shows the modifier at 4 s; the project's modifier has moved to 6 s and a keyframe sits at 4.
    r.project().scenes[0].camera_tracks[0].modifiers[0].start_time = 6.0;
    engine::camera_keyframe k;
    k.time = 4.0;
    r.project().scenes[0].camera_tracks[0].keyframes.push_back(k);
    EXPECT_TRUE(r.w->delete_keyframe_at(cam, 4.0f));
    EXPECT_EQ(r.project().scenes[0].camera_tracks[0].modifiers.size(), 1u);
    // Keys at 2 and 5 s plus the added one made three; the delete took one and left the moved
    // modifier in place.
    EXPECT_EQ(r.project().scenes[0].camera_tracks[0].keyframes.size(), 2u);
}

TEST(editor_keys, delete_by_index_never_turns_a_procedural_key_into_a_keyframe) {
    rig r("ws-delete-index");
    eg::timeline_entry cam = r.row("s1/cam");  // keys 2, 4 (modifier), 5
    ASSERT_EQ(cam.key_times.size(), 3u);
    ASSERT_TRUE(cam.is_procedural_key(1));
    // Valid indices are 0 to 2, so 3 is one past the end.
    EXPECT_FALSE(r.w->delete_keyframe_by_index(cam, 3));

    // The id names a modifier that does not exist, and a real keyframe is placed at the same 4 s.
    // Deleting by time would fall back to that keyframe; deleting by index must refuse.
    eg::timeline_entry stale = cam;
    stale.key_ids[1] = "modifier:gone";
    engine::camera_keyframe k;
    k.time = 4.0;
    r.project().scenes[0].camera_tracks[0].keyframes.push_back(k);
    EXPECT_FALSE(r.w->delete_keyframe_by_index(stale, 1));
    EXPECT_TRUE(r.history().undo.empty());

    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->delete_keyframe_by_index(cam, 1)); });
    EXPECT_TRUE(r.project().scenes[0].camera_tracks[0].modifiers.empty());
    // Looked up again because the old row still lists the deleted modifier; index 0 is the
    // keyframe at 2 s.
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->delete_keyframe_by_index(r.row("s1/cam"), 0)); });
}

TEST(editor_keys, bake_hands_the_command_timeline_times) {
    engine::project p = small_project();
    // Moving the scene away from zero tells timeline times from scene times: a bake in scene time
    // would run from 0 to 10, not 20 to 30.
    p.scenes[0].start_time = 20.0;
    p.scenes[0].end_time = 30.0;
    engine::camera_track& cam = p.scenes[0].camera_tracks[0];
    for (engine::camera_keyframe& k : cam.keyframes) k.time += 20.0;
    cam.modifiers[0].start_time = 20.0;
    rig r("ws-bake", p);
    eg::timeline_entry row = r.row("s1/cam");
    row.has_range = false;  // the scene's range: 20 to 30 s
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->bake_row_modifiers(row, true, 5.0)); });
    const auto& keys = r.project().scenes[0].camera_tracks[0].keyframes;
    // One key a second from 20 to 30, both ends included, makes 11; a real step of 5 would give
    // only 3.
    ASSERT_EQ(keys.size(), 11u);  // step 5 is taken as 1
    EXPECT_EQ(keys.front().time, 20.0);
    EXPECT_EQ(keys.back().time, 30.0);
    EXPECT_TRUE(r.project().scenes[0].camera_tracks[0].modifiers.empty());

    // Brings back the modifiers and the original keys, so the second bake has something to work
    // on.
    r.w->undo();
    row.has_range = true;
    row.start_time = 10.0f;  // before the scene: from its start
    row.end_time = 20.5f;
    ASSERT_TRUE(r.w->bake_row_modifiers(row, false, 0.001));
    const auto& fine = r.project().scenes[0].camera_tracks[0].keyframes;
    // Half a second at 0.01 is 50 steps and so 51 keys, where 0.001 would give 501. The count also
    // shows that the old keys at 22 and 25 s, outside the baked range, are not kept.
    EXPECT_EQ(fine.size(), 51u);  // step 0.001 is taken as 0.01
    EXPECT_EQ(fine.front().time, 20.0);

    // The start is raised to 20 as before, which puts it after the end at 15.
    row.end_time = 15.0f;  // ends before the scene starts: nothing to bake
    EXPECT_FALSE(r.w->bake_row_modifiers(row, false, 1.0));
    EXPECT_FALSE(r.w->bake_row_modifiers(r.row("s1/box/material"), false, 1.0));
    EXPECT_FALSE(r.w->bake_row_modifiers(r.row("s2/music"), false, 1.0));
}

}  // namespace
}  // namespace workspace_test
