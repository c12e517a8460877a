// The object explorer's scene and layer actions on a two-scene project: the project after each action, that
// it is one undo step, and what each asks of the views and the runtime.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gui/dialogs/scene_manager_dialog.h"
#include "engine/gui/timeline/keyframe_editor_base.h"
#include "engine/project/new_records.h"
#include "engine/timeline/framebuffer_layer_evaluation.h"
#include "engine/timeline/timeline_evaluation.h"
#include "explorer_fixture_project.h"
#include "gui/gui_manager.h"
#include "project_dialogs_rig.h"
#include "validation_issues.h"
#include "workspace_rig.h"

namespace workspace_test {
namespace {

namespace tk = velmar::gamedev::gui;

// The tests drive the object explorer's actions directly on a small fixture project and compare
// the project, the undo history, the recorded view calls and the runtime sync flags afterwards. An
// action that should take effect runs through expect_one_undoable_step, layer actions mostly by
// way of expect_layer_step, which also checks selection and sync. An action aimed at a missing
// record runs through expect_nothing. Table tests build a fresh rig for each row, so no row sees
// another's edits. Flags and calls pile up on the rig, so settle has to run before the action
// whose requests are being judged.
struct explorer_rig : rig {
    tk::gui_manager manager;

    // The manager is a member of this struct, so it exists only once the base rig is built; the
    // keyframe windows are therefore set up in the body. settle comes last so that whatever the
    // setup recorded is not counted against the first action.
    explicit explorer_rig(const std::string& name, engine::project p = explorer_fixture_project())
        : rig(name, std::move(p)) {
        w->setup_keyframe_editors(manager, nullptr);
        settle();
    }
    // No sync asked for and no calls recorded yet.
    void settle() {
        // The flags are cleared by hand because a request left by an earlier action of the same
        // test would otherwise satisfy the next check, or break expect_nothing.
        app().runtime_sync_pending = false;
        app().full_rebuild_wanted = false;
        w->calls.clear();
    }
    engine::scene_record& scene(std::size_t i) { return project().scenes[i]; }
    // The action changes nothing at all: no step, no call, no sync.
    template <typename Op>
    void expect_nothing(Op&& op) {
        // The text and the step count are taken before settle, which touches neither of them; the
        // calls and the sync flag have no earlier value to compare with, so they must start out
        // empty.
        const std::string before = text_of(project());
        const std::size_t steps = history().undo.size();
        settle();
        op();
        EXPECT_EQ(text_of(project()), before);
        // Checked apart from the text: a step that records no change would leave the project's
        // text equal and still cost the user one undo.
        EXPECT_EQ(history().undo.size(), steps);
        EXPECT_TRUE(w->calls.empty());
        EXPECT_FALSE(app().runtime_sync_pending);
    }
};

bool has_call(const std::vector<std::string>& calls, const std::string& call) {
    // The whole string has to match, indices included, so "property 9 1 1 0" is not found in a
    // call for another clip. Where the call stands in the list does not matter.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Takes a list of any record type with an id member. The ids come in list order, so comparing the
// result checks the order of the records as well as which ones are there.
template <typename List>
std::vector<std::string> ids_of(const List& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.id);
    return out;
}

std::vector<std::int32_t> z_orders(const engine::scene_record& s) {
    // Values are read in list order, not sorted, so a comparison also shows which position holds
    // which z order.
    std::vector<std::int32_t> out;
    for (const auto& l : s.framebuffer_layers) out.push_back(l.z_order);
    return out;
}

std::vector<bool> enabled_flags(const engine::scene_record& s) {
    std::vector<bool> out;
    for (const auto& l : s.framebuffer_layers) out.push_back(l.enabled);
    return out;
}

// ---- Scenes: sky, post-processing keys, the camera orbit ----

TEST(explorer_actions, edit_sky_selects_the_scene_and_opens_the_scene_manager_on_it) {
    explorer_rig r("explorer-sky");
    r.w->edit_scene_sky(1);  // no dialogs yet: the scene is selected all the same
    EXPECT_EQ(r.app().current_scene(), 1u);

    // Back to the first scene, so that the second call has to select scene 1 itself and does not
    // pass on what the first one left.
    r.app().set_current_scene(0);
    r.w->setup_project_dialogs(r.manager, &ui_font());
    r.w->edit_scene_sky(1);
    EXPECT_EQ(r.app().current_scene(), 1u);
    ASSERT_NE(r.w->scene_manager, nullptr);
    EXPECT_TRUE(r.w->scene_manager->visible);
    EXPECT_TRUE(r.w->scene_manager->panel.visible);
    EXPECT_EQ(r.w->scene_manager->selected_scene, 1u);
    EXPECT_TRUE(r.w->scene_manager->front_requested);

    // The project has scenes 0 and 1, so index 2 is the first one past the end.
    r.expect_nothing([&] { r.w->edit_scene_sky(2); });
}

TEST(explorer_actions, postprocess_keyframe_deletion_is_one_command_found_by_effective_ids) {
    explorer_rig r("explorer-pp-key");
    // The key to delete is in scene 0; starting on scene 1 makes the change of selection visible
    // below.
    r.app().set_current_scene(1);
    expect_one_undoable_step(r, [&] { r.w->delete_postprocess_keyframe(0, 0, 1); });
    // The size is asserted before the key is read, since indexing an empty list would be
    // undefined. The key left is the one at 1 s, which shows that index 1 was deleted and not
    // index 0.
    ASSERT_EQ(r.scene(0).postprocess_tracks[0].keyframes.size(), 1u);
    EXPECT_EQ(r.scene(0).postprocess_tracks[0].keyframes[0].time, 1.0);
    EXPECT_EQ(r.history().undo.back().command.kind, engine::timeline_command_kind::delete_keyframe);
    EXPECT_EQ(r.app().current_scene(), 0u);
    EXPECT_TRUE(r.app().runtime_sync_pending);
    EXPECT_FALSE(r.app().full_rebuild_wanted) << "a fast catch-up";

    // Records without ids are found by the ids they are shown with.
    r.scene(1).id.clear();
    r.scene(1).postprocess_tracks[0].id.clear();
    // The ids were cleared directly on the project, not through a command, so the step recorded
    // before no longer matches it. The history is emptied before the next step is counted.
    r.history().clear();
    expect_one_undoable_step(r, [&] { r.w->delete_postprocess_keyframe(1, 0, 0); });
    EXPECT_TRUE(r.scene(1).postprocess_tracks[0].keyframes.empty());

    // The three refusals fail at different levels. Scene 0's track has one key left after the
    // deletion above, so key 1 is gone; then a track index and a scene index past the end.
    r.expect_nothing([&] { r.w->delete_postprocess_keyframe(0, 0, 1); });
    r.expect_nothing([&] { r.w->delete_postprocess_keyframe(0, 1, 0); });
    r.expect_nothing([&] { r.w->delete_postprocess_keyframe(2, 0, 0); });
}

TEST(explorer_actions, orbit_modifier_circles_what_the_camera_first_looks_at) {
    struct row {
        const char* name;
        std::size_t scene;
        std::size_t track;
        std::string camera_id;  // replaces the track's id when set
        double end_time;        // replaces the scene's end when not 0
        int orbits_before;
        float center[3];
        // The expected height is 2 in each row. For the first key that equals the camera's 3 less
        // the target's 1, and it holds as well for a camera without keyframes, whose orbit centres
        // on the origin.
        float height;
        double start;
        // The duration is what remains from the scene's start to its end: 20 - 10 = 10 for the
        // second scene. With the end set to 5, before the start at 10, the expected value is 0 and
        // not -5.
        double duration;
        std::string id;
    };
    const std::vector<row> rows = {
        {"first key from (0, 3, -8) at (0, 1, 0)", 0, 0, "", 0.0, 0, {0, 1, 0}, 2.0f, 0.0, 10.0, "cam_1_modifier_1"},
        {"a second orbit numbers on", 0, 0, "", 0.0, 1, {0, 1, 0}, 2.0f, 0.0, 10.0, "cam_1_modifier_2"},
        {"no keyframes", 1, 0, "", 0.0, 0, {0, 0, 0}, 2.0f, 10.0, 10.0, "cam_2_modifier_1"},
        {"no camera id", 1, 0, "-", 0.0, 0, {0, 0, 0}, 2.0f, 10.0, 10.0, "camera_modifier_1"},
        {"an open scene span", 1, 0, "", 5.0, 0, {0, 0, 0}, 2.0f, 10.0, 0.0, "cam_2_modifier_1"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        explorer_rig r("explorer-orbit");
        engine::camera_track& cam = r.scene(c.scene).camera_tracks[c.track];
        // Without an id the inspector's opening would give the camera one, as a step of its own.
        const bool inspector = c.camera_id != "-";
        // A "-" in the table empties the camera's id, and the modifier's id then starts with
        // "camera" instead, giving "camera_modifier_1". An empty table entry leaves the fixture's
        // id in place.
        if (!inspector) cam.id.clear();
        r.w->property_editor = inspector;
        if (c.end_time != 0.0) r.scene(c.scene).end_time = c.end_time;
        // The earlier orbits are made by the action itself, so the numbering is tried against an
        // id it really gave. Their steps and calls are dropped right after, leaving just the last
        // orbit to be counted.
        for (int i = 0; i < c.orbits_before; ++i) r.w->add_camera_orbit_modifier(c.scene, c.track);
        r.history().clear();
        r.settle();
        const int rebuilds = r.runtime().rebuild_revision;
        int rebuilds_after = 0;
        expect_one_undoable_step(r, [&] {
            r.w->add_camera_orbit_modifier(c.scene, c.track);
            // Read inside the action, because the helper goes on to undo the step, and a rebuild
            // caused by that could hide an action that did not rebuild at once.
            rebuilds_after = r.runtime().rebuild_revision;
        });
        // Looked up after the step and not before it: the undo in between takes the new modifier
        // out of this list, so an element reference from before the step could dangle.
        const auto& mods = r.scene(c.scene).camera_tracks[c.track].modifiers;
        ASSERT_EQ(mods.size(), static_cast<std::size_t>(c.orbits_before + 1));
        const engine::modifier& m = mods.back();
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.name, "Camera Orbit");
        EXPECT_EQ(m.type, engine::modifier_type::orbit);
        EXPECT_EQ(m.loop, engine::modifier_loop::repeat_forever);
        EXPECT_TRUE(m.enabled);
        EXPECT_EQ(m.start_time, c.start);
        EXPECT_EQ(m.duration, c.duration);
        EXPECT_EQ(m.repeat_count, 1);
        EXPECT_EQ(m.radius, 4.0f);
        EXPECT_EQ(m.angular_speed, 0.75f);
        EXPECT_EQ(m.channel, engine::modifier_channel::position_y);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m.center[i], c.center[i]) << i;
            EXPECT_EQ(m.angular_velocity[i], 0.0f) << i;
        }
        EXPECT_EQ(m.height, c.height);
        EXPECT_EQ(m.amplitude, 0.0f);
        EXPECT_EQ(m.distorter, engine::modifier_distorter::none);
        EXPECT_TRUE(m.effects.empty());
        EXPECT_GT(rebuilds_after, rebuilds) << "the runtime is rebuilt at once";
        const std::vector<std::string> calls = r.w->take_calls();
        EXPECT_TRUE(has_call(calls, "rows"));
        EXPECT_TRUE(has_call(calls, "editors"));
        if (inspector) {
            // The new modifier is last in the list, so its zero-based index equals the number of
            // orbits there before: 0 for the first one, 1 for the second.
            EXPECT_TRUE(has_call(calls, fmt::format("property 5 {} {} {}", c.scene, c.track, c.orbits_before)));
        }
    }

