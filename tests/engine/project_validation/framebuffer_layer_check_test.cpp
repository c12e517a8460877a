/*
 * Feeds framebuffer layers with known defects to check_framebuffer_layer and compares the issues
 * it appends, by message text and in places by location. Apart from the missing-id cases, the
 * tests start from a minimal layer that passes, change it, and send it through check(), which
 * gives each call its own issue list. Expected messages are compared as ordered lists, so the
 * tests also fix the order in which the rules report.
 */
#include "engine/effects/procedural_effect_registry.h"
#include "engine/project/scene_record.h"
#include "engine/project_validation/framebuffer_layer_check.h"

#include "engine/project_validation/issue_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace engine = velmar::gamedev::engine;
namespace playback = velmar::gamedev::engine::playback;
namespace validation = velmar::gamedev::engine::project_validation;
using validation::issue_location;
using validation_test::messages;
using strings = std::vector<std::string>;

namespace {

const float k_nan = std::numeric_limits<float>::quiet_NaN();
const float k_inf = std::numeric_limits<float>::infinity();

engine::scene_record intro() {
    engine::scene_record s;
    s.id = "s1";
    s.name = "Intro";
    return s;
}

// Leaves the name empty, so messages and locations label the layer with its id, L1.
engine::framebuffer_layer layer_l1() {
    engine::framebuffer_layer layer;
    layer.id = "L1";
    return layer;
}

// Fits only a layer labelled L1 in the scene Intro. Value issues of a keyframe put the keyframe
// time before the colon, so KeyframeTimesAndValues writes those messages out in full.
std::string layer_message(const std::string& detail) { return "Scene 'Intro' framebuffer layer 'L1': " + detail; }

std::vector<validation::issue> check(const engine::framebuffer_layer& layer,
                                     const engine::scene_record& scene = intro()) {
    std::vector<validation::issue> issues;
    validation::check_framebuffer_layer(layer, scene, issues);
    return issues;
}

// The type has to be set along with the id: an effect id on a scene_3d or image layer raises an
// issue of its own (see SourceRules), which would mix with the parameter issues under test.
engine::framebuffer_layer effect_layer(std::string effect_id) {
    engine::framebuffer_layer layer = layer_l1();
    layer.source_type = engine::framebuffer_layer_source_type::procedural_effect;
    layer.effect_id = std::move(effect_id);
    return layer;
}

}  // namespace

// The label in a message falls back from the name to the id and then to '<unnamed>'. The last two
// cases show that a name changes the label but does not make up for the missing id.
TEST(FramebufferLayerCheck, DefaultLayerNeedsOnlyAnId) {
    EXPECT_TRUE(check(layer_l1()).empty());
    engine::framebuffer_layer unnamed;
    const std::vector<validation::issue> issues = check(unnamed);
    // ASSERT rather than EXPECT, because issues[0] is read next and indexing an empty vector is
    // undefined.
    ASSERT_EQ(messages(issues), strings{"Scene 'Intro' framebuffer layer '<unnamed>': id must be non-empty"});
    // The location keeps id and label apart: the item id stays empty while the item name takes the
    // '<unnamed>' shown in the message.
    EXPECT_EQ(issues[0].location, issue_location(intro(), "framebuffer_layer", "", "<unnamed>"));
    unnamed.name = "Title";
    EXPECT_EQ(messages(check(unnamed)), strings{"Scene 'Intro' framebuffer layer 'Title': id must be non-empty"});
    engine::scene_record no_name = intro();
    no_name.name.clear();
    // The scene gets no such fallback in the message: with its name cleared it prints as '',
    // although its id is still s1.
    EXPECT_EQ(messages(check(engine::framebuffer_layer{}, no_name)),
              strings{"Scene '' framebuffer layer '<unnamed>': id must be non-empty"});
}

