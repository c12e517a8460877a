/*
 * Tests the modifier and its effects from file text to edited values. The block tests feed text
 * through the readers and writers and fix the defaults, the fallbacks for unknown texts and the
 * error messages. Further tests cover the repair of missing and repeated ids and the making of a
 * first effect from a modifier. The last group applies property editor values: they go to the
 * modifier and its first effect, whose type, channel and motion values are then copied back to the
 * modifier.
 */
#include "engine/project/modifier.h"
#include "engine/project/property_editor_values.h"

#include "engine/project/project_test_util.h"

#include <gtest/gtest.h>

#include <iterator>

namespace engine = velmar::gamedev::engine;
namespace pf = velmar::gamedev::engine::project_format;
using project_test::read_from;

namespace {

// Wrappers that give the modifier and effect functions one plain shape, so that the shared read,
// write, round trip and error helpers can take them as arguments.
const auto read_mod = [](pf::tokenizer& t) { return pf::read_modifier(t); };
const auto write_mod = [](std::ostream& o, const engine::modifier& m) { pf::write_modifier(o, m); };
const auto read_eff = [](pf::tokenizer& t) { return pf::read_modifier_effect(t); };
const auto write_eff = [](std::ostream& o, const engine::modifier_effect& e) { pf::write_modifier_effect(o, e); };

}  // namespace

// The numbers are positions in the text tables: type 2 is written as sine, loop 1 as
// repeat_forever and channel 1 as position_y. The whole block is compared, so a new field or a
// changed order shows up here.
TEST(ModifierBlock, EmptyBlockHasDefaultsAndWritesAllLines) {
    const engine::modifier m = read_from(read_mod, "{ }");
    EXPECT_EQ(m, engine::modifier{});
    EXPECT_EQ(m.type, 2);
    EXPECT_EQ(m.loop, 1);
    EXPECT_EQ(m.channel, 1);
    EXPECT_EQ(project_test::write_to(write_mod, m),
              "      modifier {\n"
              "        id \"\"\n"
              "        name \"\"\n"
              "        type sine\n"
              "        loop repeat_forever\n"
              "        enabled true\n"
              "        start_time 0\n"
              "        duration 0\n"
              "        repeat_count 1\n"
              "        angular_velocity 0 0 0\n"
              "        center 0 0 0\n"
              "        radius 0\n"
              "        angular_speed 0\n"
              "        height 0\n"
              "        channel position_y\n"
              "        amplitude 0\n"
              "        frequency 0\n"
              "        phase 0\n"
              "        bias 0\n"
              "        distorter none\n"
              "        distort_amplitude 0\n"
              "        distort_frequency 0\n"
              "        distort_phase 0\n"
              "      }\n");
}

