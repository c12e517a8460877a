/*
 * Samples lists of camera, object, light, post-processing and scene settings keys at a time and
 * compares the blended fields with hand-worked numbers. Sampling orders the keys by time, finds
 * the pair around the given time, shapes the fraction between them by the mode and blends field by
 * field. Camera keys, probed through their x position, cover ordering, modes, the Hermite curve
 * and extreme times. The other types cover what differs between them: fields that switch at
 * halfway, colours rounded byte by byte, and keys skipped when inactive.
 */
#include "engine/timeline/keyframe_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

namespace e = velmar::gamedev::engine;

// No ordered comparison with NaN is true, so a NaN key or time reaches cases that a plain
// before-or-after test leaves undecided.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

e::camera_keyframe cam_key(double time, float x, bool active = true) {
    e::camera_keyframe k;
    k.time = time;
    k.position[0] = x;
    k.active = active;
    return k;
}

// The y scale can be set apart from the x position, so a test can see that more than one group of
// fields follows the curve.
e::object_keyframe obj_key(double time, float x, float scale_y = 1.0f) {
    e::object_keyframe k;
    k.time = time;
    k.position[0] = x;
    k.scale[1] = scale_y;
    return k;
}

e::light_keyframe light_key(double time, float intensity, std::int32_t type = 0, std::uint32_t color = 0xFFFFFFFFu) {
    e::light_keyframe k;
    k.time = time;
    k.intensity = intensity;
    k.type = type;
    k.color = color;
    return k;
}

e::postprocess_keyframe post_key(double time, float blur, std::uint32_t fade) {
    e::postprocess_keyframe k;
    k.time = time;
    k.blur_level = blur;
    k.fade_color = fade;
    return k;
}

// An empty list is valid input and gives the type's default state. Mode 6 is included because it
// otherwise looks at neighbouring keys.
TEST(KeyframeSampling, EmptyListsGiveEachTypesDefault) {
    const auto cam = e::sample_camera_keyframes({}, 1.0, 1);
    EXPECT_EQ(cam.position, (velmar::gamedev::core::vec3{0, 0, 0}));
    EXPECT_EQ(cam.target, (velmar::gamedev::core::vec3{0, 0, 0}));
    EXPECT_EQ(cam.fov, 60.0f);
    EXPECT_EQ(cam.near, 0.1f);
    EXPECT_EQ(e::sample_light_keyframes({}, 1.0, 1), e::light_state{});
    EXPECT_EQ(e::light_state{}.direction[1], -1.0f);
    EXPECT_EQ(e::sample_object_keyframes({}, 1.0, 6), e::object_transform{});
    const auto post = e::sample_postprocess_keyframes({}, 1.0, 1);
    EXPECT_EQ(post.bloom_intensity, 0.5f);
    EXPECT_EQ(post.fade_color, 0xFF000000u);
}

TEST(KeyframeSampling, EveryModeShapesTheFractionBetweenTwoKeys) {
    // Keys at 0 s (x 0) and 2 s (x 10).
    const std::vector<e::camera_keyframe> keys = {cam_key(0.0, 0.0f), cam_key(2.0, 10.0f)};
    struct row {
        int mode;
        double t;
        float x;
    };
    // x is ten times the shaped fraction, and the fraction is t / 2. At 0.5 s it is 0.25: mode 2
    // gives 10 * 0.0625 = 0.625, mode 3 gives 10 * (1 - 0.5625) = 4.375, and mode 5 gives 10 * (3
    // * 0.0625 - 2 * 0.015625) = 1.5625. The unknown modes 7 and -3 fall back to linear. Times
    // outside the keys hold the nearest one.
    const row rows[] = {
        {0, 1.0, 0.0f},      {0, 1.999, 0.0f},  {0, 2.0, 10.0f},   {1, 1.0, 5.0f},     {1, 0.5, 2.5f},
        {2, 1.0, 2.5f},      {2, 0.5, 0.625f},  {3, 1.0, 7.5f},    {3, 0.5, 4.375f},   {4, 0.5, 1.25f},
        {4, 1.5, 8.75f},     {5, 0.5, 1.5625f}, {5, 1.0, 5.0f},    {7, 0.5, 2.5f},     {-3, 0.5, 2.5f},
        {1, -1.0, 0.0f},     {1, 5.0, 10.0f},   {2, 3.0, 10.0f},
    };
    for (const row& r : rows) {
        EXPECT_FLOAT_EQ(e::sample_camera_keyframes(keys, r.t, r.mode).position.x, r.x)
            << "mode " << r.mode << " at " << r.t;
    }
}

