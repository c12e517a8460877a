/*
 * Checks how a point in time is turned into a scene, a transition and a full evaluated state. The
 * first tests cover the lookup that picks one scene and clamps the time to it, the next ones the
 * search for the two scenes of a transition, and the later ones evaluate_timeline, which joins
 * both results. Start times closer than 1e-6 count as equal, and disabled scenes are passed over
 * throughout. The last test covers the result type's default values and its moves.
 */
#include "engine/timeline/active_scene.h"
#include "engine/timeline/timeline_evaluation.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

namespace {

namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

// Passing the same value for start and end makes an open-ended scene, so scene("b", 5, 5) runs
// from 5 on and never ends.
e::scene_record scene(const std::string& id, double start, double end, bool enabled = true) {
    e::scene_record s;
    s.id = id;
    s.start_time = start;
    s.end_time = end;
    s.enabled = enabled;
    return s;
}

// The position in the list becomes the scene index that the expected values refer to.
e::project project_of(std::initializer_list<e::scene_record> scenes) {
    e::project p;
    p.scenes = scenes;
    return p;
}

// Runs each row through both lookup_scene_at and find_active_scene, which must agree. A scene that
// has started wins by latest start, and its end then caps the time; if none has started, the
// earliest scene is shown at its start.
TEST(ActiveScene, ThreeCandidatesGiveADefiniteScene) {
    struct row {
        const char* what;
        e::project p;
        double t;
        bool found;
        std::uint64_t index;
        double clamped;
    };
    // Example for the time after every scene: at 40, b (5 to 10) beats a (0 to 30) because it
    // started later, although a ended later, and the time is capped at 10. For the tolerance: 5 -
    // 5e-7 already selects b, and the time is raised to 5.
    const row rows[] = {
        {"inside the first", project_of({scene("a", 0, 10), scene("b", 10, 20)}), 5.0, true, 0, 5.0},
        {"a shared edge goes to the later start", project_of({scene("a", 0, 10), scene("b", 10, 20)}), 10.0, true, 1,
         10.0},
        {"equal starts take the later in the list", project_of({scene("a", 0, 10), scene("b", 0, 10)}), 5.0, true, 1,
         5.0},
        {"before every scene: the earliest, at its start", project_of({scene("b", 5, 10), scene("a", 2, 4)}), 0.0,
         true, 1, 2.0},
        {"equal earliest starts keep the lowest index", project_of({scene("a", 2, 4), scene("b", 2, 6)}), 0.0, true, 0,
         2.0},
        {"after every scene: the latest start, at its end", project_of({scene("a", 0, 30), scene("b", 5, 10)}), 40.0,
         true, 1, 10.0},
        {"in a gap the latest started holds its end", project_of({scene("a", 0, 5), scene("b", 10, 20)}), 7.0, true,
         0, 5.0},
        {"an overlap goes to the later start", project_of({scene("a", 0, 20), scene("b", 5, 10)}), 7.0, true, 1, 7.0},
        {"an open-ended scene never ends", project_of({scene("a", 0, 10), scene("b", 5, 5)}), 100.0, true, 1, 100.0},
        {"a disabled scene is never chosen", project_of({scene("a", 0, 10), scene("b", 5, 10, false)}), 7.0, true, 0,
         7.0},
        {"no enabled scene", project_of({scene("a", 0, 10, false)}), 7.0, false, 0, 0.0},
        {"a start within 1e-6 counts as started", project_of({scene("a", 0, 10), scene("b", 5, 10)}), 5.0 - 5e-7,
         true, 1, 5.0},
    };
    for (const row& r : rows) {
        const pb::scene_lookup l = pb::lookup_scene_at(r.p, r.t);
        EXPECT_EQ(l.found, r.found) << r.what;
        EXPECT_EQ(l.index, r.index) << r.what;
        EXPECT_DOUBLE_EQ(l.clamped_time, r.clamped) << r.what;
        // The requested time comes back unclamped, next to the clamped one.
        EXPECT_EQ(l.time, r.t) << r.what;
        // Starts at a value no row expects, so the row without an enabled scene shows that the
        // index is set to 0 and not left alone.
        std::uint64_t index = 99;
        const e::scene_record* s = pb::find_active_scene(r.p, r.t, &index);
        EXPECT_EQ(s != nullptr, r.found) << r.what;
        EXPECT_EQ(index, r.index) << r.what;
        if (r.found) {
            // Local time counts from the scene's start and uses the clamped time: a request for 40
            // capped at 10 in a scene starting at 5 gives 5.
            EXPECT_DOUBLE_EQ(l.local_time, r.clamped - s->start_time) << r.what;
            EXPECT_EQ(l.scene_id, s->id) << r.what;
        }
    }
    // An empty id reads as "scene_<index>".
    EXPECT_EQ(pb::lookup_scene_at(project_of({scene("a", 0, 1), scene("", 1, 2)}), 1.5).scene_id, "scene_1");
}

// Takes and returns the scene by value, so it can be nested with with_out. Type 1 is a real
// transition, while type 0 is a cut.
e::scene_record with_in(e::scene_record s, double duration, int type = 1) {
    s.transition_in_duration = duration;
    s.transition_in_type = type;
    return s;
}

e::scene_record with_out(e::scene_record s, double duration, int type = 1) {
    s.transition_out_duration = duration;
    s.transition_out_type = type;
    return s;
}

// The transition in covers the first seconds of b and the one out its last, both ends included.
// With 2 seconds in, 11 gives (11 - 10) / 2 = 0.5; with 4 seconds out from 16 to 20, 19 gives
// 0.75. Scenes c and d both start at 20, and the lower index 2 is taken.
TEST(Transitions, InAndOutFindTheirNeighbours) {
    const e::project p = project_of({scene("a", 0, 10), with_out(with_in(scene("b", 10, 20), 2.0), 4.0),
                                     scene("c", 20, 30), scene("d", 20, 25)});
    const e::scene_record& b = p.scenes[1];
    struct row {
        double t;
        bool active;
        std::uint64_t from, to;
        double progress;
        const char* message;
    };
    for (const row r : {row{10.0, true, 0, 1, 0.0, ""}, row{11.0, true, 0, 1, 0.5, ""}, row{12.0, true, 0, 1, 1.0, ""},
                        row{14.0, false, 0, 0, 0.0, ""}, row{16.0, true, 1, 2, 0.0, ""},
                        row{19.0, true, 1, 2, 0.75, ""}, row{20.0, true, 1, 2, 1.0, ""}}) {
        const pb::scene_transition_state s = pb::resolve_transition_endpoints(p, b, 1, r.t);
        EXPECT_EQ(s.active, r.active) << r.t;
        EXPECT_EQ(s.message, r.message) << r.t;
        // Between the two windows, as at 14, only the inactive flag and the empty message are
        // specified.
        if (!r.active) continue;
        EXPECT_EQ(s.from_scene_index, r.from) << r.t;
        EXPECT_EQ(s.to_scene_index, r.to) << r.t;
        EXPECT_DOUBLE_EQ(s.progress, r.progress) << r.t;
        EXPECT_DOUBLE_EQ(s.from_weight, 1.0 - r.progress) << r.t;
        EXPECT_DOUBLE_EQ(s.to_weight, r.progress) << r.t;
        EXPECT_EQ(s.type, 1);
    }
}

TEST(Transitions, MissingEndpointsAndNeighbourChoices) {
    // Index 0 has no previous scene, whatever overlaps it.
    auto p = project_of({with_in(scene("a", 0, 10), 2.0), scene("b", 0, 10)});
    auto s = pb::resolve_transition_endpoints(p, p.scenes[0], 0, 1.0);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.message, "transition_in has no enabled previous scene endpoint");
    // Progress and the known endpoint are filled in even though the missing partner keeps the
    // transition inactive.
    EXPECT_DOUBLE_EQ(s.progress, 0.5);
    EXPECT_EQ(s.to_scene_index, 0u);