TEST(FramebufferLayerCheck, OwnValuesAndIntegerParameters) {
    using engine::parameter;
    struct row {
        const char* name;
        std::function<void(engine::framebuffer_layer&)> change;
        strings details;
    };
    const std::string opacity = "opacity must be finite and within 0..1";
    const std::string non_finite = "transform contains non-finite values";
    const std::string zero_scale = "transform scale must not be zero";
    const std::string size = "framebuffer_width and framebuffer_height must be zero/default or positive";
    const std::string crop = "crop_x, crop_y, crop_w and crop_h must be zero/default or positive";
    const std::string key = "alpha_key_tolerance must be within 0..255";
    // The closure copies n and v because it runs after this call has returned. The variant keeps
    // the stored type, which the rows rely on: an int, a float and a string are turned into a
    // whole number by different rules.
    const auto param = [](const char* n, std::variant<std::int32_t, float, std::string> v) {
        return [n, v](engine::framebuffer_layer& l) { l.params.push_back(parameter{n, v}); };
    };
    // Scale is compared by magnitude, so -0.000001 passes like 0.000001 while 0.0000009 fails.
    // Float parameters round half away from zero: -0.4 becomes 0 and passes, -0.5 becomes -1 and
    // fails. The -inf and 1e30 rows lie outside int32, where a plain cast would be undefined; they
    // must still land on the failing side of their ranges.
    const row rows[] = {
        {"opacity 0 and 1", [](auto& l) { l.opacity = 1.0f; }, {}},
        {"opacity above 1", [](auto& l) { l.opacity = 1.0001f; }, {opacity}},
        {"opacity negative", [](auto& l) { l.opacity = -0.0001f; }, {opacity}},
        {"opacity -0.0", [](auto& l) { l.opacity = -0.0f; }, {}},
        {"opacity NaN", [](auto& l) { l.opacity = k_nan; }, {opacity}},
        {"position infinite", [](auto& l) { l.position[1] = k_inf; }, {non_finite}},
        {"two non-finite values, one issue", [](auto& l) { l.rotation_degrees = k_nan, l.anchor[0] = k_inf; },
         {non_finite}},
        {"scale just large enough", [](auto& l) { l.scale[0] = 0.000001f, l.scale[1] = -0.000001f; }, {}},
        {"scale too small", [](auto& l) { l.scale[1] = 0.0000009f; }, {zero_scale}},
        {"scale NaN is not zero", [](auto& l) { l.scale[0] = k_nan; }, {non_finite}},
        {"scale infinite", [](auto& l) { l.scale[0] = -k_inf; }, {non_finite}},
        {"width 0", param("framebuffer_width", 0), {}},
        {"width -1", param("framebuffer_width", -1), {size}},
        {"height float -0.4 rounds to 0", param("framebuffer_height", -0.4f), {}},
        {"height float -0.5 rounds to -1", param("framebuffer_height", -0.5f), {size}},
        {"height string counts as 0", param("framebuffer_height", std::string("-5")), {}},
        {"height -inf saturates", param("framebuffer_height", -k_inf), {size}},
        {"crop_h -1", param("crop_h", -1), {crop}},
        {"alpha key 255", param("alpha_key_tolerance", 255), {}},
        {"alpha key 256", param("alpha_key_tolerance", 256), {key}},
        {"alpha key -1", param("alpha_key_tolerance", -1), {key}},
        {"alpha key huge float", param("alpha_key_tolerance", 1e30f), {key}},
        {"all at once",
         [](auto& l) {
             // Breaks every rule of this table in one layer. The expected order is that of the
             // rules, not of the parameter list: crop_x is stored before framebuffer_width, yet
             // the size issue comes first. The zero scale and the NaN position are separate issues
             // of the same transform.
             l.opacity = 2.0f;
             l.scale[0] = 0.0f;
             l.position[0] = k_nan;
             l.params = {parameter{"crop_x", -3}, parameter{"framebuffer_width", -1},
                         parameter{"alpha_key_tolerance", 300}};
         },
         {opacity, non_finite, zero_scale, size, crop, key}},
    };
    for (const row& r : rows) {
        // Each row changes a new valid layer, so an expected issue can come only from that row.
        engine::framebuffer_layer layer = layer_l1();
        r.change(layer);
        strings expected;
        for (const std::string& d : r.details) expected.push_back(layer_message(d));
        const std::vector<validation::issue> issues = check(layer);
        EXPECT_EQ(messages(issues), expected) << r.name;
        // These issues point at the whole layer, with no channel and no time. The item name is L1
        // as well, since the label falls back to the id.
        for (const validation::issue& i : issues) EXPECT_EQ(i.location, issue_location(intro(), "framebuffer_layer", "L1", "L1"));
    }
}

TEST(FramebufferLayerCheck, SourceRules) {
    namespace source = engine::framebuffer_layer_source_type;
    struct row {
        std::int32_t type;
        const char* asset;
        const char* effect;
        strings details;
    };
    // The rules depend on the type: scene_3d refuses both references, image refuses only the
    // effect and does not report a missing texture, and procedural_effect needs a known effect id
    // but may also carry a texture. An effect is found with or without the 'effect.' prefix, and
    // case counts, so 'Plasma' is unknown. The type is a plain integer, and a value such as 7
    // falls under none of these rules.
    const row rows[] = {
        {source::scene_3d, "", "", {}},
        {source::scene_3d, "tex", "plasma",
         {"scene_3d layer must not reference an image texture", "scene_3d layer must not reference a procedural effect"}},
        {source::image, "tex", "", {}},
        {source::image, "", "plasma", {"image layer must not reference a procedural effect"}},
        {source::procedural_effect, "tex", "plasma", {}},
        {source::procedural_effect, "", "effect.plasma", {}},
        {source::procedural_effect, "", "", {"procedural effect id is empty"}},
        {source::procedural_effect, "", "Plasma", {"references unknown procedural effect 'Plasma'"}},
        {source::procedural_effect, "", "effect.nope", {"references unknown procedural effect 'effect.nope'"}},
        {7, "tex", "anything", {}},
    };
    for (const row& r : rows) {
        engine::framebuffer_layer layer = layer_l1();
        layer.source_type = r.type;
        layer.source_asset_id = r.asset;
        layer.effect_id = r.effect;
        strings expected;
        for (const std::string& d : r.details) expected.push_back(layer_message(d));
        EXPECT_EQ(messages(check(layer)), expected) << r.type << " " << r.effect;
    }
}

