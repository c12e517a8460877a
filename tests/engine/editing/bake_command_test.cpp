/*
 * Tests the command that bakes a track's modifiers into plain keyframes over a time range. Each
 * case builds a new project, runs a command through the fixture and inspects the result and the
 * track. They cover which times are sampled, that sampled values match the track as it was before
 * the bake, and that a refused bake leaves the project text unchanged.
 */
#include "editing_fixture.h"

#include "engine/editing/bake_command.h"
#include "engine/timeline/track_sampling.h"

#include <cmath>
#include <limits>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

using editing_test::ref;
using editing_test::run;
using tk = timeline_target_kind;

modifier sine_on_y() {
    modifier m;
    m.id = "wobble";
    m.type = modifier_type::sine;
    m.channel = modifier_channel::position_y;
    m.amplitude = 2.0f;
    m.frequency = 0.5f;
    return m;
}

// Scene "s" holds an object "obj" with a sine modifier and a camera with none.
project bakeable_project() {
    project p;
    scene_record s = editing_test::scene("s", 0, 10);
    object_track obj;
    obj.id = "obj";
    obj.interpolation = interpolation_mode::step;
    object_keyframe k;
    k.position[0] = 3.0f;
    obj.keyframes = {k};
    obj.modifiers = {sine_on_y()};
    s.object_tracks.push_back(obj);
    // The camera gets no id here, and the refusal cases reach it as 'camera_0'.
    s.camera_tracks.resize(1);
    light_track light;
    light.id = "lamp";
    // The lamp's only modifier is switched off, which shows that a bake looks at whether modifiers
    // exist and not at whether they are enabled.
    modifier off = sine_on_y();
    off.enabled = false;
    light.modifiers = {off};
    s.light_tracks.push_back(light);
    p.scenes.push_back(s);
    p.scenes.push_back(editing_test::scene("", 10, 20));
    return p;
}

std::vector<double> key_times(const object_track& t) {
    std::vector<double> out;
    for (const auto& k : t.keyframes) out.push_back(k.time);
    return out;
}

TEST(BakeCommand, SampleCountsAndEndSample) {
    struct row {
        double start, end, step;
        std::vector<double> times;
    };
    // Times are start + i * step, with the end added when the grid misses it: step 0.3 gives four
    // grid times up to 0.8999999999999999 and then 1. The values must match to the last bit.
    // Adding 0.1 repeatedly would reach 0.7999999999999999 where the table has 0.8, so a running
    // sum fails the last row. An empty range gives a single key.
    const row rows[] = {
        {0, 1, 0.25, {0, 0.25, 0.5, 0.75, 1}},
        {0, 1, 0.3, {0, 0.3, 0.6, 0.8999999999999999, 1}},
        {2, 2, 1, {2}},
        {0, 1, 0.1, {0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001, 0.7000000000000001, 0.8, 0.9, 1}},
    };
    for (const row& r : rows) {
        project p = bakeable_project();
        const timeline_command_result result =
            run(p, make_bake_channel_command(ref("s", "obj", tk::object), r.start, r.end, r.step, true));
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.change_kind, timeline_change_kind::transform);
        EXPECT_EQ(key_times(p.scenes[0].object_tracks[0]), r.times) << r.step;
    }
}

TEST(BakeCommand, SamplesTheTrackAsItWasAndCommitsLinear) {
    project p = bakeable_project();
    // This must be a copy: the bake rewrites the track inside p, and the expected values have to
    // come from the unbaked one.
    const object_track original = p.scenes[0].object_tracks[0];
    ASSERT_TRUE(run(p, make_bake_channel_command(ref("s", "obj", tk::object), 0, 2, 0.5, false)).ok);
    const object_track& baked = p.scenes[0].object_tracks[0];
    EXPECT_EQ(baked.interpolation, interpolation_mode::linear);
    ASSERT_EQ(baked.modifiers.size(), 1u) << "kept when asked";
    for (const object_keyframe& k : baked.keyframes) {
        const object_state expected = sample_object_track(original, 0, k.time);
        EXPECT_EQ(k.position[0], expected.transform.position[0]);
        EXPECT_EQ(k.position[1], expected.transform.position[1]) << k.time;
        EXPECT_TRUE(k.active);
    }
    // The loop would also pass if sampling ignored the modifier, since both sides would then
    // agree. This line shows that the sine reached the keys.
    EXPECT_NE(baked.keyframes[1].position[1], baked.keyframes[0].position[1]) << "the sine moved it";

    ASSERT_TRUE(run(p, make_bake_channel_command(ref("s", "lamp", tk::light), 0, 1, 1, true)).ok)
        << "disabled modifiers still bake";
    // The last argument of the command decides what happens to the modifiers: true removes them
    // after the bake, false keeps them as in the first half.
    EXPECT_TRUE(p.scenes[0].light_tracks[0].modifiers.empty());
}

TEST(BakeCommand, RefusalsChangeNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        const char* what;
        timeline_command command;
        std::string message;
    };
    const auto obj = ref("s", "obj", tk::object);
    // The three size rows trace the count. From 0 to 1000000 by 1 there are 1000001 samples. From
    // 0 to 499999.75 by 0.5 the grid gives 1000000 samples up to 499999.5, and the added end makes
    // one more. The range to 5e9 needs 5000000001, which a 32-bit count would wrap to a smaller
    // number.
    const row rows[] = {
        {"scene by stored id only", make_bake_channel_command(ref("scene_1", "x", tk::object), 0, 1, 1, true),
         "No target scene 'scene_1' for bake_channel"},
        {"layer target", make_bake_channel_command(ref("s", "x", tk::framebuffer_layer), 0, 1, 1, true),
         "Unsupported bake target kind 'framebuffer_layer'"},
        {"unknown track", make_bake_channel_command(ref("s", "nope", tk::camera), 0, 1, 1, true),
         "No target track 'nope' for bake_channel"},
        {"reversed range", make_bake_channel_command(obj, 2, 1, 1, true),
         "Bake range end must be greater than or equal to start"},
        {"zero step", make_bake_channel_command(obj, 0, 1, 0, true), "Bake step must be positive and finite"},
        {"NaN step", make_bake_channel_command(obj, 0, 1, std::nan(""), true), "Bake step must be positive and finite"},
        {"infinite step", make_bake_channel_command(obj, 0, 1, inf, true), "Bake step must be positive and finite"},
        {"no modifiers", make_bake_channel_command(ref("s", "camera_0", tk::camera), 0, 1, 1, true),
         "Track has no procedural modifiers to bake"},
        {"infinite end", make_bake_channel_command(obj, 0, inf, 1, true), "Bake range must be finite"},
        {"NaN start", make_bake_channel_command(obj, std::nan(""), 1, 1, true), "Bake range must be finite"},
        {"one sample too many", make_bake_channel_command(obj, 0, 1000000, 1, true),
         "Bake would create 1000001 keyframes; at most 1000000 are allowed"},
        {"with the end sample", make_bake_channel_command(obj, 0, 499999.75, 0.5, true),
         "Bake would create 1000001 keyframes; at most 1000000 are allowed"},
        {"a count past 32 bits", make_bake_channel_command(obj, 0, 5e9, 1, true),
         "Bake would create 5000000001 keyframes; at most 1000000 are allowed"},
    };
    for (const row& r : rows) {
        project p = bakeable_project();
        // Comparing the whole project as text also catches a partial write outside the addressed
        // track.
        const std::string before = editing_test::text_of(p);
        const timeline_command_result result = run(p, r.command);
        EXPECT_FALSE(result.ok) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        EXPECT_EQ(editing_test::text_of(p), before) << r.what;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine
