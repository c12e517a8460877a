/*
 * Samples object, camera and light tracks built in memory and compares the sampled state with
 * values worked out by hand. Each test fills keyframes, attaches modifiers, asks for the state at
 * a chosen time and checks channels both touched and untouched, so a modifier leaking into another
 * channel shows up. The timing helpers for looping and fading are called directly as well, and
 * then again through a sampled track. No state passes between tests; the small builders below keep
 * the tracks short.
 */
#include "engine/timeline/modifier_timing.h"
#include "engine/timeline/track_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

namespace e = velmar::gamedev::engine;

// Uses a sine modifier as a plain offset: only the bias is set, and the exact comparisons below
// rely on the default amplitude adding nothing to it. The duration also stays at its default,
// which must not end the modifier within the 6 s after its start that the tests sample.
e::modifier constant(int channel, float value, double start = 0.0) {
    e::modifier m;
    m.type = e::modifier_type::sine;
    m.channel = channel;
    m.bias = value;
    m.start_time = start;
    m.loop = e::modifier_loop::none;
    return m;
}

// Keys are stored in the order given, without sorting, and only x is set. The last test depends on
// that to pass times that are out of order or NaN.
e::object_track object_track(std::initializer_list<std::pair<double, float>> keys) {
    e::object_track track;
    for (const auto& [time, x] : keys) {
        e::object_keyframe k;
        k.time = time;
        k.position[0] = x;
        track.keyframes.push_back(k);
    }
    return track;
}

float x_at(const e::object_track& track, double t) { return e::sample_object_track(track, 0, t).transform.position[0]; }

TEST(TrackSampling, SineModifierAddsToTheKeyframeValue) {
    e::object_track track = object_track({{0.0, 3.0f}});
    e::modifier sine;
    sine.type = e::modifier_type::sine;
    sine.channel = e::modifier_channel::position_y;
    sine.amplitude = 1.0f;
    sine.frequency = 1.0f;
    track.keyframes[0].position[1] = 2.0f;
    track.modifiers = {sine};
    // With frequency 1 the sine's argument at pi/2 s is pi/2, so the sine is 1 and y becomes 2 + 1
    // = 3. The x value must stay at its key, and the index 7 must come through unchanged.
    const auto s = e::sample_object_track(track, 7, std::numbers::pi / 2);
    EXPECT_FLOAT_EQ(s.transform.position[1], 3.0f);
    EXPECT_EQ(s.transform.position[0], 3.0f);
    EXPECT_EQ(s.mesh_asset_index, 7u);
}

