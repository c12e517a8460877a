// Undo snapshots share the keyframe lists an edit leaves alone with the live project: an edit after a
// snapshot must never reach into it, and every undo and redo must still give whole projects back.
#include "editing_fixture.h"

#include "engine/editing/project_memory.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

using editing_test::scene;
using editing_test::text_of;

// Appends a track with one key at `time`.
template <typename Track>
void add_keyed(std::vector<Track>& list, const char* id, double time) {
    Track track;
    track.id = id;
    track.keyframes.emplace_back().time = time;
    list.push_back(track);
}

// Two scenes; each has a camera, objects with position and material keys, a light, a layer, a
// post-processing track, scene settings keys and an audio clip with automation.
project keyed_project(int objects, int keys) {
    project p;
    for (int s = 0; s < 2; ++s) {
        scene_record sc = scene("s" + std::to_string(s), 10.0 * s, 10.0 * (s + 1), "S");
        // Keys count in project seconds, so those of s1 start at 10 like the scene itself.
        const double t0 = sc.start_time;
        camera_track cam;
        cam.id = "cam";
        for (int k = 0; k < keys; ++k) {
            camera_keyframe key;
            key.time = t0 + 0.1 * k;
            key.fov = 40.0f + k;
            cam.keyframes.push_back(key);
        }
        sc.camera_tracks.push_back(cam);
        for (int o = 0; o < objects; ++o) {
            object_track t;
            t.id = "obj_" + std::to_string(o);
            for (int k = 0; k < keys; ++k) {
                object_keyframe key;
                key.time = t0 + 0.1 * k;
                key.position[0] = static_cast<float>(o + k);
                t.keyframes.push_back(key);
            }
            material_keyframe m;
            m.time = t0 + 1.0;
            m.alpha = static_cast<std::uint8_t>(o);
            t.material_keyframes.push_back(m);
            sc.object_tracks.push_back(t);
        }
        add_keyed(sc.light_tracks, "light", t0 + 2.0);
        add_keyed(sc.framebuffer_layers, "layer", t0 + 3.0);
        add_keyed(sc.postprocess_tracks, "post", t0 + 4.0);
        scene_settings_keyframe sk;
        sk.time = t0 + 5.0;
        sc.settings_keyframes.push_back(sk);
        audio_track clip;
        clip.id = "clip";
        clip.clip_end_time = 5.0;
        audio_control_keyframe ak;
        // No t0 here: automation keys count from the scene's start.
        ak.time = 1.0;
        clip.control_keyframes.push_back(ak);
        sc.audio_clips.push_back(clip);
        p.scenes.push_back(sc);
    }
    return p;
}

// Reports success and a change but no kind of its own; the tests pass the kind to execute_edit()
// separately.
timeline_command_result changed() { return {true, true, timeline_change_kind::none, {}}; }

TEST(SharedSnapshots, EditsNeverReachTheSnapshotsTakenBeforeThem) {
    // Each edit writes one list in its own way, all of them shared with the snapshot taken just before.
    struct edit_case {
        const char* name;
        std::function<void(project&)> edit;
    };
    // The edits run in this order on one project, so each relies on indexes the earlier ones left
    // valid. The edit that removes a track comes last and touches only scene 1, which the sharing
    // check after the loop depends on.
    const std::vector<edit_case> edits = {
        {"key written in place", [](project& p) { p.scenes[0].object_tracks[1].keyframes[3].position[1] = 7.0f; }},
        {"key appended",
         [](project& p) {
             camera_keyframe key;
             key.time = 9.5;
             p.scenes[0].camera_tracks[0].keyframes.push_back(key);
         }},
        {"key erased", [](project& p) {
             auto& keys = p.scenes[1].object_tracks[0].keyframes;
             // The position is read through a const view, so it may point into a list still shared
             // with the snapshot. erase() must then remove the matching key from the project's own
             // copy.
             keys.erase(std::as_const(keys).begin() + 2);
         }},
        {"keys sorted", [](project& p) {
             auto& keys = p.scenes[1].camera_tracks[0].keyframes;
             // Moves the first key from 10 to 19 seconds, behind the others at 10.1 to 10.5, so
             // the sort has work to do.
             keys[0].time = 19.0;
             std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
         }},
        {"keys cleared", [](project& p) { p.scenes[0].object_tracks[2].material_keyframes.clear(); }},
        {"keys replaced", [](project& p) {
             p.scenes[0].light_tracks[0].keyframes = std::vector<light_keyframe>(3, light_keyframe{});
         }},
        {"track copied over another", [](project& p) {
             p.scenes[0].object_tracks[0] = p.scenes[1].object_tracks[1];
             // After the copy, this list is shared with scene 1 of the same project as well as
             // with snapshots, so this write must first give the track a list of its own.
             p.scenes[0].object_tracks[0].keyframes.back().scale[2] = 3.0f;
         }},
        {"scene duplicated then written", [](project& p) {
             p.scenes.push_back(p.scenes[0]);
             p.scenes.back().id = "copy";
             p.scenes.back().settings_keyframes[0].time = 1.5;
             p.scenes.back().postprocess_tracks[0].keyframes[0].bloom_intensity = 0.25f;
         }},
        {"automation and layer keys written", [](project& p) {
             p.scenes[1].audio_clips[0].control_keyframes[0].gain = 0.5f;
             p.scenes[1].framebuffer_layers[0].keyframes.emplace_back().time = 13.5;
         }},
        {"track removed", [](project& p) {
             auto& tracks = p.scenes[1].object_tracks;
             tracks.erase(tracks.begin());
         }},
    };

    // Three objects and six keys are enough for the highest indexes used above, object 2 and key
    // 3.
    project p = keyed_project(3, 6);
    edit_history h;
    std::vector<std::string> states{text_of(p)};
    for (const edit_case& c : edits) {
        ASSERT_TRUE(h.execute_edit(p, timeline_change_kind::value, "", [&c](project& q) {
                         c.edit(q);
                         return changed();
                     }).ok)
            << c.name;
        states.push_back(text_of(p));
        ASSERT_NE(states.back(), states[states.size() - 2]) << c.name << " changed nothing";
        // Every snapshot still holds the project as it stood before its step.
        for (std::size_t i = 0; i < h.undo.size(); ++i) {
            ASSERT_EQ(text_of(h.undo[i].state), states[i]) << c.name << " reached the snapshot of step " << i;
        }
    }
    // The untouched lists are shared, not copied.
    EXPECT_TRUE(h.undo.back().state.scenes[0].object_tracks[1].keyframes.shares_with(
        p.scenes[0].object_tracks[1].keyframes));

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(h.undo_last(p));
        ASSERT_EQ(text_of(p), states[i - 1]) << "undo of " << edits[i - 1].name;
    }
    // Writing the project as it stands after undoing everything touches no redo step.
    p.scenes[0].object_tracks[1].keyframes[0].time = 0.05;
    // Puts the time back to 0 so the project reads as states[0] again; the list has still been
    // written twice, which is the point.
    p.scenes[0].object_tracks[1].keyframes[0].time = 0.0;
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(h.redo_last(p));
        ASSERT_EQ(text_of(p), states[i]) << "redo of " << edits[i - 1].name;
    }
}

