/*
 * Evaluates framebuffer layers at chosen times and compares the resulting state with values worked
 * out by hand. Evaluation first picks or blends the state of the keyframes, then lets the
 * modifiers, in list order, add to or replace position, rotation and opacity. Small builders make
 * keys, layers and constant modifiers, so a test sets just the fields it is about. With a third
 * argument of true a hidden layer comes back as an empty optional, while with false a layer
 * without keys comes back as it went in. Parameter, effect, easing and oscillator helpers are also
 * called directly.
 */
#include "engine/timeline/framebuffer_layer_evaluation.h"
#include "engine/timeline/easing.h"
#include "engine/timeline/modifier_timing.h"
#include "engine/timeline/modifier_waveform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace e = velmar::gamedev::engine;
namespace pb = velmar::gamedev::engine::playback;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using param_value = decltype(e::parameter::value);

// The two flags sit in different places: active belongs to the key, enabled to the state it
// carries. Either one being false hides the layer from that key's time on.
e::framebuffer_layer_keyframe key(double time, float opacity, bool active = true, bool enabled = true) {
    e::framebuffer_layer_keyframe k;
    k.time = time;
    k.state.opacity = opacity;
    k.state.enabled = enabled;
    k.active = active;
    return k;
}

// The keys go in as given, with no sorting here. Mode 1 blends linearly, so halfway between
// opacities 0 and 1 gives 0.5.
e::framebuffer_layer keyed(std::initializer_list<e::framebuffer_layer_keyframe> keys, int interpolation = 1) {
    e::framebuffer_layer layer;
    layer.interpolation = interpolation;
    layer.keyframes = keys;
    return layer;
}

// A modifier adding a constant to one channel while it acts.
e::modifier constant(int channel, float value, double start = 0.0) {
    // With amplitude 0 the sine term vanishes and only the bias is left, so the value does not
    // depend on how long the modifier has been running.
    e::modifier m;
    m.type = e::modifier_type::sine;
    m.channel = channel;
    m.bias = value;
    m.amplitude = 0.0f;
    m.start_time = start;
    m.loop = e::modifier_loop::none;
    return m;
}

// Lets tests compare presence and opacity in one number. No key used with it has a negative
// opacity, so -1 cannot be mistaken for a real value.
float opacity_at(const e::framebuffer_layer& layer, double t) {
    const auto out = pb::evaluate_framebuffer_layer(layer, t, true);
    return out ? out->opacity : -1.0f;  // -1: absent
}

TEST(LayerEvaluation, LayersWithoutKeyframesAreAbsentForCompositingAndUnchangedForTheOverlay) {
    e::framebuffer_layer layer;
    layer.enabled = false;
    // The modifier and the disabled flag are there to be ignored: if the overlay path applied
    // either, the result would no longer equal the layer.
    layer.modifiers.push_back(constant(e::modifier_channel::position_x, 5.0f));
    EXPECT_FALSE(pb::evaluate_framebuffer_layer(layer, 1.0, true).has_value());
    const auto overlay = pb::evaluate_framebuffer_layer(layer, 1.0, false);
    ASSERT_TRUE(overlay.has_value());
    EXPECT_EQ(*overlay, layer);
}

TEST(LayerEvaluation, VisibilityFollowsTheKeys) {
    // A key within the first frame shows from 0; later first keys do not.
    EXPECT_EQ(opacity_at(keyed({key(0.01, 0.7f)}), 0.0), 0.7f);
    // Together with the check above, this puts the limit for showing a first key early somewhere
    // between 0.01 and 0.02 s.
    EXPECT_EQ(opacity_at(keyed({key(0.02, 0.7f)}), 0.0), -1.0f);
    EXPECT_EQ(opacity_at(keyed({key(0.02, 0.7f)}), 0.02), 0.7f);

    // Active at 1 s, inactive at 2 s: the 1 s state without interpolation, then hidden.
    const auto layer = keyed({key(1.0, 0.2f), key(2.0, 1.0f, false)});
    struct row {
        double t;
        float opacity;
    };
    // The layer uses linear mode, so 0.2 at 1.5 s instead of the blended 0.6 shows that an
    // inactive second key stops the blend. A NaN time counts as hidden.
    for (const row r : {row{0.9, -1.0f}, row{1.0, 0.2f}, row{1.5, 0.2f}, row{1.999, 0.2f}, row{2.0, -1.0f},
                        row{50.0, -1.0f}, row{nan, -1.0f}}) {
        EXPECT_EQ(opacity_at(layer, r.t), r.opacity) << r.t;
    }
    // A key that is active but not enabled hides the layer too.
    EXPECT_EQ(opacity_at(keyed({key(0.0, 1.0f), key(1.0, 1.0f, true, false)}), 1.5), -1.0f);
}