TEST(KeyframeSampling, OneKeyHoldsAtEveryTimeWhateverTheMode) {
    const std::vector<e::camera_keyframe> keys = {cam_key(3.0, 7.0f)};
    // One key leaves no pair to blend, so the mode has no say and even NaN and infinite times must
    // return that key.
    for (int mode : {0, 1, 4, 6}) {
        for (double t : {-5.0, 3.0, 100.0, nan, inf}) {
            EXPECT_EQ(e::sample_camera_keyframes(keys, t, mode).position.x, 7.0f) << mode << " " << t;
        }
    }
}

TEST(KeyframeSampling, KeysOutOfOrderSampleAsSortedAndEqualTimesKeepListOrder) {
    const std::vector<e::camera_keyframe> shuffled = {cam_key(2.0, 10.0f), cam_key(0.0, 0.0f)};
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(shuffled, 1.0, 1).position.x, 5.0f);

    // Two keys at 1 s: step takes the later, the other modes the earlier.
    const std::vector<e::camera_keyframe> equal = {cam_key(0.0, 0.0f), cam_key(1.0, 4.0f), cam_key(1.0, 8.0f),
                                                   cam_key(2.0, 12.0f)};
    // Swapping the two keys in the list would swap the results, so the sort has to be stable. The
    // blending modes reach 4 as the end of the span from 0 to 1 s.
    EXPECT_EQ(e::sample_camera_keyframes(equal, 1.0, 0).position.x, 8.0f);
    EXPECT_EQ(e::sample_camera_keyframes(equal, 1.0, 1).position.x, 4.0f);
    EXPECT_EQ(e::sample_camera_keyframes(equal, 1.0, 5).position.x, 4.0f);

    // With a NaN in the list, a bare less-than on times is not a valid ordering for a standard
    // sort, so NaN needs its own place: last. The two keys at 1 s keep their list order, 2 before
    // 4.
    const auto sorted = e::sorted_camera_keyframes({cam_key(nan, 1.0f), cam_key(1.0, 2.0f), cam_key(0.0, 3.0f),
                                                    cam_key(1.0, 4.0f)});
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0].position[0], 3.0f);
    EXPECT_EQ(sorted[1].position[0], 2.0f);
    EXPECT_EQ(sorted[2].position[0], 4.0f);
    EXPECT_TRUE(std::isnan(sorted[3].time));
}

TEST(KeyframeSampling, InactiveTrackKeysTakePart) {
    // The camera sampler does not leave out the inactive key: it is blended towards and also held
    // after its time. Framebuffer layers and scene settings do respect the flag.
    const std::vector<e::camera_keyframe> keys = {cam_key(0.0, 0.0f), cam_key(2.0, 10.0f, false)};
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(keys, 1.0, 1).position.x, 5.0f);
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(keys, 3.0, 1).position.x, 10.0f);
}

