/*
 * Checks what evaluating a single scene yields, using small projects built in memory with values
 * that can be worked out by hand. The builders make tracks and clips, one_scene puts them into a
 * scene that starts at 10, and eval evaluates that scene, so a time of 12 means local time 2.
 * Track keys are compared with the clamped timeline time, while clip ranges count from the start
 * of the scene; the two must not be mixed up when adding cases. Other tests call the sampling and
 * blending functions directly, where no scene is needed.
 */
#include "engine/assets/resource_manager.h"
#include "engine/timeline/clip_blending.h"
#include "engine/timeline/object_material.h"
#include "engine/timeline/scene_evaluation.h"

#include "core/owned_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

// A track with a single key, which holds from key_time on; before that the object is absent.
// Position and scale get the same x, so a transform blend has a known number to work on.
e::object_track object(const std::string& id, float x, double key_time = 0.0, bool active = true) {
    e::object_track t;
    t.id = id;
    t.name = id + "_name";
    e::object_keyframe k;
    k.time = key_time;
    k.position[0] = x;
    k.scale[0] = x;
    k.active = active;
    t.keyframes = {k};
    return t;
}

// The blend modes used in these tests are 0 for replace, 1 for additive and 2 for multiply. With
// the default times the end is not after the start, which makes the clip open-ended from local
// time 0.
e::timeline_clip clip(const std::string& source, const std::string& target, int mode, float weight,
                      double start = 0.0, double end = 0.0) {
    e::timeline_clip c;
    c.id = source + ">" + target;
    c.source_id = source;
    c.target_id = target;
    c.blend_mode = mode;
    c.blend_weight = weight;
    c.clip_start_time = start;
    c.clip_end_time = end;
    return c;
}

// One scene from start 10 to 20 holding the given record lists.
e::project one_scene(const e::scene_record& content) {
    e::project p;
    e::scene_record s = content;
    // Identity and times are set after the copy, so whatever the caller put in these fields of
    // content is overwritten.
    s.id = "main";
    s.name = "Main";
    s.start_time = 10.0;
    s.end_time = 20.0;
    p.scenes = {s};
    return p;
}

// Evaluates scene 0 at a timeline time, not a local one. Without defaults there is no resource
// manager, so texture bindings are not checked.
pb::evaluated_scene_state eval(const e::project& p, double t, pb::scene_evaluation_defaults d = {}) {
    return pb::evaluate_scene(p, 0, t, d);
}

TEST(SceneEvaluation, OutOfRangeAndDisabledScenesGiveMessages) {
    e::project p = one_scene({});
    // The project has one scene, so index 3 does not exist. There is no range to clamp to either,
    // and the time comes back as it was given.
    auto s = pb::evaluate_scene(p, 3, 4.0, {});
    EXPECT_FALSE(s.has_scene);
    EXPECT_EQ(s.timeline.messages, std::vector<std::string>{"Scene index 3 is out of range"});
    EXPECT_EQ(s.timeline.clamped_time, 4.0);
    p.scenes[0].enabled = false;
    // A scene without an id is reported under a name made from its index, so the message still
    // tells which one is meant.
    p.scenes[0].id.clear();
    s = eval(p, 12.0);
    EXPECT_FALSE(s.has_scene);
    EXPECT_EQ(s.timeline.scene_id, "scene_0");
    EXPECT_EQ(s.timeline.messages, std::vector<std::string>{"Scene 'scene_0' is disabled"});
}