    explorer_rig r("explorer-orbit-none");
    // Scene 0 has a single camera, so track 1 is past the end; the next line does the same with
    // the scene index.
    r.expect_nothing([&] { r.w->add_camera_orbit_modifier(0, 1); });
    r.expect_nothing([&] { r.w->add_camera_orbit_modifier(2, 0); });
}

// ---- Placements ----

TEST(explorer_actions, placing_an_asset_names_the_track_after_it_and_opens_its_keyframe) {
    struct row {
        const char* name;
        // Chooses between the two entry points: true calls place_object_in_current_scene, which
        // takes no scene, and false calls place_object with an explicit one.
        bool in_current_scene;
        std::size_t scene;
        std::size_t asset;
        bool without_layers;  // the scene has no 3D layer yet
        std::string track_name;
        std::string track_id;
        std::string shader;
        double key_time;
    };
    // place_object adds a number to the asset's name, one more than the objects already there: two
    // objects give "Crate 3", one gives "Rock 2". An unnamed asset is called "Object" first. The
    // other entry point keeps the name as it is, even when empty. Ids are numbered in both cases.
    const std::vector<row> rows = {
        {"Crate into a scene of two objects", false, 0, 0, false, "Crate 3", "obj_3", "bump", 0.0},
        {"an unnamed asset", false, 1, 2, false, "Object 2", "obj_2", "default", 10.0},
        {"a scene without a 3D layer gets one in the same step", false, 1, 1, true, "Rock 2", "obj_2", "", 10.0},
        {"Add To Active Scene keeps the asset's name", true, 1, 0, false, "Crate", "obj_2", "bump", 10.0},
        {"Add To Active Scene of an unnamed asset", true, 0, 2, true, "", "obj_3", "default", 0.0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        explorer_rig r("explorer-place");
        // Cleared directly and before the step, so that the one step has to hold both the new 3D
        // layer and the new track.
        if (c.without_layers) r.scene(c.scene).framebuffer_layers.clear();
        const std::size_t other = 1 - c.scene;
        // For place_object the other scene is selected first, so the later check proves that the
        // action changed the selection. The other entry point reads the selection, so there the
        // target must already be current.
        r.app().set_current_scene(c.in_current_scene ? c.scene : other);
        const int rebuilds = r.runtime().rebuild_revision;
        int rebuilds_after = 0;
        // The window as the placement left it: the undo in between closes it with its keyframe.
        bool editing = false;
        std::int32_t editor_kind = -1;
        std::string editor_scene;
        std::uint64_t editor_track = 0, editor_key = 0;
        expect_one_undoable_step(r, [&] {
            if (c.in_current_scene) {
                r.w->place_object_in_current_scene(c.asset);
            } else {
                r.w->place_object(c.scene, c.asset);
            }
            rebuilds_after = r.runtime().rebuild_revision;
            editing = r.w->keyframe_editing;
            editor_kind = r.w->keyframe_editor_kind;
            editor_scene = r.w->keyframe_scene_id;
            // Slot 2 belongs to the object window, the same number that editor_kind is expected to
            // have; the track index is kept for each window kind separately.
            editor_track = r.w->keyframe_track_index[2];
            editor_key = r.w->keyframe_index;
        });
        const engine::scene_record& s = r.scene(c.scene);
        const engine::object_track& t = s.object_tracks.back();
        EXPECT_EQ(t.name, c.track_name);
        EXPECT_EQ(t.id, c.track_id);
        EXPECT_EQ(t.mesh_asset_id, r.project().resources.object_assets[c.asset].id);
        EXPECT_EQ(t.shader_id, c.shader);
        // Asserted first because the checks below index the key. Its time is the scene's start on
        // the timeline, 0 for the first scene and 10 for the second, not a time relative to the
        // scene.
        ASSERT_EQ(t.keyframes.size(), 1u);
        EXPECT_EQ(t.keyframes[0].time, c.key_time);
        EXPECT_TRUE(t.keyframes[0].active);
        EXPECT_EQ(t.keyframes[0].scale[0], 1.0f);
        EXPECT_EQ(t.keyframes[0].position[1], 0.0f);
        if (c.without_layers) {
            ASSERT_EQ(s.framebuffer_layers.size(), 1u);
            EXPECT_EQ(s.framebuffer_layers[0].source_type, engine::framebuffer_layer_source_type::scene_3d);
        } else {
            // These are the counts the fixture starts with, three layers in the first scene and
            // one in the second, so a needless extra 3D layer would show here.
            EXPECT_EQ(s.framebuffer_layers.size(), c.scene == 0 ? 3u : 1u) << "the 3D layer there is kept";
        }
        EXPECT_GT(rebuilds_after, rebuilds) << "the runtime is rebuilt at once";
        // "Add To Active Scene" leaves the selection and opens no keyframe window.
        EXPECT_EQ(r.app().current_scene(), c.scene);
        EXPECT_EQ(editing, !c.in_current_scene);
        if (!c.in_current_scene) {
            EXPECT_EQ(editor_kind, 2);
            EXPECT_EQ(editor_scene, s.id);
            EXPECT_EQ(editor_track, s.object_tracks.size() - 1);
            EXPECT_EQ(editor_key, 0u);
        }
    }

    explorer_rig r("explorer-place-none");
    r.expect_nothing([&] { r.w->place_object(0, 3); });
    r.expect_nothing([&] { r.w->place_object(2, 0); });
    r.expect_nothing([&] { r.w->place_object_in_current_scene(3); });
    // With no scene left there is none to fall back on, so a valid asset index must still do
    // nothing.
    r.project().scenes.clear();
    r.expect_nothing([&] { r.w->place_object_in_current_scene(0); });
}

TEST(explorer_actions, audio_goes_to_the_playback_time_or_the_scene_start) {
    explorer_rig r("explorer-audio");
    // The current scene index past the last scene places it in the last; the time is the playback's.
    r.app().set_current_scene(7);
    // Index 7 falls back to the last scene, which starts at 10 s, so a playhead at 13 s gives a
    // clip start of 13 - 10 = 3 s within the scene.
    r.runtime().position = 13.0f;
    expect_one_undoable_step(r, [&] { r.w->add_audio_at_playback_time(2); });
    ASSERT_EQ(r.scene(1).audio_clips.size(), 2u);
    EXPECT_EQ(r.scene(1).audio_clips[1].source_audio_id, "audio_3");
    EXPECT_EQ(r.scene(1).audio_clips[1].clip_start_time, 3.0);
    EXPECT_FALSE(has_call(r.w->take_calls(), "property 9 1 1 0")) << "no properties";

    // At the scene's start, with the clip's properties opened.
    expect_one_undoable_step(r, [&] { r.w->add_audio_at_scene_start(0, 0); });
    ASSERT_EQ(r.scene(0).audio_clips.size(), 2u);
    EXPECT_EQ(r.scene(0).audio_clips[1].source_audio_id, "audio_1");
    EXPECT_EQ(r.scene(0).audio_clips[1].clip_start_time, 0.0);
    EXPECT_TRUE(has_call(r.w->take_calls(), "property 9 0 1 0"));

    r.expect_nothing([&] { r.w->add_audio_at_scene_start(2, 0); });
    // The project has three audio assets, so index 3 is one past the last.
    r.expect_nothing([&] { r.w->add_audio_at_scene_start(0, 3); });
    r.project().scenes.clear();
    r.expect_nothing([&] { r.w->add_audio_at_playback_time(0); });
}

// A clip added to a scene starts inside it: at the playhead when the playhead is in that scene, else at the
// scene's start; it plays there through the evaluation the preview and the exports use, and the status line
// says where it went in the scene's own times (as the explorer's row reads), with the timeline's where they differ.
TEST(explorer_actions, audio_added_to_a_scene_starts_inside_it_and_plays_there) {
    struct placement {
        const char* what;
        std::uint64_t scene;
        // In timeline seconds. The scene's end counts as outside: at 10.0 the first scene, 0 to 10
        // s, is already over and the clip goes to its start. At 13.0 the second scene, 10 to 20 s,
        // contains the playhead and the clip starts at 3.0.
        float playhead;
        double start;        // scene-relative
        // The range runs from the clip's start to the scene's end in scene times, 3.00-10.00 for a
        // clip starting at 3 s. The part in parentheses adds the scene's start, 13.00-20.00, and
        // is left out for the first scene, where the start is 0 and both ranges agree.
        std::string status;  // the status line
    } cases[] = {
        {"playhead in a later scene", 0, 15.04f, 0.0, "Placed 'Outro Clip' at 0.00-10.00s of One"},
        {"playhead at the scene's end", 0, 10.0f, 0.0, "Placed 'Outro Clip' at 0.00-10.00s of One"},
        {"playhead in an earlier scene", 1, 4.0f, 0.0,
         "Placed 'Outro Clip' at 0.00-10.00s of Two (10.00-20.00s on the timeline)"},
        {"playhead in the scene", 1, 13.0f, 3.0, "Placed 'Outro Clip' at 3.00-10.00s of Two (13.00-20.00s on the timeline)"},
    };
    for (const placement& c : cases) {
        SCOPED_TRACE(c.what);
        explorer_rig r("explorer-audio-inside");
        r.app().set_current_scene(c.scene);
        r.runtime().position = c.playhead;
        expect_one_undoable_step(r, [&] { r.w->add_audio_at_playback_time(2); });
        const engine::audio_track& clip = r.scene(c.scene).audio_clips.back();
        EXPECT_EQ(clip.source_audio_id, "audio_3");
        EXPECT_EQ(clip.clip_start_time, c.start);
        EXPECT_EQ(r.w->status_line, c.status);

        // Half a second after its start the clip is among those that sound, half a second into its source.
        const double at = r.scene(c.scene).start_time + c.start + 0.5;
        const engine::playback::evaluated_scene_state state =
            engine::playback::evaluate_timeline(r.project(), at, engine::playback::scene_evaluation_defaults{});
        const auto sounding = std::find_if(state.audio_clips.begin(), state.audio_clips.end(),
                                           [&](const engine::playback::evaluated_audio_clip& a) { return a.id == clip.id; });
        // Has to stop the test on failure, as the iterator is dereferenced on the next line.
        ASSERT_NE(sounding, state.audio_clips.end()) << "silent at " << at << " s";
        EXPECT_NEAR(sounding->position, 0.5, 1e-9);
    }
}

// ---- Track removal ----

TEST(explorer_actions, track_removal_is_one_step_and_asks_for_a_rebuild) {
    struct row {
        // 0 removes a camera, 1 a light and 2 an object track; 3 stands for no track list and is
        // refused at the end of the test.
        std::int32_t kind;
        std::size_t scene;
        std::size_t track;
        std::vector<std::string> cameras, lights, objects;  // of the scene after it
        std::vector<std::string> animation_clips, material_clips;
    };
    // Scene one's animation clip runs from obj_1 to obj_2, its material clip from obj_2 to obj_1: an
    // object's removal takes the clips that name it along.
    const std::vector<row> rows = {
        {0, 0, 0, {}, {"lamp_1"}, {"obj_1", "obj_2"}, {"anim_1"}, {"mat_1"}},
        {0, 1, 0, {}, {"lamp_2"}, {"obj_1"}, {}, {}},  // the last camera of the scene
        {1, 0, 0, {"cam_1"}, {}, {"obj_1", "obj_2"}, {"anim_1"}, {"mat_1"}},
        {2, 0, 0, {"cam_1"}, {"lamp_1"}, {"obj_2"}, {}, {}},
        {2, 0, 1, {"cam_1"}, {"lamp_1"}, {"obj_1"}, {}, {}},
        {2, 1, 0, {"cam_2"}, {"lamp_2"}, {}, {}, {}},
    };
    // The material clip is added to the fixture so that the two clips point in opposite
    // directions. Whichever object is removed is then the source of one clip and the target of the
    // other, so both clips must go, while removing a camera or a light keeps both.
    engine::project start = explorer_fixture_project();
    engine::timeline_clip tint;
    tint.id = "mat_1";
    tint.source_id = "obj_2";
    tint.target_id = "obj_1";
    tint.clip_end_time = 3.0;
    start.scenes[0].material_clips = {tint};
    for (const row& c : rows) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.scene << " " << c.track);
        explorer_rig r("explorer-remove", start);
        r.app().set_current_scene(1 - c.scene);
        // Only issues that appear through the removal count, so whatever the validation already
        // says about the starting project does not fail the row.
        const std::set<std::string> issues_before = issue_texts(r.project());
        expect_one_undoable_step(r, [&] { r.w->remove_scene_track(c.kind, c.scene, c.track); });
        const engine::scene_record& s = r.scene(c.scene);
        EXPECT_EQ(ids_of(s.camera_tracks), c.cameras);
        EXPECT_EQ(ids_of(s.light_tracks), c.lights);
        EXPECT_EQ(ids_of(s.object_tracks), c.objects);
        EXPECT_EQ(ids_of(s.animation_clips), c.animation_clips);
        EXPECT_EQ(ids_of(s.material_clips), c.material_clips);
        EXPECT_EQ(ids_of(r.scene(1 - c.scene).animation_clips), ids_of(start.scenes[1 - c.scene].animation_clips))
            << "the other scene keeps its clips";
        const std::vector<std::string> new_issues = issues_added(issues_before, r.project());
        EXPECT_TRUE(new_issues.empty()) << ::testing::PrintToString(new_issues);
        EXPECT_EQ(r.app().current_scene(), 1 - c.scene) << "the selection stays";
        EXPECT_TRUE(r.app().runtime_sync_pending) << "the runtime stops drawing the track";
        // Unlike the layer actions and the deletion of a post-processing key, which ask for a fast
        // catch-up, removing a track asks for the full rebuild.
        EXPECT_TRUE(r.app().full_rebuild_wanted);
    }

    explorer_rig r("explorer-remove-none");
    r.expect_nothing([&] { r.w->remove_scene_track(0, 0, 1); });
    r.expect_nothing([&] { r.w->remove_scene_track(2, 1, 1); });
    r.expect_nothing([&] { r.w->remove_scene_track(1, 2, 0); });
    // The scene and track indices are valid here; it is the kind that matches no track list.
    r.expect_nothing([&] { r.w->remove_scene_track(3, 0, 0); });
}