TEST(FramebufferLayerCheck, EffectParametersAgainstTheirDescriptors) {
    using engine::parameter;
    struct row {
        engine::parameter_list params;
        strings details;
    };
    const std::string scale = "parameter 'effect_scale' must be finite and within 0.05..8";
    const std::string speed = "parameter 'effect_speed' must be finite and within -4..4";
    // Ints are held to the float bounds too: -4 sits on the lower bound of effect_speed and
    // passes, 0 is below 0.05 and fails. A string raises nothing even where its text, 100, would
    // be above 8, and a key the effect does not define is ignored.
    const row rows[] = {
        {{parameter{"effect_scale", 8.0f}, parameter{"effect_speed", -4}}, {}},
        {{parameter{"effect_scale", 8.01f}}, {scale}},
        {{parameter{"effect_scale", 0}}, {scale}},
        {{parameter{"effect_scale", k_nan}}, {scale}},
        {{parameter{"effect_scale", std::string("100")}}, {}},
        {{parameter{"not_a_descriptor", 1e9f}}, {}},
        // Only the first parameter of a name counts.
        {{parameter{"effect_scale", 1.0f}, parameter{"effect_scale", 100.0f}}, {}},
        // Reported in the definition's order, not the layer's.
        {{parameter{"effect_scale", 9.0f}, parameter{"effect_speed", 5}}, {speed, scale}},
    };
    // Both spellings of the id must lead to the same descriptors, so they share the rows and the
    // expected text.
    for (const char* id : {"plasma", "effect.plasma"}) {
        for (const row& r : rows) {
            engine::framebuffer_layer layer = effect_layer(id);
            layer.params = r.params;
            strings expected;
            for (const std::string& d : r.details) expected.push_back(layer_message(d));
            EXPECT_EQ(messages(check(layer)), expected) << id;
        }
    }
}

TEST(FramebufferLayerCheck, EveryRegisteredDescriptorBoundPassesAndJustOutsideFails) {
    const playback::procedural_effect_list& registry = playback::procedural_effect_registry();
    // Without this an empty registry would let the loops run zero times and the test pass having
    // checked nothing.
    ASSERT_FALSE(registry.empty());
    for (const playback::procedural_effect_definition& definition : registry) {
        std::set<std::string> keys;
        for (const playback::procedural_effect_parameter& d : definition.parameters) {
            // insert() returns false in second for a key already seen. A repeated key would hold
            // one parameter against two descriptors, and the single expected message below would
            // no longer fit.
            ASSERT_TRUE(keys.insert(d.key).second) << definition.id << " repeats " << d.key;
            // Built from the descriptor itself, so new effects are covered without touching the
            // test. The '{}' format prints a float in its shortest round-trip form, such as 0.05.
            const std::string message = layer_message(
                fmt::format("parameter '{}' must be finite and within {}..{}", d.key, d.min_value, d.max_value));
            struct probe {
                float value;
                bool fails;
            };
            // Both bounds are inclusive. nextafter gives the neighbouring float, so the failing
            // probes miss the range by the smallest step there is; for a minimum of 0 that is a
            // tiny negative number, which must not be rounded back to 0.
            const probe probes[] = {
                {d.min_value, false},
                {d.max_value, false},
                {std::nextafter(d.min_value, -k_inf), true},
                {std::nextafter(d.max_value, k_inf), true},
                {k_inf, true},
            };
            for (const probe& p : probes) {
                engine::framebuffer_layer layer = effect_layer(definition.id);
                layer.params.push_back(engine::parameter{d.key, p.value});
                EXPECT_EQ(messages(check(layer)), p.fails ? strings{message} : strings{})
                    << definition.id << " " << d.key << " " << p.value;
            }
        }
    }
}