TEST(LayerEvaluation, InterpolationUsesTheLayersEasing) {
    struct row {
        int interpolation;
        double t;
        float opacity;
    };
    // The keys go from 0 to 1 within one second, so the opacity is the eased fraction itself. At
    // fraction 0.5, mode 2 gives 0.5 * 0.5 = 0.25 and mode 3 gives 1 - 0.25 = 0.75. Mode 6 at 0.25
    // gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. Mode 0 holds the earlier key until the later
    // one's exact time, and past the last key its value stays.
    const row rows[] = {{1, 1.5, 0.5f}, {2, 1.5, 0.25f}, {3, 1.5, 0.75f}, {5, 1.5, 0.5f}, {6, 1.25, 0.15625f},
                        {0, 1.5, 0.0f}, {0, 1.999, 0.0f}, {0, 2.0, 1.0f}, {1, 3.0, 1.0f}};
    for (const row& r : rows) {
        EXPECT_FLOAT_EQ(opacity_at(keyed({key(1.0, 0.0f), key(2.0, 1.0f)}, r.interpolation), r.t), r.opacity)
            << r.interpolation << " at " << r.t;
    }
    // Keys 1e-9 s apart divide by 1e-6.
    EXPECT_NEAR(opacity_at(keyed({key(1.0, 0.0f), key(1.0 + 1e-9, 1.0f)}), 1.0 + 0.5e-9), 0.0005f, 1e-6f);
}

TEST(LayerEvaluation, DiscreteStateAndParametersFollowTheKeys) {
    auto a = key(0.0, 1.0f);
    a.state.z_order = 1;
    a.state.params = {{"count", 0}, {"label", std::string("a")}, {"mix", 0.0f}};
    auto b = key(2.0, 1.0f);
    b.state.z_order = 5;
    b.state.params = {{"count", 3}, {"label", std::string("b")}, {"mix", 1}, {"extra", 2.5f}};
    auto layer = keyed({a, b});
    // The layer's own parameters are the base, and the sampled ones of the keys are laid over them
    // by name. The 9 for count must therefore not survive.
    layer.params = {{"fit", std::string("tile")}, {"count", 9}};

    const auto mid = pb::evaluate_framebuffer_layer(layer, 1.0, true);
    ASSERT_TRUE(mid.has_value());
    // The draw order is not blended: halfway it is still 1, not 3.
    EXPECT_EQ(mid->z_order, 1);
    // count runs from 0 to 3, so 1.5 rounds to 2 and takes the place of the layer's own entry. mix
    // blends a float with an int to 0.5. label keeps the earlier key's text, and extra, which only
    // the later key has, is already there at its full value.
    const e::parameter_list expected = {{"fit", std::string("tile")}, {"count", 2},     {"label", std::string("a")},
                                        {"mix", 0.5f},                {"extra", 2.5f}};
    EXPECT_EQ(mid->params, expected);

    // At the exact time of the later key, text and draw order switch to its values.
    const auto at_end = pb::evaluate_framebuffer_layer(layer, 2.0, true);
    ASSERT_TRUE(at_end.has_value());
    EXPECT_EQ(at_end->z_order, 5);
    EXPECT_EQ(pb::find_layer_parameter(at_end->params, "label")->value, param_value(std::string("b")));
}

TEST(LayerParameters, InterpolationAndOverlayByName) {
    const e::parameter_list a = {{"i", 0}, {"s", std::string("x")}, {"f", 1.0f}, {"only_a", 4}};
    const e::parameter_list b = {{"i", 3}, {"s", std::string("y")}, {"f", 3}, {"only_b", 7}};
    // i is 1.5 rounded to 2, and f blends a float with an int into a float. A name found in one
    // list only passes through unblended, with the entries of a first and those new in b after
    // them.
    const e::parameter_list half = {{"i", 2}, {"s", std::string("x")}, {"f", 2.0f}, {"only_a", 4}, {"only_b", 7}};
    EXPECT_EQ(pb::interpolate_parameters(a, b, 0.5f), half);
    // Text switches at fraction 1, not at halfway: it is still x at 0.5. Index 1 works because the
    // result keeps the order of a.
    EXPECT_EQ(pb::interpolate_parameters(a, b, 1.0f)[1].value, param_value(std::string("y")));
    // An int meeting a string switches like strings do.
    EXPECT_EQ(pb::interpolate_parameters({{"k", 1}}, {{"k", std::string("z")}}, 0.99f)[0].value,
              param_value(1));

    const e::parameter_list base = {{"a", 1}, {"a", 2}, {"b", 3.0f}};
    // Names may occur twice in a list. The overlay replaces just the first match and may change
    // its type, unknown names go to the end, and the second a stays as it was.
    const e::parameter_list over = pb::overlay_parameters(base, {{"a", std::string("t")}, {"c", 5}});
    const e::parameter_list expected = {{"a", std::string("t")}, {"a", 2}, {"b", 3.0f}, {"c", 5}};
    EXPECT_EQ(over, expected);
    // Lookup also returns the first match, so it reads the same entry that an overlay would
    // replace.
    EXPECT_EQ(pb::find_layer_parameter(base, "a")->value, param_value(1));
    // An unknown name gives a null pointer, so a caller must know that the name exists before
    // reading the value.
    EXPECT_EQ(pb::find_layer_parameter(base, "z"), nullptr);
}

// With a start of 1 s and a duration of 2 s, cycles end at 3, 5 and 7 s. Three repeats act up to
// and including 7.0 s and are over at 7.1 s. A count of 0 still plays one cycle, as the rows at
// 2.9 and 3.1 s show, and a count of -5 is also over by 3.1 s.
TEST(LayerModifiers, LoopRulesDecideWhenAModifierActs) {
    struct row {
        int loop;
        int repeat_count;
        double t;
        float x;
    };
    // A +1 on position x from 1 s for 2 s.
    const row rows[] = {
        {e::modifier_loop::none, 1, 0.5, 0.0f},         {e::modifier_loop::none, 1, 2.9, 1.0f},
        {e::modifier_loop::none, 1, 3.1, 0.0f},         {e::modifier_loop::repeat_forever, 1, 100.0, 1.0f},
        {e::modifier_loop::repeat_n, 3, 6.9, 1.0f},     {e::modifier_loop::repeat_n, 3, 7.0, 1.0f},
        {e::modifier_loop::repeat_n, 3, 7.1, 0.0f},     {e::modifier_loop::repeat_n, 0, 2.9, 1.0f},
        {e::modifier_loop::repeat_n, 0, 3.1, 0.0f},     {e::modifier_loop::repeat_n, -5, 3.1, 0.0f},
    };
    for (const row& r : rows) {
        auto layer = keyed({key(0.0, 1.0f)});
        auto m = constant(e::modifier_channel::position_x, 1.0f, 1.0);
        m.duration = 2.0;
        m.loop = r.loop;
        m.repeat_count = r.repeat_count;
        layer.modifiers = {m};
        const auto out = pb::evaluate_framebuffer_layer(layer, r.t, true);
        // The single key keeps the layer present at each row's time. Outside the modifier's window
        // the layer is not hidden, its x just stays 0.
        ASSERT_TRUE(out.has_value());
        EXPECT_FLOAT_EQ(out->position[0], r.x) << "loop " << r.loop << " count " << r.repeat_count << " t " << r.t;
    }
}