TEST(TrackSampling, LoopRulesDecideTheLocalTime) {
    struct row {
        int loop;
        int repeat_count;
        double t;
        bool applied;
        double local;
    };
    // All rows use a length of 2 s. The end counts as inside: one pass still applies at 2.0, and
    // two repeats still apply at 4.0, where the local time has wrapped to 0. A repeat count of 0
    // acts as one pass, so 1.5 applies and 2.5 does not. Repeating forever at 7.5 leaves 7.5 - 3 *
    // 2 = 1.5. The unknown rule 7 does not apply past the first pass.
    const row rows[] = {
        {e::modifier_loop::none, 1, 3.0, false, 0.0},        {e::modifier_loop::none, 1, 2.0, true, 2.0},
        {e::modifier_loop::repeat_n, 2, 3.0, true, 1.0},     {e::modifier_loop::repeat_n, 2, 4.0, true, 0.0},
        {e::modifier_loop::repeat_n, 2, 4.5, false, 0.0},    {e::modifier_loop::repeat_n, 0, 2.5, false, 0.0},
        {e::modifier_loop::repeat_n, 0, 1.5, true, 1.5},     {e::modifier_loop::repeat_forever, 1, 7.5, true, 1.5},
        {7, 1, 2.5, false, 0.0},
    };
    for (const row& r : rows) {
        double local = -1.0;
        EXPECT_EQ(e::loop_local_time(r.t, 2.0, r.loop, r.repeat_count, &local), r.applied) << r.loop << " " << r.t;
        if (r.applied) {
            EXPECT_DOUBLE_EQ(local, r.local) << r.loop << " " << r.t;
        }
    }
    // A rotate_constant spin on an object shows the local time directly.
    e::object_track track = object_track({{0.0, 0.0f}});
    // The spin covers 1 s to 5 s: two passes of 2 s. At 4 s, 3 s have gone by, which is 1 s into
    // the second pass, and a velocity of 1 turns that into a rotation of 1. At 0.5 s and 5.5 s it
    // is outside and adds nothing.
    e::modifier spin;
    spin.type = e::modifier_type::rotate_constant;
    spin.angular_velocity[0] = 1.0f;
    spin.start_time = 1.0;
    spin.duration = 2.0;
    spin.loop = e::modifier_loop::repeat_n;
    spin.repeat_count = 2;
    track.modifiers = {spin};
    EXPECT_FLOAT_EQ(e::sample_object_track(track, 0, 4.0).transform.rotation[0], 1.0f);
    EXPECT_FLOAT_EQ(e::sample_object_track(track, 0, 5.5).transform.rotation[0], 0.0f);
    EXPECT_FLOAT_EQ(e::sample_object_track(track, 0, 0.5).transform.rotation[0], 0.0f);
}

TEST(TrackSampling, ChannelsReachOnlyWhatEachTargetHas) {
    // Camera: a constant spin does nothing, its distorter reaches the channel.
    e::camera_track cam;
    // A single default keyframe gives the base state; the expected numbers count on its zero
    // position and angles.
    cam.keyframes.resize(1);
    e::modifier spin;
    spin.type = e::modifier_type::rotate_constant;
    // All three axes get a velocity of 5, so a spin wrongly applied to the camera would show in
    // pitch as well as in yaw. Only the distorter's 0.5 may arrive, and only in yaw.
    spin.angular_velocity[0] = spin.angular_velocity[1] = spin.angular_velocity[2] = 5.0f;
    spin.channel = e::modifier_channel::yaw;
    spin.distorter = e::modifier_distorter::pulse;
    spin.distort_amplitude = 0.5f;
    spin.distort_frequency = 1.0f;
    cam.modifiers = {spin};
    const auto c = e::sample_camera_track(cam, 1.0);
    EXPECT_EQ(c.yaw, 0.5f);
    EXPECT_EQ(c.pitch, 0.0f);
    EXPECT_EQ(c.position, (velmar::gamedev::core::vec3{0, 0, 0}));

    struct row {
        int channel;
        float cam_x, cam_roll, light_intensity, obj_rot_z;
    };
    // Each row sends the same offset of 2 to a camera, a light and an object. Channels a target
    // lacks must leave it alone: intensity reaches the light alone, as 1 + 2 = 3 from the default
    // key's 1. Channel -1 matches nothing anywhere.
    for (const row r : {row{e::modifier_channel::position_x, 2.0f, 0.0f, 1.0f, 0.0f},
                        row{e::modifier_channel::roll, 0.0f, 2.0f, 1.0f, 0.0f},
                        row{e::modifier_channel::intensity, 0.0f, 0.0f, 3.0f, 0.0f},
                        row{e::modifier_channel::rotation_z, 0.0f, 0.0f, 1.0f, 2.0f},
                        row{-1, 0.0f, 0.0f, 1.0f, 0.0f}}) {
        e::camera_track ct;
        ct.keyframes.resize(1);
        ct.modifiers = {constant(r.channel, 2.0f)};
        e::light_track lt;
        lt.keyframes.resize(1);
        lt.modifiers = ct.modifiers;
        e::object_track ot = object_track({{0.0, 0.0f}});
        ot.modifiers = ct.modifiers;
        const auto cs = e::sample_camera_track(ct, 1.0);
        EXPECT_EQ(cs.position.x, r.cam_x) << r.channel;
        EXPECT_EQ(cs.roll, r.cam_roll) << r.channel;
        EXPECT_EQ(e::sample_light_track(lt, 1.0).intensity, r.light_intensity) << r.channel;
        EXPECT_EQ(e::sample_object_track(ot, 0, 1.0).transform.rotation[2], r.obj_rot_z) << r.channel;
    }
}