// Mode 6 here builds a curve from up to four keys, whereas apply_easing treats 6 as a plain
// shaping of the fraction.
TEST(KeyframeSampling, HermiteRescalesTheTangentsToTheKeySpacing) {
    // Values of x^2 at 0, 1, 2, 3 s: the interior spans reproduce the parabola.
    std::vector<e::camera_keyframe> cams = {cam_key(0, 0), cam_key(1, 1), cam_key(2, 4), cam_key(3, 9)};
    // The tangents are (4 - 0) / 2 = 2 at 1 s and (9 - 1) / 2 = 4 at 2 s, so h(0.5) = 0.125 * 2 +
    // 0.5 * 1 + 0.5 * 4 - 0.125 * 4 = 2.25.
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(cams, 1.5, 6).position.x, 2.25f);
    // First span: p0 is the first key itself, m = 1, o = 1 / (2 - 0).
    // h(0.5) = 0.125 * 1 + 0.5 * 0 + 0.5 * 1 - 0.125 * (4 - 0) * 0.5 = 0.375.
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(cams, 0.5, 6).position.x, 0.375f);
    // Last span: p3 is the last key itself, o = 1; m = 1 / (3 - 1).
    // h(0.5) = 0.125 * (9 - 1) * 0.5 + 0.5 * 4 + 0.5 * 9 - 0.125 * (9 - 4) = 6.375.
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(cams, 2.5, 6).position.x, 6.375f);

    // Unequal spacing: keys at 0, 1 and 3 s; on the second span d = 2, m = 2 / 3.
    cams = {cam_key(0, 0), cam_key(1, 1), cam_key(3, 4)};
    // The start tangent is the slope from 0 to 3 s, (4 - 0) / 3 per second, times the 2 s this
    // span lasts. Without that factor, uneven keys would bend the curve by the wrong amount.
    const float m = 2.0f / 3.0f;
    // The last key also serves as its own successor, so the end tangent is 4 - 1 = 3. The sum is
    // 0.333 + 2.5 - 0.375, about 2.458.
    const float expected = 0.125f * (4.0f - 0.0f) * m + 0.5f * 1.0f + 0.5f * 4.0f - 0.125f * (4.0f - 1.0f);
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(cams, 2.0, 6).position.x, expected);

    // Objects run every group through the curve; lights and post stay linear.
    const std::vector<e::object_keyframe> objs = {obj_key(0, 0, 0), obj_key(1, 1, 1), obj_key(2, 4, 4),
                                                  obj_key(3, 9, 9)};
    const auto tr = e::sample_object_keyframes(objs, 1.5, 6);
    EXPECT_FLOAT_EQ(tr.position[0], 2.25f);
    EXPECT_FLOAT_EQ(tr.scale[1], 2.25f);
    const std::vector<e::light_keyframe> lights = {light_key(0, 0), light_key(1, 1), light_key(2, 4),
                                                   light_key(3, 9)};
    // Linear blending gives (1 + 4) / 2 = 2.5, where the curve would give 2.25 for the same
    // values.
    EXPECT_FLOAT_EQ(e::sample_light_keyframes(lights, 1.5, 6).intensity, 2.5f);
    const std::vector<e::postprocess_keyframe> posts = {post_key(0, 0, 0xFF000000u), post_key(1, 1, 0xFF000000u),
                                                        post_key(2, 4, 0xFF000000u)};
    EXPECT_FLOAT_EQ(e::sample_postprocess_keyframes(posts, 1.5, 6).blur_level, 2.5f);
}

TEST(KeyframeSampling, LightsSwitchTypeAndShadowsAtHalfway) {
    auto a = light_key(0.0, 1.0f, 0, 0xFF000000u);
    auto b = light_key(1.0, 3.0f, 2, 0xFFFFFFFFu);
    b.casts_shadows = true;
    const std::vector<e::light_keyframe> keys = {a, b};
    // The times 0.49 and 0.5 sit on both sides of the switch. Type and shadows cannot be blended,
    // so they take the later key from 0.5 on, while intensity moves smoothly from 1 to 3.
    const auto before = e::sample_light_keyframes(keys, 0.49, 1);
    EXPECT_EQ(before.type, 0);
    EXPECT_FALSE(before.casts_shadows);
    const auto half = e::sample_light_keyframes(keys, 0.5, 1);
    EXPECT_EQ(half.type, 2);
    EXPECT_TRUE(half.casts_shadows);
    EXPECT_FLOAT_EQ(half.intensity, 2.0f);
    EXPECT_EQ(half.color, 0xFF808080u);  // 127.5 rounds up
}

TEST(KeyframeSampling, PostProcessingRoundsFadeBytesAndHoldsItsFirstKeyBeforeIt) {
    const std::vector<e::postprocess_keyframe> keys = {post_key(1.0, 2.0f, 0xFF000000u),
                                                       post_key(3.0, 4.0f, 0xFFFFFFFFu)};
    const auto half = e::sample_postprocess_keyframes(keys, 2.0, 1);
    EXPECT_EQ(half.fade_color, 0xFF808080u);
    EXPECT_FLOAT_EQ(half.blur_level, 3.0f);
    EXPECT_EQ(e::sample_postprocess_keyframes(keys, 0.0, 1).blur_level, 2.0f);

    // A track brings its own mode, so this call takes only a time. Mode 0 keeps 2.0 until the
    // second key's exact time, 3 s.
    e::postprocess_track track;
    track.interpolation = 0;
    track.keyframes = keys;
    EXPECT_EQ(e::sample_postprocess_track(track, 2.9).blur_level, 2.0f);
    EXPECT_EQ(e::sample_postprocess_track(track, 3.0).blur_level, 4.0f);

    // Each byte is blended and rounded on its own, so no channel carries into the next.
    EXPECT_EQ(e::lerp_color(0x00000000u, 0x01010101u, 0.5f), 0x01010101u);  // 0.5 rounds away from zero
    EXPECT_EQ(e::lerp_color(0x000000FFu, 0x00000000u, 0.25f), 0x000000BFu);  // 191.25
}