TEST(LayerModifiers, ADisabledModifierFreezesEarlierMotionAndSuppressesLaterOnes) {
    auto layer = keyed({key(0.0, 1.0f)});
    e::modifier spin;
    // The angular velocity is in degrees per second: 10 for 2 s turns the layer by 20 degrees.
    spin.type = e::modifier_type::rotate_constant;
    spin.angular_velocity[2] = 10.0f;
    spin.channel = e::modifier_channel::position_z;  // no effect on a layer
    auto freeze = constant(e::modifier_channel::position_x, 100.0f, 5.0);
    freeze.enabled = false;
    const auto late = constant(e::modifier_channel::position_y, 1.0f, 5.0);
    // The order in this list is what the test is about: spin stands before the disabled entry and
    // late stands after it. Moving either across would change which of them is frozen and which is
    // suppressed.
    layer.modifiers = {spin, freeze, late};

    struct row {
        double t;
        float rotation;
        float y;
    };
    // The rotation reaches 50 degrees at 5 s, when the disabled modifier starts, and is still 50
    // at 30 s, where free running would give 300. Its own 100 on x is not added. late starts at 5
    // s too, so only the 30 s row, well after that start, clearly shows it held back.
    for (const row r : {row{2.0, 20.0f, 0.0f}, row{4.999, 49.99f, 0.0f}, row{5.0, 50.0f, 0.0f},
                        row{30.0, 50.0f, 0.0f}}) {
        const auto out = pb::evaluate_framebuffer_layer(layer, r.t, true);
        ASSERT_TRUE(out.has_value());
        EXPECT_NEAR(out->rotation_degrees, r.rotation, 1e-3f) << r.t;
        EXPECT_EQ(out->position[0], 0.0f) << r.t;
        EXPECT_EQ(out->position[1], r.y) << r.t;
    }
}

TEST(LayerModifiers, ChannelsTypesAndOpacityClamp) {
    struct row {
        int channel;
        float value;
        float x, y, rotation, opacity;
    };
    // Both rotation_z and roll turn the layer, while position_z, yaw and the unknown channel 42
    // leave it alone. Intensity adds to the keyed opacity of 0.5: 0.25 gives 0.75, while 5 and -5
    // end at the limits 1 and 0. A NaN sum becomes 0, so the layer turns invisible instead of
    // passing NaN on.
    const row rows[] = {
        {e::modifier_channel::position_x, 2.0f, 2.0f, 0.0f, 0.0f, 0.5f},
        {e::modifier_channel::position_y, 2.0f, 0.0f, 2.0f, 0.0f, 0.5f},
        {e::modifier_channel::position_z, 2.0f, 0.0f, 0.0f, 0.0f, 0.5f},
        {e::modifier_channel::rotation_z, 2.0f, 0.0f, 0.0f, 2.0f, 0.5f},
        {e::modifier_channel::roll, 2.0f, 0.0f, 0.0f, 2.0f, 0.5f},
        {e::modifier_channel::yaw, 2.0f, 0.0f, 0.0f, 0.0f, 0.5f},
        {e::modifier_channel::intensity, 0.25f, 0.0f, 0.0f, 0.0f, 0.75f},
        {e::modifier_channel::intensity, 5.0f, 0.0f, 0.0f, 0.0f, 1.0f},
        {e::modifier_channel::intensity, -5.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {e::modifier_channel::intensity, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f, 0.0f},
        {42, 2.0f, 0.0f, 0.0f, 0.0f, 0.5f},
    };
    for (const row& r : rows) {
        auto layer = keyed({key(0.0, 0.5f)});
        layer.modifiers = {constant(r.channel, r.value)};
        const auto out = pb::evaluate_framebuffer_layer(layer, 1.0, true);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->position[0], r.x) << r.channel;
        EXPECT_EQ(out->position[1], r.y) << r.channel;
        EXPECT_EQ(out->rotation_degrees, r.rotation) << r.channel;
        EXPECT_EQ(out->opacity, r.opacity) << r.channel << " " << r.value;
    }

    // Orbit sets the position (y from cos plus height); a sine listed before it is lost.
    e::framebuffer_layer layer = keyed({key(0.0, 1.0f)});
    e::modifier orbit;
    orbit.type = e::modifier_type::orbit;
    orbit.center[0] = 0.5f;
    orbit.center[1] = 0.25f;
    orbit.radius = 2.0f;
    // At speed 1 the angle in radians equals the time, so 0.5 s gives sin(0.5) for x and cos(0.5)
    // for y, each times the radius and added to the centre.
    orbit.angular_speed = 1.0f;
    orbit.height = 1.0f;
    // A channel without effect on layers shows that an orbit writes x and y whatever its channel
    // says.
    orbit.channel = e::modifier_channel::position_z;
    layer.modifiers = {constant(e::modifier_channel::position_x, 9.0f), orbit};
    auto out = pb::evaluate_framebuffer_layer(layer, 0.5, true);
    ASSERT_TRUE(out.has_value());
    EXPECT_FLOAT_EQ(out->position[0], 0.5f + 2.0f * std::sin(0.5f));
    EXPECT_FLOAT_EQ(out->position[1], 0.25f + 2.0f * std::cos(0.5f) + 1.0f);

    // Shake and pulse with a sine distorter on top.
    e::modifier pulse = constant(e::modifier_channel::position_x, 0.5f);
    // A pulse takes only the sign of the sine. At 4 s that is negative, so the parts are the bias
    // 0.5, the pulse -2 and the distorter's sin(4), about -0.757, which makes roughly -2.257.
    pulse.type = e::modifier_type::pulse;
    pulse.amplitude = 2.0f;
    pulse.frequency = 1.0f;
    pulse.distorter = e::modifier_distorter::sine;
    pulse.distort_amplitude = 1.0f;
    pulse.distort_frequency = 1.0f;
    layer.modifiers = {pulse};
    out = pb::evaluate_framebuffer_layer(layer, 4.0, true);  // sin(4) < 0
    ASSERT_TRUE(out.has_value());
    EXPECT_FLOAT_EQ(out->position[0], 0.5f - 2.0f + std::sin(4.0f));
}