    // The last scene at its very end.
    p = project_of({scene("a", 0, 10), with_out(scene("b", 10, 20), 2.0)});
    s = pb::resolve_transition_endpoints(p, p.scenes[1], 1, 20.0);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.message, "transition_out has no enabled next scene endpoint");

    // An open-ended scene never starts a transition out; a cut type never transitions.
    p = project_of({with_out(scene("a", 5, 5), 2.0), scene("b", 10, 20)});
    // Time 4 would fall in the window from 3 to 5 if the stored end were taken literally. The
    // empty message shows that no transition was attempted, unlike one that lacks an endpoint.
    EXPECT_EQ(pb::resolve_transition_endpoints(p, p.scenes[0], 0, 4.0).message, "");
    p = project_of({scene("a", 0, 10), with_in(scene("b", 10, 20), 2.0, 0)});
    EXPECT_EQ(pb::resolve_transition_endpoints(p, p.scenes[1], 1, 11.0).message, "");

    // The previous scene: latest start still running; near-equal starts take the later end;
    // disabled and already-ended scenes are skipped; an open end counts as infinite.
    p = project_of({scene("long", 0, 12), scene("short", 1e-7, 10.5), scene("gone", 2, 5), scene("off", 3, 11, false),
                    with_in(scene("b", 10, 20), 2.0), scene("open", 0, 0)});
    s = pb::resolve_transition_endpoints(p, p.scenes[4], 4, 11.0);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.from_scene_index, 5u);  // starts with "long" (within 1e-6) and ends later
    // Moves the open scene's start out of tolerance of long's 0. The later start now decides
    // before any end is compared, so long wins although it ends at 12 and the other never does.
    p.scenes[5].start_time = -1.0;
    EXPECT_EQ(pb::resolve_transition_endpoints(p, p.scenes[4], 4, 11.0).from_scene_index, 0u);

    // The next scene: earliest start after this one, near-equal starts keep the lowest index.
    p = project_of({with_out(scene("a", 0, 10), 2.0), scene("x", 12, 30), scene("ended", 5, 8.5), scene("z", 9 + 1e-7, 20),
                    scene("w", 9, 20)});
    // Of the candidates, ended is over at 8.5 and x starts only at 12. That leaves z at 9 + 1e-7
    // and w at 9, which count as equal, so z wins by its lower index although w starts slightly
    // earlier.
    s = pb::resolve_transition_endpoints(p, p.scenes[0], 0, 9.0);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.to_scene_index, 3u);
}

