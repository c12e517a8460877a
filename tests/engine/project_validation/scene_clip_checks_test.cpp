/*
 * Runs the scene and clip checks on small projects built in memory and compares the issues they
 * append, in order, with expected text. Most tests are tables: each case starts from a valid
 * scene, clip or layer, applies one change, and lists the lines that must result, so an empty list
 * means the change is allowed. issue_lines turns an issue into its message followed by its
 * location columns, so wording, order and location are all fixed by these strings. The cases also
 * settle the border rules, such as which ends count as open and which names stand in for missing
 * ones.
 */
#include "engine/project_validation/scene_clip_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/project/project.h"
#include "engine/project_validation/issue_lines.h"

namespace velmar::gamedev::engine::project_validation {
namespace {

using validation_test::issue_lines;
using lines = std::vector<std::string>;

// NaN makes every ordered comparison false, so a check written only as "less than" lets it pass;
// infinity does compare. The cases below use both to tell the finite checks from the range checks.
constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_d = std::numeric_limits<double>::infinity();
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// Sets just the range and identity; the transitions keep their defaults, which need no
// neighbouring scene, as the "plain scenes" case shows.
scene_record make_scene(const std::string& id, const std::string& name, double start, double end, bool enabled = true) {
    scene_record scene;
    scene.id = id;
    scene.name = name;
    scene.start_time = start;
    scene.end_time = end;
    scene.enabled = enabled;
    return scene;
}

// Type and duration are set together because an endpoint is looked for only when both call for
// one: a cut with a duration, or a crossfade of zero seconds, asks for nothing.
void crossfade_in(scene_record& scene, double seconds) {
    scene.transition_in_type = scene_transition_type::crossfade;
    scene.transition_in_duration = seconds;
}

void crossfade_out(scene_record& scene, double seconds) {
    scene.transition_out_type = scene_transition_type::crossfade;
    scene.transition_out_duration = seconds;
}

// A line located on scene B (id b) and nothing else.
std::string on_b(const std::string& message) { return message + " | b | B |  |  |  |  | -"; }

// Expected lines read: message, scene id, scene name, item kind, item id, item name, channel,
// time. An empty column stays blank, and "-" stands for no time.
struct times_case {
    const char* name;
    std::function<void(std::vector<scene_record>&)> change;  // scenes A (0..10), B (8..20); B is checked
    lines expected;
};

TEST(SceneTimeChecks, RangeDurationsAndTransitionEndpoints) {
    const std::vector<times_case> cases = {
        {"plain scenes", [](std::vector<scene_record>&) {}, {}},
        {"end before start: only the order row",
         [](std::vector<scene_record>& s) {
             // 10 to 5 is reversed but finite, so the finite row must stay out.
             s[1].start_time = 10.0;
             s[1].end_time = 5.0;
         },
         {on_b("Scene 'B' has end_time earlier than start_time")}},
        {"NaN start: only the finite row",
         [](std::vector<scene_record>& s) { s[1].start_time = nan_d; },
         {on_b("Scene 'B' start_time and end_time must be finite")}},
        {"infinite start after a finite end fails both",
         [](std::vector<scene_record>& s) { s[1].start_time = inf_d; },
         {on_b("Scene 'B' has end_time earlier than start_time"),
          on_b("Scene 'B' start_time and end_time must be finite")}},
        {"negative durations",
         [](std::vector<scene_record>& s) {
             // Each side has its own row, so two bad durations give two issues, with transition_in
             // first.
             s[1].transition_in_duration = -1.0;
             s[1].transition_out_duration = -0.5;
         },
         {on_b("Scene 'B' transition_in duration must not be negative"),
          on_b("Scene 'B' transition_out duration must not be negative")}},
        {"non-finite durations are not also negative",
         [](std::vector<scene_record>& s) {
             // Minus infinity is below zero too, yet only the finite row appears: the sign is not
             // reported once a duration is non-finite. Audio clip times differ and report both.
             s[1].transition_in_duration = -inf_d;
             s[1].transition_out_duration = nan_d;
         },
         {on_b("Scene 'B' transition_in duration must be finite"),
          on_b("Scene 'B' transition_out duration must be finite")}},
        {"negative zero duration passes", [](std::vector<scene_record>& s) { s[1].transition_in_duration = -0.0; }, {}},
        {"reversed range and a negative transition give two issues",
         [](std::vector<scene_record>& s) {
             // B becomes 30..20. The range problem must not hide the transition problem.
             s[1].start_time = 30.0;
             s[1].transition_in_duration = -1.0;
         },
         {on_b("Scene 'B' has end_time earlier than start_time"),
          on_b("Scene 'B' transition_in duration must not be negative")}},
        {"crossfade in from an overlapping scene", [](std::vector<scene_record>& s) { crossfade_in(s[1], 2.0); }, {}},
        {"crossfade in with the previous scene disabled",
         [](std::vector<scene_record>& s) {
             // A (0..10) overlaps B's start at 8 and is the only other scene, so disabling it
             // leaves the fade with nothing to come from.
             crossfade_in(s[1], 2.0);
             s[0].enabled = false;
         },
         {on_b("Scene 'B' transition_in has no enabled previous scene endpoint")}},
        {"a cut with a duration needs no endpoint",
         [](std::vector<scene_record>& s) {
             // With A disabled, a lookup would fail, so the empty result shows that a cut never
             // starts one.
             s[0].enabled = false;
             s[1].transition_in_duration = 2.0;
             s[1].transition_out_duration = 2.0;
         },
         {}},
        {"a crossfade of zero seconds needs no endpoint",
         [](std::vector<scene_record>& s) {
             s[0].enabled = false;
             crossfade_in(s[1], 0.0);
         },
         {}},
        {"a disabled scene never gets endpoint rows",
         [](std::vector<scene_record>& s) {
             // A is disabled too, so both crossfades would fail the search if it ran; a disabled
             // scene skips it.
             s[1].enabled = false;
             s[0].enabled = false;
             crossfade_in(s[1], 2.0);
             crossfade_out(s[1], 2.0);
         },
         {}},
        {"a scene from 0 to 0 is open-ended for the previous endpoint",
         [](std::vector<scene_record>& s) {
             // A becomes 0..0. An end that isn't after the start means the scene has no end, so A
             // still reaches B's new start at 50, far past its old end of 10. B's end moves to 60
             // to keep its own range valid.
             s[0].end_time = 0.0;
             s[1].start_time = 50.0;
             s[1].end_time = 60.0;
             crossfade_in(s[1], 2.0);
         },
         {}},
        {"crossfade out into a scene that is not there",
         [](std::vector<scene_record>& s) { crossfade_out(s[1], 2.0); },
         {on_b("Scene 'B' transition_out has no enabled next scene endpoint")}},
        {"crossfade out from an open-ended scene",
         [](std::vector<scene_record>& s) {
             // B becomes 8..8, which leaves no range for a next scene to start in: A starts at 9,
             // after B, and is still not accepted.
             s[1].end_time = 8.0;
             s[0].start_time = 9.0;
             crossfade_out(s[1], 2.0);
         },
         {on_b("Scene 'B' transition_out has no enabled next scene endpoint")}},
        {"infinite crossfade out is only a finite-duration issue",
         [](std::vector<scene_record>& s) { crossfade_out(s[1], inf_d); },
         {on_b("Scene 'B' transition_out duration must be finite")}},
    };
    // Each case gets a fresh document, since the changes may touch both scenes.
    for (const times_case& c : cases) {
        project document;
        document.scenes = {make_scene("a", "A", 0.0, 10.0), make_scene("b", "B", 8.0, 20.0)};
        c.change(document.scenes);
        std::vector<issue> issues;
        // The index has to match the scene passed: the endpoint search uses it to leave the scene
        // itself out.
        check_scene_times(document, document.scenes[1], 1, issues);
        EXPECT_EQ(issue_lines(issues), c.expected) << c.name;
    }
}

TEST(SceneTimeChecks, NextEndpointStartsWithinTheRangeAndLastsIntoTheFade) {
    // The rule behind the table: with A at 0..10, B must start after 0 and no later than 10, and
    // must either be open-ended or end at 8 or later. The 8 is A's end minus the fade, 10 - 2.
    struct next_case {
        double b_start;
        double b_end;
        bool b_enabled;
        bool found;
    };
    // A runs 0..10 with a 2 s crossfade out; B is the candidate next scene.
    const next_case cases[] = {
        {9.0, 20.0, true, true},     // starts inside, ends after the fade begins
        {10.5, 20.0, true, false},   // starts after A's end
        {0.0, 20.0, true, false},    // starting exactly at A's start does not count
        {10.0, 20.0, true, true},    // starting exactly at A's end counts
        {9.0, 7.9, true, true},      // end before start: open-ended
        {5.0, 7.9, true, false},     // ends before the fade begins
        {5.0, 8.0, true, true},      // ends exactly where the fade begins
        {9.0, 20.0, false, false},   // disabled
        {nan_d, 20.0, true, false},  // NaN never satisfies a comparison
    };
    for (const next_case& c : cases) {
        project document;
        document.scenes = {make_scene("a", "A", 0.0, 10.0), make_scene("b", "B", c.b_start, c.b_end, c.b_enabled)};
        crossfade_out(document.scenes[0], 2.0);
        // Tests the search directly, then below through check_scene_times, so the two can't drift
        // apart.
        EXPECT_EQ(has_next_scene_endpoint(document, document.scenes[0], 0), c.found) << c.b_start << ".." << c.b_end;
        std::vector<issue> issues;
        check_scene_times(document, document.scenes[0], 0, issues);
        // A is otherwise valid, so a missing endpoint must give exactly one issue.
        EXPECT_EQ(issues.size(), c.found ? 0u : 1u) << c.b_start << ".." << c.b_end;
    }
}

TEST(SceneTimeChecks, EndpointSearchSkipsTheSceneItselfByIndex) {
    project document;
    document.scenes = {make_scene("a", "A", 0.0, 10.0)};
    // A lone scene with both fades would match itself if the search did not skip its index.
    crossfade_in(document.scenes[0], 1.0);
    crossfade_out(document.scenes[0], 1.0);
    EXPECT_FALSE(has_previous_scene_endpoint(document, document.scenes[0], 0));
    EXPECT_FALSE(has_next_scene_endpoint(document, document.scenes[0], 0));
    // The same values at another index are another scene.
    document.scenes.push_back(document.scenes[0]);
    // The copy has the same id and times but sits at index 1, so it counts. It also shows that a
    // previous scene may start at the same moment, which the table above rules out for a next
    // scene.
    EXPECT_TRUE(has_previous_scene_endpoint(document, document.scenes[0], 0));
}

// The lists are filled in a different order from the one in which they are reported, so the
// expected text proves that the order comes from the check and not from this setup.
TEST(SceneIdChecks, EveryListUnderTheSceneLabelInOrder) {
    scene_record scene = make_scene("s1", "Intro", 0.0, 1.0);
    scene.material_clips.resize(2);
    scene.material_clips[0].id = scene.material_clips[1].id = "m";
    // The clip keeps its default empty id, which gets a row of its own kind instead of counting as
    // a duplicate.
    scene.animation_clips.resize(1);
    scene.postprocess_tracks.resize(2);
    scene.postprocess_tracks[0].id = scene.postprocess_tracks[1].id = "pp";
    scene.framebuffer_layers.resize(1);
    // A single layer with an id is valid and adds no line to the expected text.
    scene.framebuffer_layers[0].id = "layer";
    scene.object_tracks.resize(3);
    // Three equal ids give two issues: the first holder is accepted and each later one is
    // reported.
    for (object_track& t : scene.object_tracks) t.id = "obj";
    scene.light_tracks.resize(1);
    scene.camera_tracks.resize(2);
    scene.camera_tracks[0].id = scene.camera_tracks[1].id = "cam";
    std::vector<issue> issues;
    check_scene_duplicate_ids(scene, issues);
    EXPECT_EQ(format_issues(issues),
              "Scene 'Intro' (s1): Duplicate camera track id 'cam'\n"
              "Scene 'Intro' (s1): light track has empty id\n"
              "Scene 'Intro' (s1): Duplicate object track id 'obj'\n"
              "Scene 'Intro' (s1): Duplicate object track id 'obj'\n"
              "Scene 'Intro' (s1): Duplicate postprocess track id 'pp'\n"
              "Scene 'Intro' (s1): animation clip has empty id\n"
              "Scene 'Intro' (s1): Duplicate material clip id 'm'");

    // With neither name nor id, the scene label falls back to placeholders, so the line still
    // reads as a location.
    scene_record unnamed;
    unnamed.light_tracks.resize(1);
    issues.clear();
    check_scene_duplicate_ids(unnamed, issues);
    EXPECT_EQ(format_issues(issues), "Scene '<unnamed>' (<empty-id>): light track has empty id");
}

TEST(SceneReferenceChecks, TextureReferenceListIncludingAnEmptyEntry) {
    project document;
    document.resources.textures.resize(1);
    document.resources.textures[0].id = "t1";
    scene_record scene = make_scene("s1", "", 0.0, 1.0);
    // An empty entry is reported like an unknown one, not skipped, and ids are compared with case,
    // so "T1" doesn't find "t1".
    scene.texture_refs = {"t1", "", "gone", "T1"};
    std::vector<issue> issues;
    check_scene_texture_references(document, scene, issues);
    // The scene name is used as stored, even when empty.
    EXPECT_EQ(issue_lines(issues), (lines{"Scene '' references missing texture '' | s1 |  |  |  |  |  | -",
                                          "Scene '' references missing texture 'gone' | s1 |  |  |  |  |  | -",
                                          "Scene '' references missing texture 'T1' | s1 |  |  |  |  |  | -"}));
}

// The change sees only the clip, which is why one document and scene can serve every case in this
// table.
struct audio_case {
    const char* name;
    std::function<void(audio_track&)> change;  // clip "c1" named "Beat" playing project entry "song"
    lines expected;
};

// Builds a value row, whose channel names the field at fault. The reference row has no channel and
// is spelled out separately.
std::string audio_line(const std::string& detail, const std::string& channel) {
    return "Scene 'Intro' audio clip 'Beat' " + detail + " | s1 | Intro | audio_track | c1 | Beat | " + channel +
           " | -";
}

TEST(AudioClipChecks, ReferenceAndValueRows) {
    const std::string missing_song =
        "Scene 'Intro' references missing audio asset 'lost' | s1 | Intro | audio_track | c1 | ";
    const std::vector<audio_case> cases = {
        {"plain clip", [](audio_track&) {}, {}},
        {"open end 0 after start 5",
         [](audio_track& c) {
             // An end of 0 means the clip runs on without an end, so 0 after a start of 5 is not a
             // reversed range.
             c.clip_start_time = 5.0;
             c.clip_end_time = 0.0;
         },
         {}},
        {"end 3 before start 5",
         [](audio_track& c) {
             // A positive end is a real end, so 3 before 5 is reversed.
             c.clip_start_time = 5.0;
             c.clip_end_time = 3.0;
         },
         {audio_line("clip_end_time must not be earlier than clip_start_time", "clip_range")}},
        {"negative zero start passes", [](audio_track& c) { c.clip_start_time = -0.0; }, {}},
        {"negative end is open but negative",
         [](audio_track& c) {
             // -1 is also taken as open, so there is no order row, but the sign is still reported.
             // Testing only for "end before start" would give the wrong row here.
             c.clip_start_time = 5.0;
             c.clip_end_time = -1.0;
         },
         {audio_line("clip times must not be negative", "clip_range")}},
        {"NaN end",
         [](audio_track& c) { c.clip_end_time = nan_d; },
         {audio_line("clip_start_time and clip_end_time must be finite", "clip_range")}},
        {"offset and speed",
         [](audio_track& c) {
             // A speed of exactly 0 fails, while an offset of 0 would pass: the first must be
             // above zero, the second only not below it.
             c.source_offset = -1.0;
             c.playback_speed = 0.0;
         },
         {audio_line("source_offset must be finite and non-negative", "source_offset"),
          audio_line("playback_speed must be finite and greater than zero", "playback_speed")}},
        {"gain, pan and EQ bounds pass",
         [](audio_track& c) {
             // Borders that must pass: -0.0 is not below zero, a pan of -1 is included in the
             // range, and EQ gains have no lower limit as long as they are finite.
             c.gain = -0.0f;
             c.pan = -1.0f;
             c.eq_low_gain = -100.0f;
         },
         {}},
        {"pan above one",
         [](audio_track& c) { c.pan = 1.5f; },
         {audio_line("pan must be finite and between -1 and 1", "pan")}},
        {"one infinite EQ gain",
         [](audio_track& c) { c.eq_mid_gain = inf_f; },
         {audio_line("EQ gains must be finite", "eq")}},
        {"missing project audio", [](audio_track& c) { c.source_audio_id = "lost"; }, {missing_song + "Beat |  | -"}},
        {"unnamed clip: own id names the entry, label and item name fall back to the id",
         [](audio_track& c) {
             // With no source id, the clip's own id is looked up among the project's audio
             // entries; "song" is there, so no reference row appears. The bad gain serves to
             // produce a line that shows the label.
             c.name.clear();
             c.source_audio_id.clear();
             c.id = "song";
             c.gain = -1.0f;
         },
         {"Scene 'Intro' audio clip 'song' gain must be finite and non-negative | s1 | Intro | audio_track | song | "
          "song | gain | -"}},
        {"no id and no source: no reference issue, label <unnamed>, item name empty",
         [](audio_track& c) {
             // With both ids empty there is nothing to look up, so the reference check stays
             // silent. The message uses a placeholder while the id and name columns stay blank.
             c.name.clear();
             c.source_audio_id.clear();
             c.id.clear();
             c.pan = nan_f;
         },
         {"Scene 'Intro' audio clip '<unnamed>' pan must be finite and between -1 and 1 | s1 | Intro | audio_track "
          "|  |  | pan | -"}},
        {"every row at once, in order",
         [](audio_track& c) {
             c.source_audio_id = "lost";
             // A start of minus infinity gives both the finite and the negative row. There is no
             // order row, because 3 is not before minus infinity.
             c.clip_start_time = -inf_d;
             c.clip_end_time = 3.0;
             c.source_offset = nan_d;
             c.playback_speed = -inf_d;
             c.gain = nan_f;
             c.pan = -2.0f;
             c.eq_high_gain = nan_f;
         },
         {missing_song + "Beat |  | -", audio_line("clip_start_time and clip_end_time must be finite", "clip_range"),
          audio_line("clip times must not be negative", "clip_range"),
          audio_line("source_offset must be finite and non-negative", "source_offset"),
          audio_line("playback_speed must be finite and greater than zero", "playback_speed"),
          audio_line("gain must be finite and non-negative", "gain"),
          audio_line("pan must be finite and between -1 and 1", "pan"), audio_line("EQ gains must be finite", "eq")}},
    };
    project document;
    document.resources.audio_tracks.resize(1);
    document.resources.audio_tracks[0].id = "song";
    const scene_record scene = make_scene("s1", "Intro", 0.0, 30.0);
    for (const audio_case& c : cases) {
        audio_track clip;
        clip.id = "c1";
        clip.name = "Beat";
        clip.source_audio_id = "song";
        c.change(clip);
        std::vector<issue> issues;
        // The reference check runs first, so its row leads the expected list; both functions
        // append to the same vector.
        check_audio_reference(document, scene, clip, issues);
        check_audio_clip(scene, clip, issues);
        EXPECT_EQ(issue_lines(issues), c.expected) << c.name;
    }
}

// The kind is passed to the check as text and comes back in both the message and the item kind
// column, so one function serves animation and material clips.
struct clip_case {
    const char* name;
    const char* kind;
    std::function<void(timeline_clip&, scene_record&)> change;  // clip "k1" named "Swing", obj_a -> obj_b
    lines expected;
};

// The channel column is blank for every row of these clips, unlike the audio value rows.
std::string clip_line(const std::string& detail, const std::string& kind = "animation_clip") {
    return "Scene 'Intro' " + kind + " clip 'Swing' " + detail + " | s1 | Intro | " + kind + " | k1 | Swing |  | -";
}

TEST(TimelineClipChecks, ValueAndTrackRows) {
    const std::vector<clip_case> cases = {
        {"plain clip", "animation_clip", [](timeline_clip&, scene_record&) {}, {}},
        {"same existing track on both sides",
         "animation_clip",
         [](timeline_clip& c, scene_record&) { c.target_id = "obj_a"; },
         {clip_line("source_id and target_id must reference different object tracks")}},
        {"same missing track on both sides",
         "animation_clip",
         [](timeline_clip& c, scene_record&) { c.source_id = c.target_id = "ghost"; },
         {clip_line("references missing source object 'ghost'"),
          clip_line("references missing target object 'ghost'")}},
        {"empty ids",
         "material_clip",
         [](timeline_clip& c, scene_record&) {
             // An empty id has its own wording for each side. Although the two ids are equal, the
             // row about different tracks doesn't appear; the same holds for two equal ids that
             // name no track.
             c.source_id.clear();
             c.target_id.clear();
         },
         {clip_line("source_id must reference an object track", "material_clip"),
          clip_line("target_id must reference an object track", "material_clip")}},
        {"object_0 names a first track without an id",
         "animation_clip",
         [](timeline_clip& c, scene_record& s) {
             // A track without an id is addressed as object_ plus its index, so the first becomes
             // object_0. The next case shows that this name stops working once the track has an
             // id.
             s.object_tracks[0].id.clear();
             c.source_id = "object_0";
         },
         {}},
        {"object_0 does not name a first track with an id of its own",
         "animation_clip",
         [](timeline_clip& c, scene_record&) { c.source_id = "object_0"; },
         {clip_line("references missing source object 'object_0'")}},
        {"object_1 names the second track when it has no id",
         "animation_clip",
         [](timeline_clip& c, scene_record& s) {
             // The number is the track's position counted from 0, so the second track is object_1.
             s.object_tracks[1].id.clear();
             c.target_id = "object_1";
         },
         {}},
        {"timing and weight rows carry no channel",
         "material_clip",
         [](timeline_clip& c, scene_record&) {
             // 4 to 2 is reversed, and each bad value gets its own row in a fixed order: times,
             // offset, speed, weight.
             c.clip_start_time = 4.0;
             c.clip_end_time = 2.0;
             c.source_offset = -1.0;
             c.playback_speed = nan_d;
             c.blend_weight = -0.5f;
         },
         {clip_line("clip_end_time must not be earlier than clip_start_time", "material_clip"),
          clip_line("source_offset must be finite and non-negative", "material_clip"),
          clip_line("playback_speed must be finite and greater than zero", "material_clip"),
          clip_line("blend_weight must be finite and non-negative", "material_clip")}},
        {"NaN weight",
         "animation_clip",
         [](timeline_clip& c, scene_record&) { c.blend_weight = nan_f; },
         {clip_line("blend_weight must be finite and non-negative")}},
    };
    for (const clip_case& c : cases) {
        // The scene is rebuilt for each case because a change may clear the ids of its tracks.
        scene_record scene = make_scene("s1", "Intro", 0.0, 30.0);
        scene.object_tracks.resize(2);
        scene.object_tracks[0].id = "obj_a";
        scene.object_tracks[1].id = "obj_b";
        timeline_clip clip;
        clip.id = "k1";
        clip.name = "Swing";
        clip.source_id = "obj_a";
        clip.target_id = "obj_b";
        c.change(clip, scene);
        std::vector<issue> issues;
        check_timeline_clip(scene, clip, c.kind, issues);
        EXPECT_EQ(issue_lines(issues), c.expected) << c.name;
    }
}

TEST(TimelineClipChecks, UnnamedSceneAndClipUsePlaceholders) {
    scene_record scene;
    timeline_clip clip;
    clip.blend_weight = -1.0f;
    // The scene has no tracks, so the shared id "x" is missing on both sides and gives two rows.
    // They follow the weight row, which fixes the order of value checks before track checks.
    clip.source_id = clip.target_id = "x";
    std::vector<issue> issues;
    check_timeline_clip(scene, clip, "animation_clip", issues);
    // The clip's placeholder appears in the item name column as well, where an audio clip leaves
    // it blank; the scene columns stay empty.
    EXPECT_EQ(
        issue_lines(issues),
        (lines{"Scene '<unnamed>' animation_clip clip '<unnamed>' blend_weight must be finite and non-negative |  "
               "|  | animation_clip |  | <unnamed> |  | -",
               "Scene '<unnamed>' animation_clip clip '<unnamed>' references missing source object 'x' |  |  | "
               "animation_clip |  | <unnamed> |  | -",
               "Scene '<unnamed>' animation_clip clip '<unnamed>' references missing target object 'x' |  |  | "
               "animation_clip |  | <unnamed> |  | -"}));
}

// The layer has an id but no name, so the expected text shows where a message uses the stored name
// and where it falls back to the id.
struct layer_case {
    const char* name;
    std::function<void(framebuffer_layer&)> change;  // image layer "l1" without a name
    lines expected;
};

// An empty alpha adds no parameter at all, so such a keyframe stands for one without an alpha
// source.
framebuffer_layer_keyframe layer_key(double time, const std::string& alpha) {
    framebuffer_layer_keyframe key;
    key.time = time;
    if (!alpha.empty()) key.state.params.push_back({"alpha_source_texture_id", alpha});
    return key;
}

TEST(LayerTextureChecks, ImageAlphaKeyframeAndProceduralTextures) {
    // Ends just before the time column: rows about the layer itself add "-", and keyframe rows add
    // their time.
    const std::string at = " | s1 | Intro | framebuffer_layer | l1 | l1 |  | ";
    const std::vector<layer_case> cases = {
        {"image layer without a source", [](framebuffer_layer&) {}, {}},
        {"image layer with present textures",
         [](framebuffer_layer& l) {
             l.source_asset_id = "tex";
             l.params.push_back({"alpha_source_texture_id", std::string("tex")});
             l.keyframes = {layer_key(1.0, "tex")};
         },
         {}},
        {"missing image names the layer as stored, the alpha rows by its label",
         [](framebuffer_layer& l) {
             // Two separate lookups fail here, one for the image and one for the alpha source, and
             // both are reported.
             l.source_asset_id = "gone";
             l.params.push_back({"alpha_source_texture_id", std::string("mask")});
         },
         {"Scene 'Intro' framebuffer layer '' references missing image texture 'gone'" + at + "-",
          "Scene 'Intro' framebuffer layer 'l1' references missing alpha source texture 'mask'" + at + "-"}},
        {"a non-string alpha parameter reads as empty",
         [](framebuffer_layer& l) {
             // An integer where a texture id belongs counts as no id, so there is nothing to look
             // up and no issue.
             l.params.push_back({"alpha_source_texture_id", 7});
         },
         {}},
        {"keyframe alpha sources, each with its time",
         [](framebuffer_layer& l) {
             // The message gives the time with three decimals (1.500s) while the time column holds
             // the plain value (1.5). The keyframe at 2.0 has no alpha source and is passed over,
             // and a negative time is not this check's concern.
             l.keyframes = {layer_key(1.5, "k_mask"), layer_key(2.0, ""), layer_key(-0.25, "x")};
         },
         {"Scene 'Intro' framebuffer layer 'l1' keyframe 1.500s references missing alpha source texture 'k_mask'" + at +
              "1.5",
          "Scene 'Intro' framebuffer layer 'l1' keyframe -0.250s references missing alpha source texture 'x'" + at +
              "-0.25"}},
        {"procedural layer: its texture only, never the alpha rows",
         [](framebuffer_layer& l) {
             // Alpha sources are set on both the layer and a keyframe, and both are missing, so
             // the single expected row shows that this source type ignores them.
             l.source_type = framebuffer_layer_source_type::procedural_effect;
             l.source_asset_id = "noise";
             l.params.push_back({"alpha_source_texture_id", std::string("mask")});
             l.keyframes = {layer_key(1.0, "k_mask")};
         },
         {"Scene 'Intro' framebuffer layer 'l1' references missing procedural texture 'noise'" + at + "-"}},
        {"3D scene layer names nothing",
         [](framebuffer_layer& l) {
             // Every id here is unknown, yet none is looked up, because the source type decides
             // which references count.
             l.source_type = framebuffer_layer_source_type::scene_3d;
             l.source_asset_id = "gone";
             l.params.push_back({"alpha_source_texture_id", std::string("mask")});
         },
         {}},
    };
    project document;
    document.resources.textures.resize(1);
    document.resources.textures[0].id = "tex";
    const scene_record scene = make_scene("s1", "Intro", 0.0, 30.0);
    for (const layer_case& c : cases) {
        framebuffer_layer layer;
        layer.id = "l1";
        c.change(layer);
        std::vector<issue> issues;
        check_layer_texture_references(document, scene, layer, issues);
        EXPECT_EQ(issue_lines(issues), c.expected) << c.name;
    }
}

TEST(ObjectAssetReference, MissingAssetIsReportedAndNoAssetReturned) {
    project document;
    document.resources.object_assets.resize(1);
    document.resources.object_assets[0].id = "cube";
    const scene_record scene = make_scene("s1", "Intro", 0.0, 30.0);
    object_track track;
    track.id = "t1";
    track.mesh_asset_id = "cube";
    std::vector<issue> issues;
    // The result points at the entry inside the document, so it is valid only until object_assets
    // is resized. Comparing addresses shows that no copy is returned.
    EXPECT_EQ(check_object_asset_reference(document, scene, track, issues), &document.resources.object_assets[0]);
    EXPECT_TRUE(issues.empty());

    // An empty asset id is reported like an unknown one, unlike an image layer, which may leave
    // its source empty. Callers must expect a null result in both cases.
    for (const char* missing : {"sphere", ""}) {
        track.mesh_asset_id = missing;
        // The check appends to the vector, so without this the second pass would still hold the
        // first one's issue.
        issues.clear();
        EXPECT_EQ(check_object_asset_reference(document, scene, track, issues), nullptr);
        // Track name as stored in the message, its label as the item name.
        EXPECT_EQ(issue_lines(issues), lines{"Scene 'Intro' object track '' references missing object asset '" +
                                             std::string(missing) + "' | s1 | Intro | object | t1 | t1 |  | -"});
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::project_validation