TEST(FramebufferLayerCheck, BoundsPrintInShortestForm) {
    // One descriptor of each kind of bound, written out by hand.
    engine::framebuffer_layer layer = effect_layer("plasma");
    // The registry test formats its expected bounds with fmt, so it would follow any change in
    // that form. This literal pins it: 0..4, without decimals.
    layer.params.push_back(engine::parameter{"effect_intensity", -1});
    EXPECT_EQ(messages(check(layer)), strings{layer_message("parameter 'effect_intensity' must be finite and within 0..4")});
}

TEST(FramebufferLayerCheck, KeyframeTimesAndValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    engine::framebuffer_layer layer = layer_l1();
    auto add_keyframe = [&](double t, float opacity) {
        engine::framebuffer_layer_keyframe k;
        k.time = t;
        k.state.opacity = opacity;
        layer.keyframes.push_back(k);
    };
    // Times are compared in whole microseconds. 1.0000004 s is 1000000.4 us, which rounds to
    // 1000000 and repeats the first key, while 1.000001 s is 1000001 us and stays distinct. -0.0
    // does not count as negative.
    add_keyframe(1.0, 1.0f);
    add_keyframe(nan, 5.0f);       // only the finite-time issue
    add_keyframe(1.0000004, 2.0f); // duplicate and a value issue at its time
    add_keyframe(-0.5, 0.5f);
    add_keyframe(-0.0, 0.5f);
    add_keyframe(1.000001, 0.5f);
    // Index 3 is the keyframe at -0.5. It now breaks a time rule and a value rule, which shows
    // that a negative time, unlike NaN, does not stop the value checks.
    layer.keyframes[3].state.scale[0] = 0.0f;
    const std::vector<validation::issue> issues = check(layer);
    // Issues follow the keyframes in list order, and within one keyframe the time issue comes
    // before the value issue. The NaN keyframe gives one issue although its opacity of 5 is out of
    // range.
    EXPECT_EQ(messages(issues), (strings{
                                    layer_message("keyframe time must be finite"),
                                    layer_message("has duplicate keyframe time 1.000s"),
                                    "Scene 'Intro' framebuffer layer 'L1' keyframe 1.000s: opacity must be finite and "
                                    "within 0..1",
                                    layer_message("keyframe time -0.500s must not be negative"),
                                    "Scene 'Intro' framebuffer layer 'L1' keyframe -0.500s: transform scale must not "
                                    "be zero",
                                }));
    // Stops here if the count is off, since the lines below index up to issues[4].
    ASSERT_EQ(issues.size(), 5u);
    const issue_location base(intro(), "framebuffer_layer", "L1", "L1");
    EXPECT_EQ(issues[0].location, base);
    EXPECT_EQ(issues[1].location, base);
    // Value issues carry the keyframe's exact time, 1.0000004, although the message rounds it to
    // 1.000s. The first two time issues above point at the layer without a time.
    EXPECT_EQ(issues[2].location, issue_location(intro(), "framebuffer_layer", "L1", "L1", 1.0000004));
    EXPECT_EQ(issues[4].location, issue_location(intro(), "framebuffer_layer", "L1", "L1", -0.5));
    EXPECT_EQ(validation::format_issues({issues[2]}),
              "Scene 'Intro' framebuffer layer 'L1' keyframe 1.000s: opacity must be finite and within 0..1 "
              "[scene: s1; item: L1; kind: framebuffer_layer; time: 1.000s]");
}

TEST(FramebufferLayerCheck, ModifierAndEffectIds) {
    engine::framebuffer_layer layer = layer_l1();
    // Appends to the captured layer, so the order of the calls is the order in which the modifiers
    // are checked.
    auto add_modifier = [&](const char* id, std::initializer_list<const char*> effects) {
        engine::modifier m;
        m.id = id;
        m.amplitude = 0.0f;  // value checks belong to track modifiers only
        for (const char* e : effects) {
            engine::modifier_effect effect;
            effect.id = e;
            m.effects.push_back(effect);
        }
        layer.modifiers.push_back(m);
    };
    // The first use of an id is free and each repeat is one issue, so three times e1 gives two.
    // Effect ids need to be unique only within their modifier: e1 in the second m1 is fine. Empty
    // ids are reported as empty, not as duplicates of each other.
    add_modifier("m1", {"e1", "e1", "e1"});
    add_modifier("", {"", "x"});
    add_modifier("m1", {"e1"});
    add_modifier("", {});
    // A modifier's own id issue comes before those of its effects. Effect messages name the
    // modifier by id, hence the '' for the one without.
    EXPECT_EQ(messages(check(layer)), (strings{
                                          layer_message("modifier 'm1' has duplicate effect id 'e1'"),
                                          layer_message("modifier 'm1' has duplicate effect id 'e1'"),
                                          layer_message("modifier has empty id"),
                                          layer_message("modifier '' has effect with empty id"),
                                          layer_message("has duplicate modifier id 'm1'"),
                                          layer_message("modifier has empty id"),
                                      }));
}