TEST(SharedSnapshots, AFailedOrThrowingEditLeavesProjectAndSnapshotsWhole) {
    project p = keyed_project(2, 4);
    edit_history h;
    ASSERT_TRUE(h.execute(p, make_move_keyframe_command({"s0", "obj_0", timeline_target_kind::object}, 0.1, 0.15)).ok);
    const std::string after_first = text_of(p);
    const std::string snapshot = text_of(h.undo.back().state);

    // The edit writes and clears lists before it reports failure, so the history itself has to
    // restore the project.
    const auto r = h.execute_edit(p, timeline_change_kind::value, "", [](project& q) {
        q.scenes[0].object_tracks[1].keyframes[0].time = 4.0;
        q.scenes[0].object_tracks[0].keyframes.clear();
        return timeline_command_result{false, false, timeline_change_kind::none, "refused"};
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(text_of(p), after_first);
    // The same holds for an exception thrown after a write: it must reach the caller, and the
    // project must be back as it was.
    EXPECT_THROW(h.execute_edit(p, timeline_change_kind::value, "",
                                [](project& q) -> timeline_command_result {
                                    q.scenes[1].camera_tracks[0].keyframes[1].fov = 1.0f;
                                    throw std::runtime_error("midway");
                                }),
                 std::runtime_error);
    EXPECT_EQ(text_of(p), after_first);
    EXPECT_EQ(text_of(h.undo.back().state), snapshot);
    // Neither failed edit may leave a step behind, so only the first move remains.
    ASSERT_EQ(h.undo.size(), 1u);
}

TEST(SharedSnapshots, AStepCopiesOnlyTheKeysItChanges) {
    // Two scenes of 200 objects with 100 keys each make 40,000 object keys, so copying lists
    // without need would show clearly in the byte counts.
    project p = keyed_project(200, 100);
    const std::size_t whole = project_memory_bytes(p);
    edit_history h;
    const timeline_target_ref target{"s0", "obj_7", timeline_target_kind::object};
    for (int i = 0; i < 20; ++i) {
        // Even steps move the key from 0.3 to 0.35 and odd steps move it back, so after twenty
        // steps it is at 0.3 again and each step has changed something.
        ASSERT_TRUE(h.execute(p, make_move_keyframe_command(target, i % 2 ? 0.35 : 0.3, i % 2 ? 0.3 : 0.35)).ok);
    }
    // This is the project before the last step. The reference points into the undo stack and must
    // not be used after the undo loop below.
    const project& before = h.undo.back().state;
    for (std::size_t s = 0; s < p.scenes.size(); ++s) {
        for (std::size_t o = 0; o < p.scenes[s].object_tracks.size(); ++o) {
            // Only obj_7 of s0 was moved, so only its list may differ in storage between the
            // snapshot and the project.
            const bool edited = s == 0 && o == 7;
            EXPECT_EQ(before.scenes[s].object_tracks[o].keyframes.shares_with(p.scenes[s].object_tracks[o].keyframes),
                      !edited)
                << "scene " << s << " object " << o;
        }
    }
    // Twenty steps hold the keys once, plus each its track records and the one list it changed.
    EXPECT_LT(h.bytes_held(), 4 * whole) << "the steps count shared keys once";
    EXPECT_GT(h.bytes_held(), whole / 2) << "the shared keys are still counted";
    // The work is done in the condition; undo_last() returns false once no step is left.
    while (h.undo_last(p)) {
    }
    // The key was made as 0.1 * 3, which is not exactly 0.3 in a double, hence the comparison with
    // a tolerance.
    EXPECT_DOUBLE_EQ(p.scenes[0].object_tracks[7].keyframes[3].time, 0.3);
}

}  // namespace
}  // namespace velmar::gamedev::engine