TEST(TrackSampling, OrbitSetsThePositionSoEarlierOscillatorsAreLost) {
    e::modifier orbit;
    orbit.type = e::modifier_type::orbit;
    orbit.center[0] = 1.0f;
    orbit.center[1] = 2.0f;
    orbit.center[2] = 3.0f;
    orbit.radius = 2.0f;
    orbit.angular_speed = 0.5f;
    orbit.phase = 0.25f;
    orbit.height = 4.0f;
    orbit.channel = e::modifier_channel::position_y;
    e::object_track track = object_track({{0.0, 50.0f}});
    // List order matters here. The orbit overwrites the position, so the key's 50 and the earlier
    // offset of 10 vanish from x, while the z offset listed after it is still added. The height is
    // measured from the centre, giving y = 2 + 4 = 6.
    track.modifiers = {constant(e::modifier_channel::position_x, 10.0f), orbit,
                       constant(e::modifier_channel::position_z, 1.0f)};
    const auto s = e::sample_object_track(track, 0, 2.0).transform;
    const float angle = 2.0f * 0.5f + 0.25f;
    EXPECT_FLOAT_EQ(s.position[0], std::sin(angle) * 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(s.position[1], 6.0f);
    EXPECT_FLOAT_EQ(s.position[2], std::cos(angle) * 2.0f + 3.0f + 1.0f);
}

TEST(TrackSampling, AFreezePointHoldsEarlierMotionAndBlendsIntoTheNextKey) {
    e::object_track track = object_track({{0.0, 0.0f}, {10.0, 10.0f}});
    e::modifier freeze = constant(e::modifier_channel::position_y, 100.0f, 5.0);
    // A disabled modifier is not skipped: its start time becomes the freeze point. Its own bias of
    // 100 must never appear, which the zero y check in the loop confirms.
    freeze.enabled = false;
    track.modifiers = {constant(e::modifier_channel::position_x, 2.0f, 0.0), freeze,
                       constant(e::modifier_channel::position_x, 1.0f, 6.0)};
    struct row {
        double t;
        float x;
    };
    // At 5 s the value is 5 + 2; it blends to the 10 s key, the 6 s modifier adds on top.
    for (const row r : {row{4.0, 6.0f}, row{5.0, 7.0f}, row{5.5, 7.3f}, row{7.5, 9.5f}, row{10.0, 11.0f},
                        row{12.0, 11.0f}}) {
        EXPECT_FLOAT_EQ(x_at(track, r.t), r.x) << r.t;
        EXPECT_EQ(e::sample_object_track(track, 0, r.t).transform.position[1], 0.0f) << r.t;
    }
    // Lights blend the same way and switch discrete fields halfway.
    e::light_track light;
    light.keyframes.resize(2);
    light.keyframes[1].time = 10.0;
    light.keyframes[1].type = 2;
    light.keyframes[1].intensity = 3.0f;
    freeze.start_time = 2.0;
    light.modifiers = {freeze};
    // Held at 2 s: intensity 1.4 and type 0, then blended over 2..10 s.
    EXPECT_EQ(e::sample_light_track(light, 5.9).type, 0);
    // 6 s is exactly halfway between 2 s and 10 s, and the halfway point already takes the next
    // key's type. The intensity there is 1.4 + (3 - 1.4) * 0.5 = 2.2.
    EXPECT_EQ(e::sample_light_track(light, 6.0).type, 2);
    EXPECT_FLOAT_EQ(e::sample_light_track(light, 6.0).intensity, 2.2f);
}

TEST(TrackSampling, EffectsFadeInOnceAndOutEveryRepeat) {
    e::modifier_effect fx;
    fx.type = e::modifier_type::sine;
    fx.channel = e::modifier_channel::position_x;
    fx.bias = 1.0f;
    fx.duration = 2.0;
    fx.loop = e::modifier_loop::repeat_forever;
    fx.ease_in = 1;
    fx.ease_in_duration = 1.0f;
    fx.ease_out = 2;
    fx.ease_out_duration = 0.5f;
    // The first time is the position within the current repeat, the second the time since the
    // effect began. Fading in follows the second, so at 2.25 s the new repeat starts at full
    // strength; fading out follows the first and returns in each repeat.
    EXPECT_FLOAT_EQ(e::fade_envelope(fx, 0.25, 0.25), 0.25f);
    EXPECT_FLOAT_EQ(e::fade_envelope(fx, 1.5, 1.5), 1.0f);
    EXPECT_FLOAT_EQ(e::fade_envelope(fx, 1.75, 3.75), 0.25f);  // ((2 - 1.75) / 0.5)^2
    EXPECT_FLOAT_EQ(e::fade_envelope(fx, 0.25, 2.25), 1.0f);

    // The modifier's own bias of 100 must not show: once it has effects, only they contribute.
    e::modifier m = constant(e::modifier_channel::position_x, 100.0f);
    fx.local_start = 1.0;
    m.effects = {fx};
    e::object_track track = object_track({{0.0, 0.0f}});
    track.modifiers = {m};
    EXPECT_FLOAT_EQ(x_at(track, 0.5), 0.0f);
    // The effect starts 1 s into the modifier, so 1.25 s is 0.25 s into the fade-in. At 3.5 s the
    // second repeat is 0.5 s old and at full strength, and at 4.75 s it is 1.75 s old and fading
    // out to 0.25.
    EXPECT_FLOAT_EQ(x_at(track, 1.25), 0.25f);
    EXPECT_FLOAT_EQ(x_at(track, 3.5), 1.0f);
    EXPECT_FLOAT_EQ(x_at(track, 4.75), 0.25f);
}

TEST(TrackSampling, ObjectStateCarriesTheBaseMaterialAndHostileValuesAreSafe) {
    e::object_track track = object_track({{0.0, 1.0f}});
    track.alpha = 17;
    track.unlit = true;
    track.glow_strength = 2.5f;
    track.double_sided = true;
    track.per_pixel_shading = true;
    const auto s = e::sample_object_track(track, 3, 0.0);
    EXPECT_EQ(s.alpha, 17);
    EXPECT_TRUE(s.unlit && s.double_sided && s.per_pixel_shading);
    EXPECT_EQ(s.glow_strength, 2.5f);
    EXPECT_FALSE(s.callback);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every value serves as key time, modifier start, duration and bias, and each such track is
    // then sampled at all five values, making 25 samples. The keys are also out of order for some
    // of them.
    const double values[] = {nan, std::numeric_limits<double>::infinity(), -1e308, 0.0, 3.0};
    for (double a : values) {
        e::object_track hostile = object_track({{a, 1.0f}, {nan, 2.0f}, {3.0, 3.0f}});
        e::modifier m = constant(e::modifier_channel::position_x, static_cast<float>(a), a);
        m.duration = a;
        m.loop = e::modifier_loop::repeat_n;
        m.repeat_count = std::numeric_limits<std::int32_t>::min();
        e::modifier freeze = m;
        freeze.enabled = false;
        hostile.modifiers = {m, freeze, m};
        hostile.interpolation = 6;
        // The result is dropped on purpose, since NaN input has no meaningful expected state; the
        // check is that sampling returns at all.
        for (double t : values) (void)e::sample_object_track(hostile, 0, t);
    }
}

}  // namespace