TEST(LayerModifiers, EffectsEaseInOnceAndEaseOutEveryCycle) {
    e::modifier m = constant(e::modifier_channel::position_x, 100.0f);  // own motion unused
    e::modifier_effect fx;
    fx.type = e::modifier_type::sine;
    fx.channel = e::modifier_channel::position_x;
    fx.bias = 1.0f;
    fx.local_start = 0.0;
    fx.duration = 2.0;
    fx.loop = e::modifier_loop::repeat_forever;
    fx.ease_in = 1;
    fx.ease_in_duration = 1.0f;
    fx.ease_out = 1;
    fx.ease_out_duration = 0.5f;
    auto disabled = fx;
    disabled.enabled = false;
    // Once a modifier has effects, they move the layer in its place, so the bias of 100 must not
    // show. The disabled copy adds nothing; otherwise x would double.
    m.effects = {fx, disabled};
    struct row {
        double t;
        float x;
    };
    // Ease-in covers the first second, so 0.25 s gives 0.25. Ease-out covers the last 0.5 s of
    // each 2 s cycle: at 1.75 s the weight is 0.25 / 0.5 = 0.5, and 3.75 s repeats that. At 2.5 s,
    // half a second into the second cycle, the value is 1 and not 0.5, because the ease-in does
    // not run again.
    for (const row r : {row{0.25, 0.25f}, row{0.5, 0.5f}, row{1.5, 1.0f}, row{1.75, 0.5f}, row{2.5, 1.0f},
                        row{3.75, 0.5f}}) {
        auto layer = keyed({key(0.0, 1.0f)});
        layer.modifiers = {m};
        const auto out = pb::evaluate_framebuffer_layer(layer, r.t, true);
        ASSERT_TRUE(out.has_value());
        EXPECT_FLOAT_EQ(out->position[0], r.x) << r.t;
    }
    // The second argument is a weight that scales the bias, 1.0 * 0.5. The derived modifier
    // neither loops nor carries effects, so evaluating it cannot nest any further.
    const e::modifier derived = pb::modifier_from_effect(fx, 0.5f);
    EXPECT_EQ(derived.bias, 0.5f);
    EXPECT_EQ(derived.loop, e::modifier_loop::none);
    EXPECT_TRUE(derived.effects.empty());
}