// An empty project and one whose scenes are all disabled give different messages. With no scenes,
// the clamped time is simply the requested one, as there is nothing to clamp to.
TEST(TimelineEvaluation, MessagesForProjectsWithoutAUsableScene) {
    const pb::scene_evaluation_defaults defaults;
    auto state = pb::evaluate_timeline(e::project{}, 3.5, defaults);
    EXPECT_FALSE(state.has_scene);
    EXPECT_EQ(state.timeline.time, 3.5);
    EXPECT_EQ(state.timeline.clamped_time, 3.5);
    EXPECT_EQ(state.timeline.messages, std::vector<std::string>{"No scenes are available for timeline evaluation"});

    state = pb::evaluate_timeline(project_of({scene("a", 0, 10, false)}), 3.5, defaults);
    EXPECT_FALSE(state.has_scene);
    EXPECT_EQ(state.timeline.messages,
              std::vector<std::string>{"No enabled scene is available for timeline evaluation"});
}

// Follows a time through to the evaluated state: the scene lookup supplies the clamped and local
// times, and the transition result is repeated in the timeline fields.
TEST(TimelineEvaluation, ClampsToTheSceneAndCopiesTheTransition) {
    const pb::scene_evaluation_defaults defaults;
    auto state = pb::evaluate_timeline(project_of({scene("a", 0, 10)}), 100.0, defaults);
    EXPECT_TRUE(state.has_scene);
    EXPECT_TRUE(state.timeline.scene_evaluated);
    EXPECT_EQ(state.timeline.time, 100.0);
    EXPECT_EQ(state.timeline.clamped_time, 10.0);
    EXPECT_EQ(state.timeline.local_time, 10.0);
    EXPECT_TRUE(state.timeline.messages.empty());

    const e::project p = project_of({scene("", 0, 10), with_in(scene("second", 10, 20), 2.0)});
    state = pb::evaluate_timeline(p, 11.0, defaults);
    EXPECT_EQ(state.scene_index, 1u);
    EXPECT_EQ(state.timeline.scene_id, "second");
    EXPECT_TRUE(state.transition.active);
    EXPECT_TRUE(state.timeline.transition_active);
    EXPECT_EQ(state.timeline.transition_type, 1);
    EXPECT_DOUBLE_EQ(state.timeline.transition_progress, 0.5);
    EXPECT_DOUBLE_EQ(state.timeline.transition_from_weight, 0.5);
    EXPECT_DOUBLE_EQ(state.timeline.transition_to_weight, 0.5);
    EXPECT_DOUBLE_EQ(state.timeline.transition_duration, 2.0);
    // The first scene has an empty id, so the name made from its index is used for transition
    // endpoints as well.
    EXPECT_EQ(state.timeline.transition_from_scene_id, "scene_0");
    EXPECT_EQ(state.timeline.transition_to_scene_id, "second");

    // Before the first scene: its first frame, local time 0.
    state = pb::evaluate_timeline(p, -5.0, defaults);
    EXPECT_EQ(state.scene_index, 0u);
    EXPECT_EQ(state.timeline.clamped_time, 0.0);
    EXPECT_EQ(state.timeline.time, -5.0);
}

// Pins the defaults other code starts from, then checks that moving hands over the contents and
// leaves the source's lists empty.
TEST(EvaluatedSceneState, DefaultsAndMoves) {
    pb::evaluated_scene_state s;
    EXPECT_FALSE(s.has_scene);
    EXPECT_TRUE(s.transition.message.empty());
    EXPECT_EQ(s.camera.fov, 60.0f);
    EXPECT_EQ(s.camera.near, 0.1f);
    EXPECT_EQ(s.camera.target, (velmar::gamedev::core::vec3{0, 0, 0}));
    EXPECT_EQ(s.post.bloom_intensity, 0.5f);
    EXPECT_EQ(s.post.fade_color, 0xFF000000u);
    EXPECT_EQ(s.settings.shading_model, 3);
    EXPECT_EQ(s.settings.sky_render_mode, "procedural_live");
    EXPECT_EQ(pb::evaluated_object{}.caustics_projection, "uv");
    EXPECT_EQ(pb::evaluated_object{}.scale[2], 1.0f);

    s.has_scene = true;
    s.lights.resize(2);
    s.light_names = {"a", "b"};
    s.timeline.messages = {"m"};
    s.timeline.scene_id = "x";
    s.objects.emplace_back().id = "o";
    pb::evaluated_scene_state moved(std::move(s));
    EXPECT_EQ(moved.lights.size(), 2u);
    EXPECT_EQ(moved.objects[0].id, "o");
    // Reading the moved-from object is intended here: its vectors must be empty, not merely valid.
    EXPECT_TRUE(s.lights.empty());
    EXPECT_TRUE(s.objects.empty());
    EXPECT_TRUE(s.timeline.messages.empty());
    pb::evaluated_scene_state other;
    other = std::move(moved);
    EXPECT_EQ(other.timeline.scene_id, "x");
    EXPECT_TRUE(moved.light_names.empty());
    // The reference hides the self-move from the compiler, which might otherwise warn. Standard
    // strings and vectors promise no particular contents after being moved onto themselves, so a
    // plain member-by-member move would not guarantee that 'x' survives.
    auto& self = other;
    other = std::move(self);
    EXPECT_EQ(other.timeline.scene_id, "x");
}

}  // namespace