// One evaluation past the end of the scene covers clamping, the choice among several tracks and
// the skipping of inactive ones. A second one inside the scene shows what changes when a key is
// not reached yet or no post track is active.
TEST(SceneEvaluation, TracksSampleAtTheClampedTimeAndTheFirstActiveOneWins) {
    e::scene_record content;
    e::postprocess_track off_post;  // its only key is inactive
    off_post.keyframes.resize(1);
    off_post.keyframes[0].active = false;
    off_post.keyframes[0].blur_level = 9.0f;
    e::postprocess_track post_a;
    post_a.keyframes.resize(1);
    post_a.keyframes[0].blur_level = 1.0f;
    post_a.keyframes[0].fake_phong_intensity = 0.25f;
    e::postprocess_track post_b = post_a;
    post_b.keyframes[0].blur_level = 2.0f;
    content.postprocess_tracks = {off_post, post_a, post_b};
    // Its key at 30 is compared with the clamped time 20, not with the requested 50. Sampling at
    // the unclamped time would switch this light on.
    e::light_track late_light;  // first key after the scene's end
    late_light.keyframes.resize(1);
    late_light.keyframes[0].time = 30.0;
    e::light_track light;
    light.name = "sun";
    light.keyframes.resize(1);
    light.keyframes[0].intensity = 2.0f;
    content.light_tracks = {late_light, light};
    content.object_tracks = {object("a", 1.0f), object("hidden", 2.0f, 0.0, false), object("late", 3.0f, 19.0)};
    e::project p = one_scene(content);
    // Differs from the blur values of all the tracks, so the result shows whether a track or the
    // project supplied it.
    p.settings.post_blur_level = 7.0f;

    auto s = eval(p, 50.0);  // clamped to 20
    EXPECT_TRUE(s.has_scene);
    EXPECT_EQ(s.timeline.clamped_time, 20.0);
    EXPECT_EQ(s.timeline.local_time, 10.0);
    EXPECT_EQ(s.timeline.scene_id, "main");
    EXPECT_EQ(s.timeline.scene_name, "Main");
    // The value 9 would mean that the inactive key was used, 2 that a later track overrode the
    // first active one, and 7 that the tracks were ignored.
    EXPECT_EQ(s.post.blur_level, 1.0f);
    // The post values of the winning track are also written back into the settings, which
    // therefore differ from those of the project.
    EXPECT_EQ(s.settings.fake_phong_intensity, 0.25f);
    ASSERT_EQ(s.lights.size(), 1u);
    EXPECT_EQ(s.light_names, std::vector<std::string>{"sun"});
    EXPECT_EQ(s.lights[0].intensity, 2.0f);
    EXPECT_TRUE(s.settings.active_lighting);
    // Absent objects leave no gap: "late" is the third track but the second object. An index into
    // s.objects is not a track index.
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.objects[0].id, "a");
    EXPECT_EQ(s.objects[0].name, "a_name");
    EXPECT_EQ(s.objects[0].time, 20.0);
    EXPECT_EQ(s.objects[1].id, "late");
    EXPECT_EQ(s.objects[1].position[0], 3.0f);
    EXPECT_EQ(s.timeline.object_count, 2);
    EXPECT_EQ(s.timeline.light_count, 1);

    // Before the late object's key it is absent; without an active post track the project's values hold.
    p.scenes[0].postprocess_tracks = {off_post};
    s = eval(p, 12.0);
    EXPECT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.post.blur_level, 7.0f);
    EXPECT_EQ(s.post.fake_phong_intensity, s.settings.fake_phong_intensity);
}

TEST(SceneEvaluation, CameraFallsBackToTheDefaultsAndTheBuiltInCamera) {
    // This scene has no camera track, so the camera comes from the defaults until a track is added
    // at the end.
    e::project p = one_scene({});
    pb::scene_evaluation_defaults d;
    d.camera.position = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(eval(p, 12.0, d).camera.position, (velmar::gamedev::core::vec3{1, 2, 3}));
    // One unusable field rejects the whole default camera. The position goes back to 0, 2, 4 as
    // well, instead of keeping 1, 2, 3 with a repaired near plane.
    d.camera.near = 0.0f;
    const auto cam = eval(p, 12.0, d).camera;
    EXPECT_EQ(cam.position, (velmar::gamedev::core::vec3{0, 2, 4}));
    EXPECT_EQ(cam.target, (velmar::gamedev::core::vec3{0, 0, 0}));
    EXPECT_EQ(cam.fov, 60.0f);
    EXPECT_EQ(cam.near, 0.1f);
    // NaN needs a case of its own, because a test such as near <= 0 is false for it and would let
    // it through.
    d.camera.near = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(eval(p, 12.0, d).camera.near, 0.1f);

    // A track is used even though the defaults still hold the NaN near plane; they matter only
    // when no track supplies the camera.
    e::camera_track track;
    track.keyframes.resize(1);
    track.keyframes[0].fov = 45.0f;
    p.scenes[0].camera_tracks = {track};
    EXPECT_EQ(eval(p, 12.0, d).camera.fov, 45.0f);
}