TEST(Easing, ModesAndOscillatorWaveforms) {
    struct row {
        int mode;
        float x, y;
    };
    // Mode 4 mirrors its halves: 0.25 gives 2 * 0.0625 = 0.125 and 0.75 gives 1 - 0.125 = 0.875.
    // Input is limited to 0 to 1, and NaN becomes 0. Modes 0 and 9 return the input, so the hold
    // that layers show in mode 0 has to come from outside apply_easing.
    for (const row r : {row{0, 0.3f, 0.3f}, row{1, 0.3f, 0.3f}, row{2, 0.5f, 0.25f}, row{3, 0.5f, 0.75f},
                        row{4, 0.25f, 0.125f}, row{4, 0.75f, 0.875f}, row{5, 0.5f, 0.5f}, row{6, 0.25f, 0.15625f},
                        row{9, 0.3f, 0.3f}, row{2, 3.0f, 1.0f}, row{2, -1.0f, 0.0f},
                        row{5, std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        EXPECT_FLOAT_EQ(pb::apply_easing(r.mode, r.x), r.y) << r.mode << " " << r.x;
    }
    // The arguments after the type are time, amplitude, frequency and phase: 0.5 * 3 + 0.25 is the
    // angle in radians.
    EXPECT_FLOAT_EQ(pb::evaluate_oscillator(1, 0.5f, 2.0f, 3.0f, 0.25f), 2.0f * std::sin(1.5f + 0.25f));
    // Type 3 is a square wave that follows the sign of the sine: sin(4) is negative and sin(1)
    // positive. Type 0 gives no motion at all.
    EXPECT_EQ(pb::evaluate_oscillator(3, 4.0f, 2.0f, 1.0f, 0.0f), -2.0f);
    EXPECT_EQ(pb::evaluate_oscillator(3, 1.0f, 2.0f, 1.0f, 0.0f), 2.0f);
    EXPECT_EQ(pb::evaluate_oscillator(0, 1.0f, 2.0f, 1.0f, 0.0f), 0.0f);
    const float u = 0.7f;
    // Type 2 is a fixed sum of three sines, so the same time and phase repeat the same value. The
    // phase enters each term with its own factor. The weights 0.3, 0.55 and 0.15 add up to 1, so
    // at amplitude 1 the sum stays within -1 and 1.
    EXPECT_FLOAT_EQ(pb::evaluate_oscillator(2, 0.7f, 1.0f, 1.0f, 0.5f),
                    0.3f * std::sin(13.77f * u + 1.73f * 0.5f) + 0.55f * std::sin(7.31f * u + 0.5f) +
                        0.15f * std::sin(29.11f * u + 0.37f * 0.5f));
}

TEST(LayerEvaluation, HostileValuesNeverCrash) {
    // These six values serve as key times, opacities, parameter values, durations, start times and
    // sampling times, which makes 6 * 6 * 6 = 216 evaluations. Nothing is compared, as the test
    // only asks that each call returns.
    const double values[] = {nan, std::numeric_limits<double>::infinity(), -1e308, 1e308, 0.0, 1.0};
    for (double a : values) {
        for (double b : values) {
            auto k1 = key(a, 1.0f);
            k1.state.params = {{"n", std::numeric_limits<std::int32_t>::max()}};
            auto k2 = key(b, static_cast<float>(b));
            k2.state.params = {{"n", static_cast<float>(b)}};
            auto layer = keyed({k1, k2, key(nan, 0.0f)}, 4);
            e::modifier m = constant(e::modifier_channel::intensity, static_cast<float>(a), b);
            m.duration = a;
            m.loop = e::modifier_loop::repeat_n;
            // The largest count times a duration of 1e308 s is beyond the range of a double, so
            // the end of the last cycle cannot be a finite number.
            m.repeat_count = std::numeric_limits<std::int32_t>::max();
            layer.modifiers = {m};
            for (double t : values) (void)pb::evaluate_framebuffer_layer(layer, t, true);
        }
    }
}

}  // namespace
