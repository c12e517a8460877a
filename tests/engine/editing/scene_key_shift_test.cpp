#include "editing_fixture.h"

#include "engine/editing/scene_key_shift.h"

#include <vector>

namespace velmar::gamedev::engine {
namespace {

using editing_test::run;

// A scene with one key of every kind that counts in project seconds at start + offset, offset 0, 2 and 5
// (modifiers at 2), and an audio clip whose automation key counts from the scene's start (at 1).
scene_record keyed_scene(std::string id, double start, double end) {
    scene_record s = editing_test::scene(std::move(id), start, end, "Keyed");
    for (const double o : {0.0, 2.0, 5.0}) {
        scene_settings_keyframe settings;
        settings.time = start + o;
        s.settings_keyframes.write().push_back(settings);
    }
    camera_track cam;
    cam.id = "cam";
    light_track lamp;
    lamp.id = "lamp";
    object_track box;
    box.id = "box";
    framebuffer_layer layer;
    layer.id = "layer";
    postprocess_track post;
    post.id = "post";
    for (const double o : {0.0, 2.0, 5.0}) {
        camera_keyframe c;
        c.time = start + o;
        cam.keyframes.write().push_back(c);
        light_keyframe l;
        l.time = start + o;
        lamp.keyframes.write().push_back(l);
        object_keyframe k;
        k.time = start + o;
        box.keyframes.write().push_back(k);
        material_keyframe m;
        m.time = start + o;
        box.material_keyframes.write().push_back(m);
        framebuffer_layer_keyframe f;
        f.time = start + o;
        layer.keyframes.write().push_back(f);
        postprocess_keyframe q;
        q.time = start + o;
        post.keyframes.write().push_back(q);
    }
    modifier wobble;
    wobble.id = "wobble";
    wobble.start_time = start + 2.0;
    cam.modifiers.push_back(wobble);
    lamp.modifiers.push_back(wobble);
    box.modifiers.push_back(wobble);
    layer.modifiers.push_back(wobble);
    s.camera_tracks.push_back(cam);
    s.light_tracks.push_back(lamp);
    s.object_tracks.push_back(box);
    s.framebuffer_layers.push_back(layer);
    s.postprocess_tracks.push_back(post);
    audio_track clip;
    clip.id = "music";
    clip.clip_end_time = 3.0;
    audio_control_keyframe a;
    a.time = 1.0;
    clip.control_keyframes.push_back(a);
    s.audio_clips.push_back(clip);
    return s;
}

// Every key time of the scene less its start, list by list; then the automation key as stored.
std::vector<double> offsets(const scene_record& s) {
    std::vector<double> out;
    const auto keys = [&](const auto& list) {
        for (const auto& k : list.get()) out.push_back(k.time - s.start_time);
    };
    const auto mods = [&](const std::vector<modifier>& list) {
        for (const modifier& m : list) out.push_back(m.start_time - s.start_time);
    };
    keys(s.settings_keyframes);
    keys(s.camera_tracks[0].keyframes);
    mods(s.camera_tracks[0].modifiers);
    keys(s.light_tracks[0].keyframes);
    mods(s.light_tracks[0].modifiers);
    keys(s.object_tracks[0].keyframes);
    keys(s.object_tracks[0].material_keyframes);
    mods(s.object_tracks[0].modifiers);
    keys(s.framebuffer_layers[0].keyframes);
    mods(s.framebuffer_layers[0].modifiers);
    keys(s.postprocess_tracks[0].keyframes);
    out.push_back(s.audio_clips[0].control_keyframes[0].time);
    return out;
}

const std::vector<double> in_place = offsets(keyed_scene("x", 0, 10));

const scene_record* find(const project& p, const std::string& id) {
    for (const scene_record& s : p.scenes)
        if (s.id == id) return &s;
    return nullptr;
}

// Duplicating, trimming and re-timing a scene move its keys with its start, as its clips move: the scene
// plays as before wherever it now starts.
TEST(SceneKeyShift, KeysMoveWithTheSceneStart) {
    struct row {
        const char* what;
        timeline_command command;
        const char* moved;  // the scene whose start changed
        double start;       // its start after the command
    };
    scene_record copy = keyed_scene("a_copy", 0, 10);
    copy.start_time = 10.0;  // as the editor builds it: the source's record placed after the source
    copy.end_time = 20.0;
    const row rows[] = {
        {"duplicate after the source", make_duplicate_scene_command("a", copy), "a_copy", 10.0},
        {"trim the start later", make_trim_scene_command("b", 12.0, 25.0), "b", 12.0},
        {"trim the start earlier, clamped at 0", make_trim_scene_command("b", -3.0, 25.0), "b", 0.0},
        {"reorder back to back", make_reorder_scene_command("b", 0, 0), "b", 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        project p;
        p.scenes = {keyed_scene("a", 0, 10), keyed_scene("b", 10, 25)};
        ASSERT_TRUE(run(p, r.command).ok);
        const scene_record* moved = find(p, r.moved);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->start_time, r.start);
        EXPECT_EQ(offsets(*moved), in_place);
        for (const scene_record& s : p.scenes) EXPECT_EQ(offsets(s), in_place) << s.id;
    }
    // The duplicate's source keeps its keys at 0, 2 and 5.
    project p;
    p.scenes = {keyed_scene("a", 0, 10)};
    ASSERT_TRUE(run(p, make_duplicate_scene_command("a", copy)).ok);
    EXPECT_EQ(p.scenes[0].camera_tracks[0].keyframes[1].time, 2.0);
    EXPECT_EQ(p.scenes[1].camera_tracks[0].keyframes[1].time, 12.0);
}

TEST(SceneKeyShift, EndTrimsAndKeptTimesLeaveTheKeys) {
    project p;
    p.scenes = {keyed_scene("a", 0, 10), keyed_scene("b", 10, 25)};
    ASSERT_TRUE(run(p, make_trim_scene_command("b", 10.0, 30.0)).ok);
    ASSERT_TRUE(run(p, make_reorder_scene_command("b", 0, 1)).ok);
    EXPECT_EQ(find(p, "b")->camera_tracks[0].keyframes[0].time, 10.0);
    EXPECT_EQ(find(p, "a")->camera_tracks[0].keyframes[0].time, 0.0);
}

// A key that would land before 0 s (a key held before its scene's start) does not save: the command is
// refused and nothing changes.
TEST(SceneKeyShift, AKeyPushedBeforeZeroRefusesTheCommand) {
    project p;
    p.scenes = {keyed_scene("a", 0, 10), keyed_scene("b", 10, 25)};
    for (scene_record& s : p.scenes) {
        if (s.id != "b") continue;
        camera_keyframe early;
        early.time = 1.0;  // nine seconds before b starts
        s.camera_tracks[0].keyframes.write().insert(s.camera_tracks[0].keyframes.write().begin(), early);
    }
    const std::string before = editing_test::text_of(p);
    for (const timeline_command& c : {make_reorder_scene_command("b", 0, 0), make_trim_scene_command("b", 5.0, 25.0)}) {
        const timeline_command_result result = run(p, c);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message.rfind("Moving scene 'Keyed' would place a key at -", 0), 0u) << result.message;
        EXPECT_EQ(editing_test::text_of(p), before);
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine
