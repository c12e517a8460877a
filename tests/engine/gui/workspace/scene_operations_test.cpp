/*
 * Drives the workspace's scene operations on small projects and checks the scene list, the current
 * scene and the undo history that result. Most tests build a rig around a copy of a hand-made
 * project, call one operation on the workspace and then read the project back through the rig. The
 * current scene is shared state that adding, deleting, moving and undoing all affect, so it is
 * checked along with the list. Requests that cannot be met, such as an index outside the list or a
 * move past its ends, must leave the history as it was.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "workspace_rig.h"

namespace workspace_test {
namespace {

// The id doubles as the name, so an expected name such as "x Copy" can be read straight from the
// id. Fields not set here keep their defaults.
engine::scene_record scene(const std::string& id, double start, double end) {
    engine::scene_record s;
    s.id = id;
    s.name = id;
    s.start_time = start;
    s.end_time = end;
    return s;
}

// The scenes touch without gaps, 0 to 5, 5 to 12 and 12 to 20, and are listed in order of start
// time.
engine::project three_scenes() {
    engine::project p;
    p.scenes = {scene("a", 0, 5), scene("b", 5, 12), scene("c", 12, 20)};
    return p;
}

// Keeps the list order, so comparing the result checks sorting as well as which scenes are left.
std::vector<std::string> ids(const engine::project& p) {
    std::vector<std::string> out;
    for (const engine::scene_record& s : p.scenes) out.push_back(s.id);
    return out;
}

// The new scene starts where the current one ends and lasts 10 s: b ends at 12, giving 12 to 22.
// Its name counts the scenes, so a fourth one is "Scene 4". Settings, texture references and audio
// clips carry over from b, but camera tracks do not.
TEST(editor_scenes, add_scene_continues_the_current_scene) {
    rig r("ws-add-scene", three_scenes());
    // These changes are made directly on the project and not through the history, so they add no
    // undo step. The reference must not be used once add_scene has run, because growing the list
    // can move its elements.
    engine::scene_record& b = r.project().scenes[1];
    b.settings.fog_enabled = true;
    b.texture_refs = {"tex"};
    b.audio_clips.resize(1);
    b.audio_clips[0].id = "clip";
    b.camera_tracks.resize(1);
    r.w->select_scene(1);
    expect_one_undoable_step(r, [&] {
        r.w->add_scene();
        EXPECT_EQ(r.w->current_scene()->id, "scene_1");
    });
    ASSERT_EQ(r.project().scenes.size(), 4u);
    const engine::scene_record& added = r.project().scenes[3];  // after c, which starts at 12 too
    EXPECT_EQ(added.id, "scene_1");
    EXPECT_EQ(added.name, "Scene 4");
    EXPECT_EQ(added.start_time, 12.0);
    EXPECT_EQ(added.end_time, 22.0);
    EXPECT_TRUE(added.settings.fog_enabled);
    EXPECT_EQ(added.texture_refs, std::vector<std::string>{"tex"});
    ASSERT_EQ(added.audio_clips.size(), 1u);
    EXPECT_EQ(added.audio_clips[0].id, "clip");
    EXPECT_TRUE(added.camera_tracks.empty());
}

// With no scene to continue, the first one starts at 0 and gets the same 10 s length.
TEST(editor_scenes, add_scene_to_an_empty_project) {
    rig r("ws-add-first", engine::project{});
    r.w->add_scene();
    ASSERT_EQ(r.project().scenes.size(), 1u);
    EXPECT_EQ(r.project().scenes[0].id, "scene_1");
    EXPECT_EQ(r.project().scenes[0].name, "Scene 1");
    EXPECT_EQ(r.project().scenes[0].start_time, 0.0);
    EXPECT_EQ(r.project().scenes[0].end_time, 10.0);
}

TEST(editor_scenes, duplicate_lasts_at_least_a_second) {
    struct dup_case {
        double start, end, copy_start, copy_end;
    } cases[] = {{3.0, 3.5, 3.5, 4.5}, {0.0, 20.0, 20.0, 40.0}};
    for (const dup_case& c : cases) {
        engine::project p;
        p.scenes = {scene("x", c.start, c.end)};
        rig r("ws-duplicate", p);
        expect_one_undoable_step(r, [&] { r.w->duplicate_scene(0); });
        ASSERT_EQ(r.project().scenes.size(), 2u);
        const engine::scene_record& copy = r.project().scenes[1];
        EXPECT_EQ(copy.name, "x Copy");
        EXPECT_EQ(copy.id, "scene_1");
        EXPECT_EQ(copy.start_time, c.copy_start);
        EXPECT_EQ(copy.end_time, c.copy_end);
    }
}

// Deleting the first scene makes the one that takes its place current, while deleting c or b makes
// the scene before it current. Index 7 lies outside the list and deletes nothing; its empty
// current name skips the check below. A project's only scene cannot be deleted, and the attempt
// records no step.
TEST(editor_scenes, delete_leaves_a_neighbour_current_and_never_the_last_scene) {
    struct delete_case {
        std::uint64_t index;
        std::vector<std::string> left;
        std::string current;
    } cases[] = {{0, {"b", "c"}, "b"}, {2, {"a", "b"}, "b"}, {1, {"a", "c"}, "a"}, {7, {"a", "b", "c"}, ""}};
    for (const delete_case& c : cases) {
        rig r("ws-delete", three_scenes());
        r.w->delete_scene(c.index);
        EXPECT_EQ(ids(r.project()), c.left);
        if (!c.current.empty()) {
            EXPECT_EQ(r.project().scenes[r.app().current_scene()].id, c.current);
        }
    }
    engine::project one;
    one.scenes = {scene("only", 0, 1)};
    rig r("ws-delete-only", one);
    r.w->delete_scene(0);
    EXPECT_EQ(r.project().scenes.size(), 1u);
    EXPECT_TRUE(r.history().undo.empty());
}

TEST(editor_scenes, move_within_the_list_keeps_the_scene_current) {
    rig r("ws-move-scene", three_scenes());
    // Three moves that lead nowhere: up from the top, down from the bottom and by zero. None may
    // leave an undo step.
    r.w->move_scene(0, -1, true);
    r.w->move_scene(2, 1, true);
    r.w->move_scene(1, 0, true);
    EXPECT_TRUE(r.history().undo.empty());
    r.w->move_scene(2, -1, true);
    EXPECT_EQ(ids(r.project()), (std::vector<std::string>{"a", "c", "b"}));
    // Index 1 now holds c, the scene that was moved.
    EXPECT_EQ(r.app().current_scene(), 1u);
}

// A scene move that would put the sample's Tunnel keys before 0 s (Garden moved down by the scene header's
// menu or the Scene Manager, Tunnel's range dragged to the start) changes nothing and says why on screen.
TEST(editor_scenes, a_refused_scene_move_shows_its_reason) {
    // A plain function pointer is enough because the lambdas below capture nothing.
    struct refused_move {
        const char* name;
        void (*move)(rig&);
    };
    const std::vector<refused_move> moves = {
        {"Move Scene Down", [](rig& r) { r.w->move_scene(0, 1, false); }},
        {"range drag", [](rig& r) { r.widget.on_scene_range_change(r.row("scene_2/scene_range"), 0.0f, 12.0f); }},
    };
    for (const refused_move& m : moves) {
        SCOPED_TRACE(m.name);
        rig r("ws-move-scene-refused", shipped_sample_project());
        // Makes the workspace keep its dialogs in a list that the test can read.
        r.w->record_dialogs = true;
        const std::string before = text_of(r.project());
        m.move(r);
        EXPECT_EQ(text_of(r.project()), before);
        EXPECT_TRUE(r.history().undo.empty());
        EXPECT_EQ(r.w->dialogs.size(), 1u);
        const std::string shown = r.w->dialogs.empty() ? std::string() : r.w->dialogs.front();
        // rfind with position 0 matches only at the start of the text. The prefix stops at the
        // minus sign, so the test requires a negative key time without fixing its value.
        EXPECT_EQ(shown.rfind("message SCENE NOT CHANGED: Moving scene 'Tunnel' would place a key at -", 0), 0u) << shown;
        EXPECT_NE(shown.find("before the timeline starts"), std::string::npos);
    }
}

// An index past the end is clamped to the last scene, so 99 becomes 2, and the recorded manager
// call carries the clamped value. An unknown id falls back to the first scene. Without scenes the
// index goes to 0 and current_scene gives null, which callers have to expect.
TEST(editor_scenes, selection_by_index_and_id) {
    rig r("ws-select", three_scenes());
    r.w->manager_visible = true;
    r.w->select_scene(99);
    EXPECT_EQ(r.app().current_scene(), 2u);
    EXPECT_EQ(r.w->take_calls(), (std::vector<std::string>{"manager 2", "editors", "stats"}));
    r.w->select_scene_by_id("nothing");
    EXPECT_EQ(r.app().current_scene(), 0u);
    EXPECT_EQ(r.w->current_scene()->id, "a");

    rig empty("ws-select-empty", engine::project{});
    empty.app().set_current_scene(4);
    empty.w->select_scene(3);
    EXPECT_EQ(empty.app().current_scene(), 0u);
    EXPECT_EQ(empty.w->current_scene(), nullptr);
}

TEST(editor_scenes, update_hands_the_values_over_unchecked) {
    rig r("ws-update", three_scenes());
    engine::scene_settings settings;
    settings.fog_enabled = true;
    // A cut in of 0.5 s: a crossfade at 9 s would have no scene to blend with and is refused.
    expect_one_undoable_step(r, [&] { r.w->update_scene(1, "Renamed", 9.0, 7.0, 0, 0.5, 0, 0.0, settings); });
    const auto& scenes = r.project().scenes;
    // Looks the scene up by id, since a new start time may change its place in the list.
    bool found = false;
    for (const engine::scene_record& s : scenes) {
        if (s.id != "b") continue;
        found = true;
        EXPECT_EQ(s.name, "Renamed");
        EXPECT_EQ(s.start_time, 9.0);
        EXPECT_TRUE(s.settings.fog_enabled);
    }
    EXPECT_TRUE(found);
    // There is no scene 9, so the call must add nothing to the single step recorded above.
    r.w->update_scene(9, "x", 0, 1, 0, 0, 0, 0, settings);
    EXPECT_EQ(r.history().undo.size(), 1u);
}

// The current scene is held by id: a command or an undo that re-sorts the scenes leaves it on the same scene,
// and the next addition continues that scene.
TEST(editor_scenes, the_current_scene_follows_its_id_through_edits_and_undo) {
    rig r("ws-current-id", three_scenes());
    r.w->select_scene(2);  // c, 12 to 20
    const eg::timeline_entry range("a", "a", "scene_range", "Scene Range", 4, "Scenes");
    // Moving a from 0 to 30 s shifts c from index 2 to 1. A current scene held by index would now
    // be a.
    r.widget.on_scene_range_change(range, 30.0f, 31.0f);  // a sorts last
    ASSERT_EQ(ids(r.project()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(r.w->current_scene()->id, "c");
    ASSERT_TRUE(r.w->undo());
    EXPECT_EQ(r.w->current_scene()->id, "c");
    ASSERT_TRUE(r.w->redo());
    EXPECT_EQ(r.w->current_scene()->id, "c");
    r.w->add_scene();
    bool found = false;
    for (const engine::scene_record& s : r.project().scenes) {
        if (s.name == "Scene 4") {
            found = true;
            EXPECT_EQ(s.start_time, 20.0);  // after c
        }
    }
    EXPECT_TRUE(found);

    // A deleted current scene: the index is kept within the list.
    rig d("ws-current-gone", three_scenes());
    d.w->select_scene(2);
    // Deletes through the history directly, bypassing the workspace's own delete_scene, so
    // refresh_after_edit has to bring the current scene up to date. Index 2 no longer exists in a
    // list of two and becomes 1.
    d.history().execute(d.project(), engine::make_delete_scene_command("c"));
    d.w->refresh_after_edit();
    EXPECT_EQ(d.app().current_scene(), 1u);
}

}  // namespace
}  // namespace workspace_test