TEST(ModifierBlock, EmptyEffectDefaults) {
    const engine::modifier_effect e = read_from(read_eff, "{}");
    EXPECT_EQ(e, engine::modifier_effect{});
    const std::string text = project_test::write_to(write_eff, e);
    // The line break on both sides and the indent make sure that a whole line matches and not part
    // of a longer one.
    for (const char* line : {"\n          blend additive\n", "\n          loop none\n",
                             "\n          ease_in smoothstep\n", "\n          ease_out smoothstep\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.rfind("        effect {\n", 0), 0u);
}

// Texts are matched by exact case. repeat_N is unknown and gives loop 0, although a missing loop
// line gives 1; repeat_n gives 2. In the same way Hermite falls back to 0 while hermite gives 6. A
// field given twice, like distorter here, keeps the last value.
TEST(ModifierBlock, EnumTextsAndFallbacks) {
    const engine::modifier m = read_from(
        read_mod, "{ loop repeat_N type none distorter none channel roll distorter shake effect { blend override_value "
                  "loop repeat_n ease_in Hermite ease_out hermite type pulse } }");
    EXPECT_EQ(m.loop, 0);
    EXPECT_EQ(m.type, 2);
    EXPECT_EQ(m.distorter, 2);
    EXPECT_EQ(m.channel, 8);
    ASSERT_EQ(m.effects.size(), 1u);
    EXPECT_EQ(m.effects[0].blend, 1);
    EXPECT_EQ(m.effects[0].loop, 2);
    EXPECT_EQ(m.effects[0].ease_in, 0);
    EXPECT_EQ(m.effects[0].ease_out, 6);
    EXPECT_EQ(m.effects[0].type, 4);
}

// The values are chosen to lose something if too few digits are written or a sign is dropped: long
// and repeating fractions, very small and very large numbers, and a negative count. The quotes in
// the name must be escaped.
TEST(ModifierBlock, RoundTrips) {
    engine::modifier m;
    m.id = "cam_1_modifier_1";
    m.name = "Wobble \"x\"";
    m.type = 1;
    m.loop = 2;
    m.enabled = false;
    m.start_time = 12.3456789;
    m.duration = 0.1;
    m.repeat_count = -4;
    m.angular_velocity[1] = 0.3f;
    m.center[2] = -1e-7f;
    m.radius = 3.14159265f;
    m.channel = 9;
    m.distorter = 3;
    m.distort_phase = 1e20f;
    // Made from the modifier while that has no effects yet, then changed in a few fields so that
    // it differs from the default effect added after it.
    engine::modifier_effect e(m);
    e.blend = 2;
    e.ease_in = 6;
    e.ease_out = 0;
    e.local_start = 1.0 / 3.0;
    m.effects.push_back(e);
    m.effects.push_back(engine::modifier_effect{});
    project_test::expect_round_trip(read_mod, write_mod, m, "modifier");
    project_test::expect_round_trip(read_eff, write_eff, e, "effect");

    // Values outside the tables write their fallback texts.
    engine::modifier odd;
    odd.type = 7;
    odd.loop = 9;
    odd.channel = -1;
    odd.distorter = 8;
    const std::string text = project_test::write_to(write_mod, odd);
    for (const char* line : {" type sine\n", " loop none\n", " channel position_y\n", " distorter none\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(ModifierBlock, Errors) {
    project_test::expect_read_errors(read_mod, {
        {"{ id x", "Unexpected EOF inside modifier"},
        {"{ bogus 1 }", "Unexpected modifier token 'bogus'"},
        {"{ effect { id x", "Unexpected EOF inside procedural effect"},
        {"{ effect { start_time 1 } }", "Unexpected procedural effect token 'start_time'"},
        {"{ enabled yes }", "line 1: enabled expects true or false, found 'yes'"},
        {"{ repeat_count x }", "line 1: repeat_count expects a whole number, found 'x'"},
        {"{ center 1 2 }", "line 1: center expects a number, found '}'"},
        {"{ radius 1.5f }", "line 1: radius expects a number, found '1.5f'"},
        {"\n[", "Expected '{' at line 2, got '['"},
    });
}

// An id is replaced when it is empty or already used by an earlier entry, so of the two named x
// the first keeps it. New ids are numbered by a running count of their own: the third modifier
// gets number 2, not 3.
TEST(ModifierIds, RepairAndNext) {
    std::vector<engine::modifier> mods(3);
    mods[1].id = "x";
    mods[2].id = "x";
    mods[0].effects.resize(2);
    mods[0].effects[1].id = "keep";
    EXPECT_TRUE(engine::normalize_modifier_ids(mods, "fb_layer_2"));
    EXPECT_EQ(mods[0].id, "fb_layer_2_modifier_1");
    EXPECT_EQ(mods[1].id, "x");
    EXPECT_EQ(mods[2].id, "fb_layer_2_modifier_2");
    EXPECT_EQ(mods[0].effects[0].id, "fb_layer_2_modifier_1_effect_1");
    EXPECT_EQ(mods[0].effects[1].id, "keep");
    // A second run finds nothing to repair and says so, which shows that the repaired ids are
    // stable.
    EXPECT_FALSE(engine::normalize_modifier_ids(mods, "fb_layer_2"));

    // Without an owner the prefix is dropped together with its underscore, giving modifier_1 and
    // not _modifier_1.
    std::vector<engine::modifier> unowned(1);
    unowned[0].effects.resize(1);
    engine::normalize_modifier_ids(unowned, "");
    EXPECT_EQ(unowned[0].id, "modifier_1");
    EXPECT_EQ(unowned[0].effects[0].id, "modifier_1_effect_1");
    std::vector<engine::modifier_effect> loose(1);
    engine::normalize_effect_ids(loose, "");
    EXPECT_EQ(loose[0].id, "effect_1");

    // The next number is one above the highest in use: 1 and 3 give 4. The gap at 2 is left alone,
    // and counting the entries would have given 3, which is taken.
    std::vector<engine::modifier> two(2);
    two[0].id = "cam_1_modifier_1";
    two[1].id = "cam_1_modifier_3";
    EXPECT_EQ(engine::next_modifier_id(two, "cam_1_modifier"), "cam_1_modifier_4");
}

TEST(ModifierEffect, FirstEffectFromModifier) {
    engine::modifier m;
    m.type = 3;
    m.channel = 5;
    m.enabled = false;
    m.duration = 2.0;
    m.loop = 2;
    m.repeat_count = 4;
    m.amplitude = 0.5f;
    m.distort_phase = 1.5f;
    // The start time belongs to the modifier alone. The effect's own start counts from there, so
    // it stays 0 below.
    m.start_time = 9.0;
    engine::modifier_effect e(m);
    EXPECT_EQ(e.id, "effect_1");
    EXPECT_EQ(e.name, "Effect 1");
    EXPECT_EQ(e.type, 3);
    EXPECT_EQ(e.channel, 5);
    EXPECT_FALSE(e.enabled);
    EXPECT_EQ(e.duration, 2.0);
    EXPECT_EQ(e.loop, 2);
    EXPECT_EQ(e.repeat_count, 4);
    EXPECT_EQ(e.amplitude, 0.5f);
    EXPECT_EQ(e.distort_phase, 1.5f);
    EXPECT_EQ(e.local_start, 0.0);
    EXPECT_EQ(e.ease_in, 5);
    // With an id and a name present, the effect derives its own from them; the generic effect_1
    // and Effect 1 serve only when they are empty.
    m.id = "m";
    m.name = "Wave";
    EXPECT_EQ(engine::modifier_effect(m).id, "m_effect");
    EXPECT_EQ(engine::modifier_effect(m).name, "Wave");
}

namespace {

// Fills the fields an apply reads: primary holds the type, secondary the loop and the first flag
// the enabled state. The loop text has a capital N, which is no known choice, so tests that leave
// it alone also cover the fallback.
engine::gui::property_editor_values values_with(std::string type, engine::parameter_list params) {
    engine::gui::property_editor_values v;
    v.name = "Edited";
    v.primary = std::move(type);
    v.secondary = "repeat_N";
    v.flags[0] = true;
    v.params = std::move(params);
    return v;
}

}  // namespace

TEST(ApplyModifierParameters, EffectCountsAndMirroring) {
    engine::modifier m;
    m.id = "m";
    // Fractions are cut off and not rounded: 2.7 gives distorter 2 and 2.9 gives a repeat count of
    // 2. Channel 12 lies outside the table and becomes 1.
    engine::apply_modifier_parameters(m, values_with("orbit", {{"effect_count", 3}, {"radius", 2}, {"channel_index", 12},
                                                               {"distorter_index", 2.7f}, {"repeat_count", 2.9f}}));
    EXPECT_EQ(m.name, "Edited");
    EXPECT_EQ(m.loop, 1);  // unknown loop choice means repeat_forever here
    EXPECT_EQ(m.repeat_count, 2);
    ASSERT_EQ(m.effects.size(), 3u);
    EXPECT_EQ(m.effects[0].id, "m_effect");
    EXPECT_EQ(m.effects[0].name, "Edited");
    EXPECT_EQ(m.effects[1].id, "m_effect_2");
    EXPECT_EQ(m.effects[1].name, "Effect 2");
    EXPECT_EQ(m.effects[2].id, "m_effect_3");
    EXPECT_EQ(m.effects[0].type, 1);
    EXPECT_EQ(m.effects[0].radius, 2.0f);
    EXPECT_EQ(m.effects[0].channel, 1);
    EXPECT_EQ(m.effects[0].distorter, 2);
    EXPECT_EQ(m.effects[1].radius, 0.0f);  // copies were made before the edit
    EXPECT_EQ(m.type, 1);
    EXPECT_EQ(m.radius, 2.0f);
    EXPECT_EQ(m.distorter, 2);

    // The number of effects is held between 1 and 16, so 0 and -5 give 1 and 40 gives 16. Each
    // pass works on a copy, so it starts from three effects and also covers removing some.
    for (const auto& [count, expected] : {std::pair{0, 1}, {-5, 1}, {40, 16}, {1, 1}}) {
        engine::modifier c = m;
        engine::apply_modifier_parameters(c, values_with("sine", {{"effect_count", count}}));
        EXPECT_EQ(static_cast<int>(c.effects.size()), expected) << count;
    }
    engine::modifier r = m;
    // A repeat count below 1 is raised to 1. The text "2" is not converted to a number, so the
    // amplitude ends at 0.
    engine::apply_modifier_parameters(r, values_with("sine", {{"repeat_count", -3}, {"amplitude", std::string("2")}}));
    EXPECT_EQ(r.repeat_count, 1);
    EXPECT_EQ(r.amplitude, 0.0f);
    EXPECT_EQ(r.effects.size(), 3u);  // default count: the current one
}

// The type "stop" is no motion of its own: it switches the modifier off, clears duration, loop and
// effects, and leaves the type at 2.
TEST(ApplyModifierParameters, StopAndSinglePrecisionTimes) {
    engine::modifier m;
    // A float cannot hold this value: the nearest one is 1.0. The editor hands times back as
    // floats, so storing what it returns unchecked would turn 1.000000001 into 1 without any edit
    // by the user.
    m.start_time = 1.000000001;
    m.duration = 4.0;
    m.effects.resize(2);
    engine::apply_modifier_parameters(m, values_with("stop", {}));
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.type, 2);
    EXPECT_EQ(m.loop, 0);
    EXPECT_EQ(m.duration, 0.0);
    EXPECT_TRUE(m.effects.empty());
    EXPECT_EQ(m.start_time, 1.000000001) << "a time the apply does not carry keeps its bits";
    engine::apply_modifier_parameters(m, values_with("stop", {{"start_time", 1.000000001f}}));
    EXPECT_EQ(m.start_time, 1.000000001) << "a time handed back as the float it reads as keeps its bits";
    engine::apply_modifier_parameters(m, values_with("stop", {{"start_time", 1.25f}}));
    EXPECT_EQ(m.start_time, 1.25) << "a changed time is taken";

    // This modifier starts without effects, so the apply has to make one before it can set the
    // effect's duration. No channel_index is given, so the channel comes from the interpolation
    // field.
    engine::modifier t;
    engine::gui::property_editor_values v = values_with("shake", {{"start_time", 2.5f}, {"effect_duration", 3}});
    v.secondary = "none";
    v.flags[0] = false;
    v.interpolation = 7;
    engine::apply_modifier_parameters(t, v);
    EXPECT_EQ(t.start_time, 2.5);
    EXPECT_EQ(t.loop, 0);
    EXPECT_FALSE(t.enabled);
    EXPECT_EQ(t.effects[0].duration, 3.0);
    EXPECT_EQ(t.channel, 7);
    EXPECT_EQ(t.type, 3);
}

// The motion values run from 1 to 18 without repeats, so two fields that were swapped cannot pass.
// Whole numbers and floats are mixed on purpose, as the parameters may hold either kind.
TEST(ApplyModifierParameters, EveryNamedValueLandsInItsField) {
    engine::modifier m;
    m.id = "m7";
    engine::gui::property_editor_values v = values_with(
        "rotate_constant",
        {{"start_time", 1.5f},        {"duration", 2.5f},           {"repeat_count", 3},
         {"effect_count", 2},         {"effect_local_start", 0.25f}, {"effect_duration", 0.75f},
         {"center_x", 1},             {"center_y", 2.0f},           {"center_z", 3},
         {"angular_velocity_x", 4.0f}, {"angular_velocity_y", 5},   {"angular_velocity_z", 6.0f},
         {"radius", 7},               {"angular_speed", 8.0f},      {"height", 9},
         {"channel_index", 4},        {"amplitude", 10.0f},         {"frequency", 11},
         {"phase", 12.0f},            {"bias", 13},                 {"ease_in_duration", 14.0f},
         {"ease_out_duration", 15},   {"distorter_index", 3},       {"distort_amplitude", 16.0f},
         {"distort_frequency", 17},   {"distort_phase", 18.0f}});
    v.secondary = "repeat_n";
    v.flags[0] = false;
    // Differs from the 4 given as channel_index, so the check on the channel shows which of the
    // two was used.
    v.interpolation = 9;  // "channel_index" wins
    engine::apply_modifier_parameters(m, v);

    EXPECT_EQ(m.loop, 2);
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.start_time, 1.5);
    EXPECT_EQ(m.duration, 2.5);
    EXPECT_EQ(m.repeat_count, 3);
    ASSERT_EQ(m.effects.size(), 2u);
    const engine::modifier_effect& e = m.effects[0];
    EXPECT_EQ(e.id, "m7_effect");
    EXPECT_EQ(e.name, "Edited");
    EXPECT_EQ(e.type, 0);
    EXPECT_FALSE(e.enabled);
    EXPECT_EQ(e.loop, 2);
    EXPECT_EQ(e.repeat_count, 3);
    EXPECT_EQ(e.local_start, 0.25);
    EXPECT_EQ(e.duration, 0.75);
    EXPECT_EQ(e.blend, 0);
    EXPECT_EQ(e.ease_in, 5);
    EXPECT_EQ(e.ease_out, 5);
    const float center[3] = {1, 2, 3};
    const float spin[3] = {4, 5, 6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.center[i], center[i]) << i;
        EXPECT_EQ(e.angular_velocity[i], spin[i]) << i;
        EXPECT_EQ(m.center[i], center[i]) << i;
        EXPECT_EQ(m.angular_velocity[i], spin[i]) << i;
    }
    const float effect_values[] = {e.radius, e.angular_speed, e.height,    e.amplitude,         e.frequency,
                                   e.phase,  e.bias,          e.ease_in_duration, e.ease_out_duration,
                                   e.distort_amplitude, e.distort_frequency, e.distort_phase};
    // Listed in the same order as the fields above; the index printed on a failure therefore tells
    // which field is wrong.
    const float expected_effect[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (std::size_t i = 0; i < std::size(expected_effect); ++i) EXPECT_EQ(effect_values[i], expected_effect[i]) << i;
    EXPECT_EQ(e.channel, 4);
    EXPECT_EQ(e.distorter, 3);

    // The modifier mirrors its first effect's type, channel and motion values.
    const float mirrored[] = {m.radius, m.angular_speed, m.height, m.amplitude, m.frequency,
                              m.phase,  m.bias, m.distort_amplitude, m.distort_frequency, m.distort_phase};
    // 14 and 15 are missing here because the ease durations exist only on the effect.
    const float expected_mirror[] = {7, 8, 9, 10, 11, 12, 13, 16, 17, 18};
    for (std::size_t i = 0; i < std::size(expected_mirror); ++i) EXPECT_EQ(mirrored[i], expected_mirror[i]) << i;
    EXPECT_EQ(m.type, 0);
    EXPECT_EQ(m.channel, 4);
    EXPECT_EQ(m.distorter, 3);

    // The added effect is the first one as made from the modifier, before the edit.
    const engine::modifier_effect& added = m.effects[1];
    // The duration of 2.5 and the loop of 2 are new values, while radius and channel are still the
    // old ones. So the modifier's timing is set first, then the effects are made from it, and only
    // then is the first effect edited.
    EXPECT_EQ(added.id, "m7_effect_2");
    EXPECT_EQ(added.name, "Effect 2");
    EXPECT_EQ(added.duration, 2.5);
    EXPECT_EQ(added.loop, 2);
    EXPECT_EQ(added.radius, 0.0f);
    EXPECT_EQ(added.channel, 1);

    // Absent values keep what is there; a channel outside 0..9 falls back to position_y.
    engine::apply_modifier_parameters(m, values_with("orbit", {{"channel_index", 10}}));
    EXPECT_EQ(m.effects[0].local_start, 0.25);
    EXPECT_EQ(m.effects[0].center[2], 3.0f);
    EXPECT_EQ(m.effects[0].distorter, 3);
    EXPECT_EQ(m.channel, 1);
    EXPECT_EQ(m.type, 1);
    EXPECT_EQ(m.start_time, 1.5);
}
