/*
 * Exercises the workspace's operations on audio, animation and material clips: placing, changing
 * the time range, deleting and opening. Cases build a fresh rig, call the operation directly or
 * through the widget's range callback, and compare the clip stored in the project. Times passed in
 * lie on the whole timeline while stored clip times count from the scene's start, so in scene s2
 * 10 s come off. Successful edits run inside expect_one_undoable_step; refusals are read from the
 * return value, the history or the unchanged project.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/asset_editors/audio_editor.h"
#include "gui/gui_label.h"
#include "gui/gui_manager.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

using strings = std::vector<std::string>;

// Scene s2 runs 10 to 20 s; the theme's sound lasts `seconds` (0: not decoded).
engine::project with_theme_of(double seconds) {
    engine::project p = small_project();
    p.resources.audio_tracks[0].decoded.duration = seconds;
    return p;
}

TEST(editor_clips, audio_clips_are_placed_in_the_scene_with_their_length) {
    // At 18 s the clip starts at 18 - 10 = 8, and 8 + 4 = 12 is cut to the scene's length of 10.
    // The scene's end does not belong to it: 20 s counts as outside and moves the clip to the
    // start.
    struct placement {
        double sound;
        double time;
        double start;
        double end;
    } cases[] = {
        {4.0, 18.0, 8.0, 10.0},   // the rest of the scene
        {4.0, 13.0, 3.0, 7.0},    // the sound's length
        {0.0, 13.0, 3.0, 10.0},   // not decoded: the rest of the scene
        {0.0, 25.0, 0.0, 10.0},   // past the scene: at its start, for the whole scene
        {4.0, 20.0, 0.0, 4.0},    // at the scene's end: at its start
        {4.0, 2.0, 0.0, 4.0},     // before the scene: at its start
    };
    for (const placement& c : cases) {
        SCOPED_TRACE(c.time);
        rig r("ws-audio-clip", with_theme_of(c.sound));
        expect_one_undoable_step(r, [&] { r.w->add_audio_clip_to_scene(0, 1, c.time, false); });
        // The scene already holds the music clip, so the new one is the last. It is looked up
        // after the step, since adding to the list may move its elements.
        const engine::audio_track& clip = r.project().scenes[1].audio_clips.back();
        EXPECT_EQ(clip.id, "audio_clip_1");
        EXPECT_EQ(clip.name, "Theme Clip");
        EXPECT_EQ(clip.source_audio_id, "audio_1");
        EXPECT_DOUBLE_EQ(clip.clip_start_time, c.start);
        EXPECT_DOUBLE_EQ(clip.clip_end_time, c.end);
        EXPECT_EQ(clip.source_offset, 0.0);
    }
}

TEST(editor_clips, placing_audio_opens_its_properties_and_tells_the_audio_editor) {
    engine::project p = with_theme_of(4.0);
    p.resources.audio_tracks[0].name.clear();
    p.scenes[0].light_tracks[0].modifiers[0].id = "flicker";
    rig r("ws-audio-open", p);
    velmar::gamedev::gui::gui_manager manager;
    eg::AudioEditor editor(manager, manager.add_panel());
    r.w->audio_editor = &editor;
    // A stale index, so the 0 below must have been set by the placing.
    r.w->current_audio_index = 7;
    r.w->add_audio_clip_to_scene(0, 1, 12.0, true);
    // The sound has no name, so the clip is named by its place: second in the scene, after the
    // music.
    EXPECT_EQ(r.project().scenes[1].audio_clips.back().name, "Audio Clip 2");
    EXPECT_EQ(r.w->current_audio_index, 0u);
    const strings calls = r.w->take_calls();
    ASSERT_FALSE(calls.empty());
    // The middle numbers are scene 1 and clip 1, the clip just added.
    EXPECT_EQ(calls.back(), "property 9 1 1 0");
    ASSERT_NE(editor.edit_space.details.status_label, nullptr);
    EXPECT_EQ(editor.edit_space.details.status_label->text(), "Status: Placed in scene");

    // Neither sound 3 nor scene 9 exists; the history keeps the one step of the placing above.
    r.w->add_audio_clip_to_scene(3, 1, 12.0, true);
    r.w->add_audio_clip_to_scene(0, 9, 12.0, true);
    EXPECT_EQ(r.history().undo.size(), 1u);
}

TEST(editor_clips, animation_and_material_clips_pair_objects) {
    struct clip_case {
        bool material;
        const char* target;
        const char* source;
        double time;
        const char* name;
        double start;
        double end;
    } cases[] = {
        {false, "", "", 3.0, "ball -> Box Animation", 3.0, 5.0},
        {true, "ball", "", 9.5, "Box -> ball Material", 9.5, 10.0},
        {false, "ball", "box", -4.0, "Box -> ball Animation", 0.0, 2.0},
        {false, "ball", "nothing", 1.0, "Box -> ball Animation", 1.0, 3.0},
    };
    // Without ids the box is the target and the ball the source; a given target makes the other
    // object the source, and so does an unknown source id. Clips last 2 s: 9.5 is cut at the
    // scene's end of 10, and -4 is lifted to 0. The source offset equals the start.
    for (const clip_case& c : cases) {
        SCOPED_TRACE(c.name);
        rig r("ws-timeline-clip");
        expect_one_undoable_step(
            r, [&] { EXPECT_TRUE(r.w->add_timeline_clip(c.material, 0, c.target, c.source, c.time)); });
        const auto& clips = c.material ? r.project().scenes[0].material_clips : r.project().scenes[0].animation_clips;
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0].id, c.material ? "material_clip_1" : "animation_clip_1");
        EXPECT_EQ(clips[0].name, c.name);
        EXPECT_DOUBLE_EQ(clips[0].clip_start_time, c.start);
        EXPECT_DOUBLE_EQ(clips[0].clip_end_time, c.end);
        EXPECT_DOUBLE_EQ(clips[0].source_offset, c.start);
    }
    rig r("ws-timeline-clip-refused");
    EXPECT_FALSE(r.w->add_timeline_clip(false, 1, "", "", 12.0));  // s2 has no objects
    EXPECT_FALSE(r.w->add_timeline_clip(false, 4, "", "", 12.0));
    EXPECT_TRUE(r.history().undo.empty());
}

TEST(editor_clips, dragged_ranges_stay_in_the_scene_and_last_a_millisecond_and_take_their_keys_along) {
    // The music clip runs 0 to 10 s into scene s2 with automation keys at 2 and 6 s.
    struct range_case {
        float start;
        float end;
        double clip_start;
        double clip_end;
        double first_key;
        double second_key;
    } cases[] = {
        {12.0f, 15.0f, 2.0, 5.0, 4.0, 8.0},
        {5.0f, 30.0f, 0.0, 10.0, 2.0, 6.0},
        {15.0f, 12.0f, 5.0, 5.001, 7.0, 11.0},  // an end before the start
        {25.0f, 26.0f, 10.0, 10.001, 12.0, 16.0},
        {10.0f, 12.0f, 0.0, 2.0, 2.0, 6.0},  // only the end moved
    };
    // Keys move by the change of the start: 15 s becomes 5, so 2 and 6 become 7 and 11, even past
    // the scene's end. The minimum length also outranks that end: 25 s is clamped to 10 and the
    // clip ends at 10.001.
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.start);
        rig r("ws-audio-range");
        const auto drag = [&] { r.widget.on_audio_clip_range_change(r.row("s2/music"), c.start, c.end); };
        // Clamped into the scene, a drag may leave the clip where it was: that is no step.
        if (c.clip_start == 0.0 && c.clip_end == 10.0) {
            drag();
            EXPECT_TRUE(r.history().undo.empty());
            EXPECT_FALSE(r.history().has_unsaved_changes());
        } else {
            expect_one_undoable_step(r, drag);
        }
        const engine::audio_track& clip = r.project().scenes[1].audio_clips[0];
        EXPECT_NEAR(clip.clip_start_time, c.clip_start, 1e-9);
        EXPECT_NEAR(clip.clip_end_time, c.clip_end, 1e-9);
        ASSERT_EQ(clip.control_keyframes.size(), 2u);
        EXPECT_NEAR(clip.control_keyframes[0].time, c.first_key, 1e-9) << "the keys move with the clip's start";
        EXPECT_NEAR(clip.control_keyframes[1].time, c.second_key, 1e-9);
    }

    // A key before the clip's start that would land before the scene's: refused with the reason, nothing written.
    {
        rig r("ws-audio-range-refused");
        r.w->record_dialogs = true;
        engine::audio_track& music = r.project().scenes[1].audio_clips[0];
        // The drag to 10 s brings the start from 3 to 0, a shift of -3, which would put the key at
        // 1 s at -2.
        music.clip_start_time = 3.0;
        music.control_keyframes[0].time = 1.0;
        // The project was changed behind the timeline's back, so the rows are rebuilt before one
        // is handed to the call.
        r.w->rebuild_timeline_entries();
        const std::string before = text_of(r.project());
        EXPECT_FALSE(r.w->set_audio_clip_time_range(r.row("s2/music"), 10.0f, 17.0f));
        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_FALSE(r.history().can_undo());
        EXPECT_EQ(r.w->dialogs,
                  strings{"message AUDIO CLIP NOT MOVED: Moving audio clip 'Music' would place a key at -2.000s, "
                          "before the scene starts"});
    }

    rig r("ws-clip-range");
    ASSERT_TRUE(r.w->add_timeline_clip(true, 0, "", "", 1.0));
    const eg::timeline_entry clip_row = r.row("s1/material_clip/material_clip_1");
    expect_one_undoable_step(r, [&] { r.widget.on_timeline_clip_range_change(clip_row, 4.0f, 6.0f); });
    EXPECT_EQ(r.project().scenes[0].material_clips[0].clip_start_time, 4.0);
    // The move changes the clip's place but not the part of the source it plays: the offset stays
    // at 1, set when the clip was added.
    EXPECT_EQ(r.project().scenes[0].material_clips[0].source_offset, 1.0);
    // Refused are a camera row, which is no clip, and a clip row whose item is not in the scene.
    EXPECT_FALSE(r.w->set_timeline_clip_time_range(r.row("s1/cam"), 1.0f, 2.0f));
    eg::timeline_entry gone = clip_row;
    gone.item_id = "nothing";
    EXPECT_FALSE(r.w->set_timeline_clip_time_range(gone, 1.0f, 2.0f));
}

TEST(editor_clips, delete_and_open_audio_clips) {
    rig r("ws-delete-clip");
    r.project().scenes[0].light_tracks[0].modifiers[0].id = "flicker";
    r.w->open_audio_clip_properties(1, 0);
    EXPECT_EQ(r.app().current_scene(), 1u);
    EXPECT_EQ(r.w->take_calls().back(), "property 9 1 0 0");
    r.w->open_audio_clip_properties(1, 4);
    // take_calls empties the list it returns, so this shows that opening clip 4, which does not
    // exist, adds no call.
    EXPECT_TRUE(r.w->take_calls().empty());

    EXPECT_FALSE(r.w->delete_audio_clip(1, 3));
    // Moves away from scene 1, so the last check proves that deleting selects the clip's scene.
    r.w->select_scene(0);
    expect_one_undoable_step(r, [&] { EXPECT_TRUE(r.w->delete_audio_clip(1, 0)); });
    EXPECT_TRUE(r.project().scenes[1].audio_clips.empty());
    EXPECT_EQ(r.app().current_scene(), 1u);
}

}  // namespace
}  // namespace workspace_test