TEST(SceneSettingsSampling, OnlyActiveKeysCountAndDiscreteFieldsSwitchAtHalfway) {
    e::scene_settings base;
    // The base model 1 differs from both keys' 2 and 4, so any base value that slipped into a
    // sampled result would show.
    base.shading_model = 1;
    e::scene_settings_keyframe a;
    a.time = 0.0;
    a.values.shading_model = 2;
    a.values.shadow_map_resolution = 1024;
    a.values.sky_source = "procedural";
    a.values.fog_start = 0.0f;
    // The copy makes b equal to a except for the fields set below, so differences in the results
    // come from those alone.
    e::scene_settings_keyframe b = a;
    b.time = 10.0;
    b.values.shading_model = 4;
    b.values.shadow_map_resolution = 2048;
    b.values.sky_source = "cubemap";
    b.values.fog_start = 10.0f;

    EXPECT_EQ(e::sample_scene_settings(base, {}, 3.0), base);
    auto off = a;
    off.active = false;
    // When no key is active the base is returned whole, just as for an empty list.
    EXPECT_EQ(e::sample_scene_settings(base, {off}, 3.0), base);
    EXPECT_EQ(e::sample_scene_settings(base, {off, b}, -100.0), b.values);  // one active key holds everywhere

    const std::vector<e::scene_settings_keyframe> keys = {b, a};  // sorted by time on sampling
    const auto at5 = e::sample_scene_settings(base, keys, 5.0);
    EXPECT_EQ(at5.shading_model, 4);
    EXPECT_EQ(at5.sky_source, "cubemap");
    EXPECT_FLOAT_EQ(at5.fog_start, 5.0f);
    EXPECT_EQ(e::sample_scene_settings(base, keys, 4.9).shading_model, 2);
    // The resolution is blended although it is an integer: 1024 + 0.25 * (2048 - 1024) = 1280. The
    // model and the sky source switch at halfway instead.
    EXPECT_EQ(e::sample_scene_settings(base, keys, 2.5).shadow_map_resolution, 1280);
    EXPECT_EQ(e::sample_scene_settings(base, keys, -1.0), a.values);
    EXPECT_EQ(e::sample_scene_settings(base, keys, 11.0), b.values);
}

TEST(KeyframeSampling, HostileTimesNeverCrashAndNaNKeysSortLast) {
    // The NaN key stands first on purpose: its x of 99 would show if the list were used unsorted.
    const std::vector<e::camera_keyframe> keys = {cam_key(nan, 99.0f), cam_key(0.0, 0.0f), cam_key(1.0, 10.0f)};
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(keys, 0.5, 1).position.x, 5.0f);
    EXPECT_FLOAT_EQ(e::sample_camera_keyframes(keys, inf, 1).position.x, 10.0f);
    for (int mode = 0; mode <= 7; ++mode) {
        // A NaN time falls back to the first key after sorting, which is the one at 0 s.
        EXPECT_EQ(e::sample_camera_keyframes(keys, nan, mode).position.x, 0.0f) << mode;  // first key
        (void)e::sample_camera_keyframes(keys, -inf, mode);
    }
    // The gap between -1e308 and 1e308 is 2e308, more than a double can hold, so subtracting the
    // two times gives infinity.
    const std::vector<e::camera_keyframe> wide = {cam_key(-1e308, 0.0f), cam_key(1e308, 1.0f),
                                                  cam_key(inf, 2.0f), cam_key(-inf, 3.0f)};
    for (int mode = 0; mode <= 6; ++mode) {
        for (double t : {0.0, 1e308, -inf, inf, nan}) (void)e::sample_camera_keyframes(wide, t, mode);
    }
    e::scene_settings_keyframe s;
    s.time = nan;
    e::scene_settings_keyframe s2;
    s2.time = 1.0;
    // As a float the largest int32 becomes 2147483648, one more than an int32 holds, which puts
    // the conversion back to an integer to the test.
    s2.values.shadow_map_resolution = std::numeric_limits<std::int32_t>::max();
    for (double t : {0.5, nan, inf}) (void)e::sample_scene_settings({}, {s, s2, s}, t);
}

}  // namespace