// ---- Layers ----

// Every layer action selects its scene and asks for a fast catch-up.
template <typename Op>
void expect_layer_step(explorer_rig& r, std::size_t scene, Op&& op) {
    // The other scene is selected first so that the action has to change the selection; 1 - scene
    // works because the project has two scenes. settle follows the selection so that anything it
    // recorded is dropped too.
    r.app().set_current_scene(1 - scene);
    r.settle();
    expect_one_undoable_step(r, std::forward<Op>(op));
    EXPECT_EQ(r.app().current_scene(), scene);
    EXPECT_TRUE(r.app().runtime_sync_pending);
    EXPECT_FALSE(r.app().full_rebuild_wanted);
}

TEST(explorer_actions, new_layers_fill_the_frame_and_start_with_their_own_state) {
    struct row {
        const char* name;
        bool procedural;
        std::size_t scene;
        // For a procedural layer the sign also picks the name: below 0 it is "Background Tunnel",
        // and from 0 upwards "Foreground Tunnel", with 0 itself on the foreground side. Texture
        // layers keep one name.
        std::int32_t z;
        std::string layer_name;
        std::string id;
    };
    const std::vector<row> rows = {
        {"texture layer", false, 0, 10, "Image Layer", "fb_layer_4"},
        {"texture layer in the second scene", false, 1, 10, "Image Layer", "fb_layer_2"},
        {"procedural layer behind", true, 0, -20, "Background Tunnel", "fb_layer_4"},
        {"procedural layer in front", true, 1, 5, "Foreground Tunnel", "fb_layer_2"},
        {"procedural layer at 0", true, 1, 0, "Foreground Tunnel", "fb_layer_2"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        explorer_rig r("explorer-new-layer");
        expect_layer_step(r, c.scene, [&] {
            if (c.procedural) {
                r.w->add_procedural_layer(c.scene, c.z);
            } else {
                r.w->add_texture_layer(c.scene, c.z);
            }
        });
        const engine::scene_record& s = r.scene(c.scene);
        const engine::framebuffer_layer& l = s.framebuffer_layers.back();
        EXPECT_EQ(l.id, c.id);
        EXPECT_EQ(l.name, c.layer_name);
        EXPECT_TRUE(l.enabled);
        EXPECT_EQ(l.z_order, c.z);
        EXPECT_EQ(l.source_type, c.procedural ? engine::framebuffer_layer_source_type::procedural_effect
                                              : engine::framebuffer_layer_source_type::image);
        EXPECT_EQ(l.effect_id, c.procedural ? "effect.tunnel" : "");
        EXPECT_TRUE(l.source_asset_id.empty());
        EXPECT_EQ(l.blend_mode, c.procedural ? 9 : 0);
        EXPECT_EQ(l.filter_mode, 1);
        EXPECT_EQ(l.opacity, c.procedural ? 0.35f : 1.0f);
        EXPECT_EQ(l.anchor[0], 0.5f);
        EXPECT_EQ(l.anchor[1], 0.5f);
        // The frame size comes from the project's default render size, as the unsized project
        // further down shows. The parameters are compared as a whole list, so an extra or missing
        // one fails too.
        const engine::parameter_list params = {{"fit", std::string("original")},
                                               {"framebuffer_width", 640},
                                               {"framebuffer_height", 360},
                                               {"layout_base_width_ratio", 1.0f},
                                               {"layout_base_height_ratio", 1.0f}};
        EXPECT_EQ(l.params, params);
        ASSERT_EQ(l.keyframes.size(), 1u);
        // The first key must carry the layer's own state at the scene's start. A keyed layer is
        // drawn from its key, so a differing state there would make the new layer look unlike its
        // settings.
        EXPECT_EQ(l.keyframes[0], engine::make_layer_keyframe(l, s.start_time));
        EXPECT_EQ(l.keyframes[0].state.z_order, c.z);
        EXPECT_EQ(l.keyframes[0].time, s.start_time);
    }

    // A project without a render size still gives the layer a frame of at least one pixel.
    engine::project unsized = explorer_fixture_project();
    // Zero and a negative size are tried together, one for each dimension, and both must be raised
    // to 1.
    unsized.settings.default_render_width = 0;
    unsized.settings.default_render_height = -5;
    explorer_rig r("explorer-new-layer-unsized", unsized);
    r.w->add_texture_layer(0, 10);
    const auto& params = r.scene(0).framebuffer_layers.back().params;
    // The fallback passed here is 0, so a parameter that was never written fails the check instead
    // of passing as 1.
    EXPECT_EQ(engine::parameter_int(params, "framebuffer_width", 0), 1);
    EXPECT_EQ(engine::parameter_int(params, "framebuffer_height", 0), 1);
    r.expect_nothing([&] { r.w->add_texture_layer(2, 10); });
    r.expect_nothing([&] { r.w->add_procedural_layer(2, -20); });
}

TEST(explorer_actions, layer_moves_swap_and_renumber_the_whole_scene) {
    struct row {
        std::size_t layer;
        std::int32_t direction;
        std::vector<std::string> order;  // empty: nothing moves
        std::vector<std::int32_t> z;
    };
    // A move swaps the layer with its list neighbour, -1 towards the front and +1 towards the end,
    // then numbers the scene's layers in tens from minus ten times half their count, rounded down.
    // Three layers start at -10, four at -20. A move that has no neighbour to swap with must not
    // renumber either.
    const std::vector<row> rows = {
        {1, -1, {"fb_layer_2", "fb_layer_1", "fb_layer_3"}, {-10, 0, 10}},
        {0, +1, {"fb_layer_2", "fb_layer_1", "fb_layer_3"}, {-10, 0, 10}},
        {1, +1, {"fb_layer_1", "fb_layer_3", "fb_layer_2"}, {-10, 0, 10}},
        {0, -1, {}, {0, 10, 20}},  // the first layer up: the old z orders stay
        {2, +1, {}, {0, 10, 20}},
        {3, -1, {}, {0, 10, 20}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(testing::Message() << c.layer << " " << c.direction);
        explorer_rig r("explorer-move-layer");
        if (c.order.empty()) {
            r.expect_nothing([&] { r.w->move_layer(0, c.layer, c.direction); });
        } else {
            expect_layer_step(r, 0, [&] { r.w->move_layer(0, c.layer, c.direction); });
            EXPECT_EQ(ids_of(r.scene(0).framebuffer_layers), c.order);
        }
        EXPECT_EQ(z_orders(r.scene(0)), c.z);
    }

    // Four layers renumber from -20.
    explorer_rig r("explorer-move-four");
    // The new layer goes to the end of the list as "fb_layer_4" with z order 50. Moving it up one
    // place puts it before "fb_layer_3", and the 50 is replaced by the numbering.
    r.w->add_texture_layer(0, 50);
    expect_layer_step(r, 0, [&] { r.w->move_layer(0, 3, -1); });
    EXPECT_EQ(ids_of(r.scene(0).framebuffer_layers),
              (std::vector<std::string>{"fb_layer_1", "fb_layer_2", "fb_layer_4", "fb_layer_3"}));
    EXPECT_EQ(z_orders(r.scene(0)), (std::vector<std::int32_t>{-20, -10, 0, 10}));
    r.expect_nothing([&] { r.w->move_layer(2, 0, 1); });
}

TEST(explorer_actions, layer_duplicate_follows_its_source_and_delete_removes_one) {
    struct row {
        std::size_t layer;
        std::string name;
        std::int32_t z;
    };
    // The copy's z order is one above its source's, 10 + 1 = 11 and 20 + 1 = 21, which keeps it
    // just in front of the source and below a next layer ten higher.
    const std::vector<row> rows = {
        {1, "Stars Copy", 11},
        {2, "fb_layer_4", 21},  // unnamed: named after its new id
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        explorer_rig r("explorer-duplicate-layer");
        // Copied by value, since inserting the duplicate may move the list's elements and a
        // reference would no longer be valid.
        const engine::framebuffer_layer source = r.scene(0).framebuffer_layers[c.layer];
        expect_layer_step(r, 0, [&] { r.w->duplicate_layer(0, c.layer); });
        const auto& layers = r.scene(0).framebuffer_layers;
        ASSERT_EQ(layers.size(), 4u);
        EXPECT_EQ(layers[c.layer], source);
        const engine::framebuffer_layer& copy = layers[c.layer + 1];
        EXPECT_EQ(copy.id, "fb_layer_4");
        EXPECT_EQ(copy.name, c.name);
        EXPECT_EQ(copy.z_order, c.z);
        // The rest comes along unchanged, ids of keyframes and modifiers included.
        engine::framebuffer_layer same = copy;
        same.id = source.id;
        same.name = source.name;
        same.z_order = source.z_order;
        EXPECT_EQ(same, source);
    }

    explorer_rig r("explorer-delete-layer");
    expect_layer_step(r, 0, [&] { r.w->delete_layer(0, 1); });
    EXPECT_EQ(ids_of(r.scene(0).framebuffer_layers), (std::vector<std::string>{"fb_layer_1", "fb_layer_3"}));
    // Two layers remain after the deletion, so index 2, valid a moment ago, is now past the end.
    r.expect_nothing([&] { r.w->delete_layer(0, 2); });
    r.expect_nothing([&] { r.w->duplicate_layer(0, 2); });
    r.expect_nothing([&] { r.w->delete_layer(2, 0); });
}

TEST(explorer_actions, layer_visibility_toggle_isolate_and_show_all) {
    explorer_rig r("explorer-layer-visibility");
    expect_layer_step(r, 0, [&] { r.w->toggle_layer(0, 1); });
    EXPECT_EQ(enabled_flags(r.scene(0)), (std::vector<bool>{true, false, true}));
    expect_layer_step(r, 0, [&] { r.w->toggle_layer(0, 1); });
    EXPECT_EQ(enabled_flags(r.scene(0)), (std::vector<bool>{true, true, true}));
    // Isolating starts from three visible layers, so it has to switch the other two off and leave
    // its own on.
    expect_layer_step(r, 0, [&] { r.w->isolate_layer(0, 2); });
    EXPECT_EQ(enabled_flags(r.scene(0)), (std::vector<bool>{false, false, true}));
    expect_layer_step(r, 0, [&] { r.w->show_all_layers(0); });
    EXPECT_EQ(enabled_flags(r.scene(0)), (std::vector<bool>{true, true, true}));
    // The second scene's layer must have stayed visible through the four actions on the first
    // scene.
    EXPECT_EQ(enabled_flags(r.scene(1)), (std::vector<bool>{true}));

    // Nothing to change, or nothing addressed: no step.
    r.expect_nothing([&] { r.w->show_all_layers(0); });
    r.expect_nothing([&] { r.w->toggle_layer(0, 3); });
    r.expect_nothing([&] { r.w->isolate_layer(1, 1); });
    r.expect_nothing([&] { r.w->show_all_layers(2); });
}

// A keyed layer is drawn from its keyframe state: the menus write their change there too, so what the
// evaluation gives (the picture) follows the menu. "Stars" has a keyframe at 2 s.
TEST(explorer_actions, layer_menus_reach_the_keyframe_state_the_picture_is_drawn_from) {
    // Gives "id@z" for each layer the evaluation leaves enabled at 3 s. That is after the key of
    // "Stars" at 2 s, so a change written to the layer alone and not to its key would not show up
    // here.
    const auto drawn = [](const engine::scene_record& s) {
        std::vector<std::string> out;
        for (const engine::framebuffer_layer& l : engine::playback::evaluate_framebuffer_layers(s, 3.0, false))
            if (l.enabled) out.push_back(fmt::format("{}@{}", l.id, l.z_order));
        return out;
    };
    explorer_rig r("explorer-layer-keyed");
    ASSERT_EQ(drawn(r.scene(0)), (std::vector<std::string>{"fb_layer_1@0", "fb_layer_2@10", "fb_layer_3@20"}));
    expect_layer_step(r, 0, [&] { r.w->toggle_layer(0, 1); });
    EXPECT_EQ(drawn(r.scene(0)), (std::vector<std::string>{"fb_layer_1@0", "fb_layer_3@20"}));
    expect_layer_step(r, 0, [&] { r.w->show_all_layers(0); });
    EXPECT_EQ(drawn(r.scene(0)), (std::vector<std::string>{"fb_layer_1@0", "fb_layer_2@10", "fb_layer_3@20"}));
    expect_layer_step(r, 0, [&] { r.w->isolate_layer(0, 2); });
    EXPECT_EQ(drawn(r.scene(0)), (std::vector<std::string>{"fb_layer_3@20"}));
    // Isolates the keyed layer while it is hidden by the isolation before, so its key has to be
    // switched on again as the third layer goes off.
    expect_layer_step(r, 0, [&] { r.w->isolate_layer(0, 1); });
    EXPECT_EQ(drawn(r.scene(0)), (std::vector<std::string>{"fb_layer_2@10"}));
    // Only brings the three layers back for the moves below; the action itself is checked above.
    r.w->show_all_layers(0);
    expect_layer_step(r, 0, [&] { r.w->move_layer(0, 1, 1); });
    EXPECT_EQ(drawn(r.scene(0)), (std::vector<std::string>{"fb_layer_1@-10", "fb_layer_3@0", "fb_layer_2@10"}));
    // "Stars" is at index 2 after the move before, so this moves it back by one. Its z order goes
    // from 10 to 0, which shows that the renumbering reaches the key as well.
    expect_layer_step(r, 0, [&] { r.w->move_layer(0, 2, -1); });
    EXPECT_EQ(drawn(r.scene(0)), (std::vector<std::string>{"fb_layer_1@-10", "fb_layer_2@0", "fb_layer_3@10"}));
}

}  // namespace
}  // namespace workspace_test