TEST(SceneEvaluation, AnimationClipsBlendFreshlySampledSourcesInListOrder) {
    e::scene_record content;
    // "src" is keyed only from 100 s: never active in the scene, still a source.
    content.object_tracks = {object("target", 10.0f), object("src", 2.0f, 100.0), object("other", 4.0f)};
    // Each case blends one clip onto the target's x of 10, and x is the expected position
    // afterwards. Status and applied are checked too, since a blend with no effect and a blend
    // that did not happen both leave 10.
    struct row {
        const char* what;
        e::timeline_clip clip;
        float x;
        bool applied;
        const char* status;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With the source at 2, replace at half weight gives 10 + (2 - 10) * 0.5 = 6 and additive at 3
    // gives 10 + 2 * 3 = 16. Multiply at 2 moves from 10 towards 10 * 2 = 20 by twice the
    // distance, which gives 30. Only replace caps the weight at 1. NaN and negative weights count
    // as 0, yet the blend is still reported as applied.
    const row rows[] = {
        {"replace half", clip("src", "target", 0, 0.5f), 6.0f, true, "applied object transform blend"},
        {"replace capped at 1", clip("src", "target", 0, 3.0f), 2.0f, true, "applied object transform blend"},
        {"additive uncapped", clip("src", "target", 1, 3.0f), 16.0f, true, "applied object transform blend"},
        {"multiply uncapped", clip("src", "target", 2, 2.0f), 30.0f, true, "applied object transform blend"},
        {"unknown mode replaces", clip("src", "target", 9, 0.5f), 6.0f, true, "applied object transform blend"},
        {"NaN weight adds nothing", clip("src", "target", 1, nan), 10.0f, true, "applied object transform blend"},
        {"negative weight adds nothing", clip("src", "target", 1, -2.0f), 10.0f, true,
         "applied object transform blend"},
        {"missing target", clip("src", "nobody", 0, 1.0f), 10.0f, false, "target object not active"},
        {"missing source", clip("nobody", "target", 0, 1.0f), 10.0f, false, "source object not found"},
    };
    for (const row& r : rows) {
        content.animation_clips = {r.clip};
        const auto s = eval(one_scene(content), 12.0);
        ASSERT_EQ(s.clip_blends.size(), 1u) << r.what;
        // Object 0 is the target in every case: it is the first track, and the source is not
        // active at this time.
        EXPECT_FLOAT_EQ(s.objects[0].position[0], r.x) << r.what;
        EXPECT_EQ(s.clip_blends[0].applied, r.applied) << r.what;
        EXPECT_EQ(s.clip_blends[0].status, r.status) << r.what;
        EXPECT_EQ(s.clip_blends[0].kind, 0) << r.what;
        EXPECT_EQ(s.timeline.animation_clip_count, 1) << r.what;
    }

    // Two clips on one target: the second blends over the first's result, from the fresh source.
    content.animation_clips = {clip("src", "target", 0, 0.5f), clip("other", "target", 1, 1.0f)};
    // The first clip moves x from 10 to 6; the second adds the 4 of "other" to that 6 and not to
    // the sampled 10. Swapping the clips would give 14 and then 8, so list order is part of the
    // result.
    auto s = eval(one_scene(content), 12.0);
    EXPECT_FLOAT_EQ(s.objects[0].position[0], 10.0f);  // 6 + 4
    EXPECT_EQ(s.clip_blends.size(), 2u);

    // Clip activity on local time: start 2 end 2 is open-ended; disabled clips never run.
    content.animation_clips = {clip("src", "target", 0, 1.0f, 2.0, 2.0)};
    // Local time 1.9999995 already counts as having reached the start at 2, so a rounding error
    // does not drop the first frame. The next line shows that the tolerance is below a hundredth
    // of a second.
    EXPECT_EQ(eval(one_scene(content), 12.0 - 5e-7).animation_clips.size(), 1u);
    EXPECT_EQ(eval(one_scene(content), 11.99).animation_clips.size(), 0u);
    EXPECT_EQ(eval(one_scene(content), 19.5).animation_clips.size(), 1u);
    content.animation_clips = {clip("src", "target", 0, 1.0f, 2.0, 5.0)};
    // The end moves forward by a tolerance as well: at local time 4.999998 the clip still runs, at
    // 4.9999995 it is over. The end is therefore exclusive, and a clip that ends at 5 does not
    // show in a frame at 5.
    EXPECT_EQ(eval(one_scene(content), 15.0 - 2e-6).animation_clips.size(), 1u);
    EXPECT_EQ(eval(one_scene(content), 15.0 - 5e-7).animation_clips.size(), 0u);
    content.animation_clips[0].enabled = false;
    EXPECT_EQ(eval(one_scene(content), 13.0).animation_clips.size(), 0u);
}

// Clip time is the time since the start, times the speed, plus the offset: (5 - 2) * 2 + 0.5 =
// 6.5. The loop flag is set to show that it has no influence here, unlike with audio clips.
TEST(SceneEvaluation, ClipTimeUsesSpeedAndOffsetWithoutWrapping) {
    e::timeline_clip c = clip("a", "b", 0, 1.0f, 2.0, 0.0);
    c.playback_speed = 2.0;
    c.source_offset = 0.5;
    c.loop = true;
    EXPECT_DOUBLE_EQ(pb::evaluate_clip(c, 5.0).clip_time, 6.5);
    c.playback_speed = 0.0;  // counts as 1
    EXPECT_DOUBLE_EQ(pb::evaluate_clip(c, 5.0).clip_time, 3.5);
    // 3 - 10 would give -7; clip time is held at 0 instead of running before the beginning of the
    // source.
    c.source_offset = -10.0;
    EXPECT_DOUBLE_EQ(pb::evaluate_clip(c, 5.0).clip_time, 0.0);
    // The function does not ask whether the clip is active. A time before the start is accepted
    // and handed back unchanged as the scene time.
    EXPECT_DOUBLE_EQ(pb::evaluate_clip(c, 1.0).scene_time, 1.0);

    // An infinite weight becomes 0 and not 1: a number that is not finite counts as no weight at
    // all, while a large finite one is capped.
    EXPECT_EQ(pb::sanitize_blend_weight(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(pb::sanitize_blend_weight(3.0f), 1.0f);
    EXPECT_EQ(pb::sanitize_blend_weight(-1.0f), 0.0f);
    // Additive weights have no upper cap, so infinity has to be caught separately; the base value
    // 2 stays as it is instead of turning infinite.
    EXPECT_EQ(pb::blend_value(2.0f, 5.0f, std::numeric_limits<float>::infinity(), 1), 2.0f);
}

// The clip starts at local time 1 and refers to a resource entry, which supplies the name, the
// path and, where the clip has none, the length. The table varies lengths, looping and speed, and
// the end of the test covers how the entry is found.
TEST(SceneEvaluation, AudioClipsPlayAtTheirPositionAndLoopsWrap) {
    e::project p = one_scene({});
    e::audio_track entry;
    entry.id = "theme";
    entry.name = "Theme";
    entry.path = "audio/theme.wav";
    entry.decoded.duration = 4.0;
    p.resources.audio_tracks = {entry};
    e::audio_track c;
    c.id = "clip";
    c.source_audio_id = "theme";
    c.clip_start_time = 1.0;
    c.loop = true;
    p.scenes[0].audio_clips = {c};

    struct row {
        const char* what;
        double own_duration;
        double entry_duration;
        bool loop;
        double speed;
        double u;
        double position;
        double duration;
    };
    // At local time 6 the clip has played for 5 seconds, so a length of 4 wraps to 1 and a length
    // of 3 to 2. In the third case the two lengths part: the clip's own 3 is used for wrapping,
    // while the reported duration is the entry's 4. At speed 2, local time 3 gives (3 - 1) * 2 =
    // 4.
    const row rows[] = {
        {"own duration wraps", 4.0, 0.0, true, 1.0, 6.0, 1.0, 4.0},
        {"the entry's length wraps a clip without its own", 0.0, 4.0, true, 1.0, 6.0, 1.0, 4.0},
        {"the clip's own length goes first", 3.0, 4.0, true, 1.0, 6.0, 2.0, 4.0},
        {"no length anywhere: no wrap", 0.0, 0.0, false, 1.0, 6.0, 5.0, 0.0},
        {"not looping: no wrap", 0.0, 4.0, false, 1.0, 6.0, 5.0, 4.0},
        {"speed 0 plays at 1", 0.0, 0.0, false, 0.0, 3.0, 2.0, 0.0},
        {"speed 2", 0.0, 0.0, false, 2.0, 3.0, 4.0, 0.0},
        {"before its start", 0.0, 0.0, false, 1.0, 1.0, 0.0, 0.0},
    };
    for (const row& r : rows) {
        // Each case changes its own copy, so the project keeps the values set above for the checks
        // after the loop.
        e::project q = p;
        q.resources.audio_tracks[0].decoded.duration = r.entry_duration;
        e::audio_track& a = q.scenes[0].audio_clips[0];
        a.decoded.duration = r.own_duration;
        a.loop = r.loop;
        a.playback_speed = r.speed;
        // u is local time, and the scene starts at 10.
        const auto s = eval(q, 10.0 + r.u);
        ASSERT_EQ(s.audio_clips.size(), 1u) << r.what;
        EXPECT_NEAR(s.audio_clips[0].position, r.position, 1e-9) << r.what;
        EXPECT_DOUBLE_EQ(s.audio_clips[0].duration, r.duration) << r.what;
    }

    // The state is kept in a variable because the reference on the next line points into it.
    const auto s = eval(p, 13.0);
    const pb::evaluated_audio_clip& a = s.audio_clips[0];
    EXPECT_EQ(a.source_id, "theme");
    EXPECT_EQ(a.name, "Theme");
    EXPECT_EQ(a.path, "audio/theme.wav");
    EXPECT_EQ(a.scene_time, 3.0);
    EXPECT_EQ(s.timeline.audio_clip_count, 1);

    // A clip without a source id plays the entry of its own id; no entry keeps its own fields.
    p.scenes[0].audio_clips[0].source_audio_id.clear();
    p.scenes[0].audio_clips[0].name = "Mine";
    p.scenes[0].audio_clips[0].path = "mine.wav";
    // The clip is copied out on purpose: a reference into the temporary state would dangle after
    // this statement.
    const auto own = eval(p, 13.0).audio_clips[0];
    EXPECT_EQ(own.source_id, "clip");
    EXPECT_EQ(own.name, "Mine");
    EXPECT_EQ(own.path, "mine.wav");
}

// The keys are listed out of order with an inactive one between them, so sampling can rely neither
// on the list order nor on every key taking part.
TEST(SceneEvaluation, AudioControlKeysInterpolateLinearly) {
    e::audio_track c;
    c.gain = 0.3f;
    // Without control keys the clip's own values apply.
    EXPECT_EQ(pb::sample_audio_controls(c, 1.0).gain, 0.3f);
    e::audio_control_keyframe k0;
    k0.time = 4.0;
    k0.gain = 1.0f;
    k0.source_offset = 2.0;
    e::audio_control_keyframe k1 = k0;
    k1.time = 2.0;
    k1.gain = 0.0f;
    k1.source_offset = 0.0;
    e::audio_control_keyframe off = k0;
    off.time = 3.0;
    off.gain = 50.0f;
    off.active = false;
    c.control_keyframes = {k0, off, k1};
    // Before the first key its value holds, and after the last one too. First means earliest in
    // time, which is k1 at 2 although it is last in the list.
    EXPECT_EQ(pb::sample_audio_controls(c, 0.0).gain, 0.0f);
    // Halfway between the keys at 2 and 4. The inactive key sits exactly at 3, and its gain of 50
    // would show if it were used.
    EXPECT_FLOAT_EQ(pb::sample_audio_controls(c, 3.0).gain, 0.5f);
    // 3.5 is three quarters of the way from 2 to 4, and 0.75 * 2 = 1.5.
    EXPECT_DOUBLE_EQ(pb::sample_audio_controls(c, 3.5).source_offset, 1.5);
    EXPECT_EQ(pb::sample_audio_controls(c, 9.0).gain, 1.0f);
}

// Alpha and glow get the same number, so a test can compare how a byte and a float come out of the
// same interpolation.
e::material_keyframe material_key(double time, std::uint8_t alpha, const std::string& shader) {
    e::material_keyframe k;
    k.time = time;
    k.alpha = alpha;
    k.shader_id = shader;
    k.glow_strength = static_cast<float>(alpha);
    return k;
}

// A track's own material applies until there is at least one active material key; from then on the
// keys decide. The keys are given out of order here as well.
TEST(ObjectMaterial, KeysInterpolateFloatsAndHoldStrings) {
    e::object_track track = object("o", 0.0f);
    track.shader_id = "own";
    EXPECT_EQ(pb::sample_object_material(track, 1.0).shader_id, "own");
    auto inactive = material_key(0.0, 9, "x");
    inactive.active = false;
    track.material_keyframes = {inactive};
    EXPECT_EQ(pb::sample_object_material(track, 1.0).shader_id, "own");

    track.material_keyframes = {material_key(2.0, 255, "second"), material_key(0.0, 0, "first")};
    auto m = pb::sample_object_material(track, 1.0);
    // Halfway between 0 and 255 is 127.5. Alpha is rounded to 128, not cut to 127, while the float
    // glow keeps the fraction.
    EXPECT_EQ(m.alpha, 128);
    // Ids cannot be mixed, so the earlier key's id holds until the next key is reached at exactly
    // 2.
    EXPECT_EQ(m.shader_id, "first");
    EXPECT_FLOAT_EQ(m.glow_strength, 127.5f);
    EXPECT_EQ(pb::sample_object_material(track, 2.0).shader_id, "second");
    EXPECT_EQ(pb::sample_object_material(track, 7.0).alpha, 255);
    EXPECT_EQ(pb::sample_object_material(track, -1.0).alpha, 0);
    // A key with a NaN time has no place in the order and is left out. If it took part, it could
    // come last and supply the id here.
    track.material_keyframes.push_back(material_key(std::nan(""), 7, "nan"));
    EXPECT_EQ(pb::sample_object_material(track, 7.0).shader_id, "second");
}

TEST(ObjectMaterial, ClipBlendsSwitchIdsOnlyForStrongReplaceClips) {
    // Mix and scale lie outside their limits on purpose, so each case also shows that the blended
    // result is clamped.
    pb::object_material_values src;
    src.alpha = 128;
    src.shader_id = "bump";
    src.bump_texture_id = "rock";
    src.glow_strength = 3.0f;
    src.caustics_mix = 5.0f;
    src.caustics_scale = -4.0f;
    struct row {
        int mode;
        float weight;
        std::uint8_t alpha;
        const char* shader;
        float glow;
    };
    // The object starts with alpha 255 and glow 1. Replace at 0.4 gives 255 - 127 * 0.4 = 204.2,
    // so 204, and at 0.5 it gives 191.5, rounded to 192. Weight 7 is capped at 1. Additive alpha
    // stops at 255. The ids change from a weight of 0.5 on, and in replace mode only: a full
    // multiply or additive blend keeps the object's own.
    for (const row r : {row{0, 0.4f, 204, "", 1.8f}, row{0, 0.5f, 192, "bump", 2.0f}, row{0, 7.0f, 128, "bump", 3.0f},
                        row{2, 1.0f, 128, "", 3.0f}, row{1, 1.0f, 255, "", 4.0f}, row{1, 0.5f, 255, "", 2.5f}}) {
        // A new object for each case, because the blend changes it in place.
        pb::evaluated_object o;
        pb::apply_material_blend(o, src, r.weight, r.mode);
        EXPECT_EQ(o.alpha, r.alpha) << r.mode << " " << r.weight;
        EXPECT_EQ(o.shader_id, r.shader) << r.mode << " " << r.weight;
        // Shader and texture ids switch together; a new shader with the old texture would be a
        // mixture neither side asked for.
        EXPECT_EQ(o.bump_texture_id, std::string(r.shader).empty() ? "" : "rock");
        EXPECT_FLOAT_EQ(o.glow_strength, r.glow) << r.mode << " " << r.weight;
        EXPECT_GE(o.caustics_scale, 0.001f);
        EXPECT_LE(o.caustics_mix, 1.0f);
    }
}

// One pixel is enough, since the binding test only asks whether a texture of that id is stored.
velmar::gamedev::core::pixel_data tiny_image() { return velmar::gamedev::core::allocate_pixels(1, 1); }

// The first object finds its texture through the parameters of its mesh asset, the second one
// fails twice. Together they cover requested, resolved and missing bindings in one evaluation.
TEST(ObjectMaterial, BindingsAreCountedAndMissingTexturesDescribed) {
    e::scene_record content;
    e::object_track bump = object("rock", 1.0f);
    bump.mesh_asset_id = "boulder";
    bump.shader_id = "bump";
    e::object_track env = object("mirror", 1.0f);
    env.mesh_asset_id = "nothing";
    env.shader_id = "env_mapped_reflection";
    env.env_texture_id = "absent";
    env.caustics_enabled = true;
    content.object_tracks = {bump, env};
    e::project p = one_scene(content);
    e::object_asset asset;
    asset.id = "boulder";
    // "waves" is not stored, yet it must not be reported: the rock has no caustics enabled, so
    // that binding is never requested.
    asset.params = {{"texture", std::string("stone")}, {"caustics_texture", std::string("waves")}};
    e::object_asset other;
    other.id = "other";
    // The asset in use comes second, so its index 1 can be told apart from the 0 that an unknown
    // asset id gives. An index of 0 alone does not prove that an asset was found.
    p.resources.object_assets = {other, asset};

    velmar::gamedev::engine::assets::resource_manager resources;
    resources.store_texture("stone", tiny_image());
    pb::scene_evaluation_defaults d;
    d.resources = &resources;
    auto s = eval(p, 12.0, d);
    ASSERT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.objects[0].mesh_asset_index, 1u);
    EXPECT_EQ(s.objects[0].bump_texture_id, "stone");
    EXPECT_EQ(s.objects[1].mesh_asset_index, 0u);  // no such asset: no fallbacks
    pb::material_binding_stats expected;
    expected.bump_requests = expected.bump_resolved = 1;
    expected.env_requests = expected.env_missing = 1;
    expected.caustics_requests = expected.caustics_missing = 1;
    EXPECT_EQ(s.binding_stats, expected);
    ASSERT_EQ(s.binding_diagnostics.size(), 2u);
    // Env comes before caustics for the same object. The caustics message ends in an empty id,
    // because neither the track nor an asset names a texture.
    EXPECT_EQ(s.binding_diagnostics[0].message,
              "Object 'mirror' material binding 'env_mapped_reflection' could not resolve texture 'absent'");
    EXPECT_EQ(s.binding_diagnostics[1].binding, "caustics");
    EXPECT_EQ(s.binding_diagnostics[1].message, "Object 'mirror' material binding 'caustics' could not resolve texture ''");

    // The env fallback order, and caustics from its own parameter.
    pb::evaluated_object o;
    o.shader_id = "env_mapped_reflection";
    o.caustics_enabled = true;
    // Both "texture" and "env_texture" are present, and the specific one has to win over the
    // general one, whatever their order in the list.
    pb::apply_texture_fallbacks(o, {{"texture", std::string("t")}, {"env_texture", std::string("e")},
                                    {"caustics_texture", std::string("c")}});
    EXPECT_EQ(o.env_texture_id, "e");
    EXPECT_EQ(o.caustics_texture_id, "c");

    // The same project still asks for its bindings, but with nothing to look them up in they are
    // neither counted nor reported as missing.
    s = eval(p, 12.0);  // no resource manager
    EXPECT_EQ(s.binding_stats, pb::material_binding_stats{});
    EXPECT_TRUE(s.binding_diagnostics.empty());
}

// Both clips name the same source and target, so the order of the results shows which kind ran
// first. The material clip is put in first to make clear that the order of assignment plays no
// part.
TEST(SceneEvaluation, MaterialClipsBlendAfterAnimationClips) {
    e::scene_record content;
    e::object_track target = object("target", 1.0f);
    target.alpha = 255;
    e::object_track src = object("src", 5.0f);
    src.alpha = 0;
    src.shader_id = "bump";
    content.object_tracks = {target, src};
    content.material_clips = {clip("src", "target", 0, 1.0f)};
    content.animation_clips = {clip("src", "target", 0, 1.0f)};
    const auto s = eval(one_scene(content), 12.0);
    ASSERT_EQ(s.clip_blends.size(), 2u);
    EXPECT_EQ(s.clip_blends[0].kind, 0);
    EXPECT_EQ(s.clip_blends[1].kind, 1);
    EXPECT_EQ(s.clip_blends[1].status, "applied object material blend");
    // A replace at full weight takes over everything: alpha goes from 255 to 0, the shader id
    // switches, and the position comes from the animation clip.
    EXPECT_EQ(s.objects[0].alpha, 0);
    EXPECT_EQ(s.objects[0].shader_id, "bump");
    EXPECT_EQ(s.objects[0].position[0], 5.0f);
    EXPECT_EQ(s.timeline.material_clip_count, 1);
}

}  // namespace
