/*
 * Exercises three checks that walk a list and append issues: repeated or empty record ids, bad
 * keyframe times, and modifier ids together with modifier values and effects. Each gets a text
 * label from the caller instead of a location, so the tests compare messages in order and also
 * expect the issues to be unlocated. Small builders make the input lists, and a new issue vector
 * per run keeps results apart.
 */
#include "engine/project/camera_track.h"
#include "engine/project/modifier.h"
#include "engine/project/texture_asset.h"
#include "engine/project_validation/identifier_checks.h"

#include "engine/project_validation/issue_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <limits>
#include <string>
#include <vector>

namespace engine = velmar::gamedev::engine;
namespace validation = velmar::gamedev::engine::project_validation;
using validation_test::messages;
using strings = std::vector<std::string>;

namespace {

// Only the id varies; name, parameters and format stay blank because the id check is the one under
// test.
std::vector<engine::texture_asset> textures(std::initializer_list<const char*> ids) {
    std::vector<engine::texture_asset> out;
    for (const char* id : ids) out.push_back(engine::texture_asset{id, "", {}, 0});
    return out;
}

// Keeps the times in the order given, without sorting, so a row can place a duplicate away from
// its first use.
std::vector<engine::camera_keyframe> keyframes(std::initializer_list<double> times) {
    std::vector<engine::camera_keyframe> out;
    for (double t : times) {
        engine::camera_keyframe k;
        k.time = t;
        out.push_back(k);
    }
    return out;
}

}  // namespace

// The check is generic over the record type: it runs on textures here and on camera tracks at the
// end.
TEST(DuplicateIds, EmptyAndRepeatedIdsWithAndWithoutPrefix) {
    struct row {
        std::vector<engine::texture_asset> records;
        const char* prefix;
        strings expected;
    };
    // An id that occurs n times gives n - 1 issues, since the first use is accepted: three a's
    // give two. An empty id gets its own message each time and is never also a duplicate. A prefix
    // is joined with ': ', and an empty prefix adds nothing, not even the colon.
    const row rows[] = {
        {{}, "", {}},
        {textures({"a", "b", "c"}), "", {}},
        {textures({"a", "", "a", "a"}), "", {"texture has empty id", "Duplicate texture id 'a'", "Duplicate texture id 'a'"}},
        {textures({"", ""}), "", {"texture has empty id", "texture has empty id"}},
        // Case and blanks make ids distinct.
        {textures({"a", "A", " ", "  "}), "", {}},
        {textures({"cam", "cam", ""}), "Scene 'Intro' (s1)",
         {"Scene 'Intro' (s1): Duplicate texture id 'cam'", "Scene 'Intro' (s1): texture has empty id"}},
    };
    for (const row& r : rows) {
        std::vector<validation::issue> issues;
        validation::check_duplicate_ids(r.records, "texture", r.prefix, issues);
        EXPECT_EQ(messages(issues), r.expected);
        EXPECT_TRUE(validation_test::all_unlocated(issues));
    }
    // Another record type through the same operation.
    std::vector<engine::camera_track> cameras(2);
    // Two tracks with one id are the smallest list that gives a duplicate.
    cameras[0].id = cameras[1].id = "cam";
    std::vector<validation::issue> issues;
    // The kind is free text that goes into the message unchanged, space included.
    validation::check_duplicate_ids(cameras, "camera track", "Scene '<unnamed>' (<empty-id>)", issues);
    EXPECT_EQ(messages(issues), strings{"Scene '<unnamed>' (<empty-id>): Duplicate camera track id 'cam'"});
}

TEST(KeyframeTimes, NonFiniteNegativeAndDuplicateTimes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string L = "Scene 'Intro' camera track 'Main'";
    struct row {
        std::vector<engine::camera_keyframe> keys;
        strings expected;
    };
    // Each time is judged in list order. A non-finite one gets a single issue and is not compared
    // further, so two NaNs are not duplicates. A negative one is reported and still compared, so
    // the second -0.5 gives two issues. {2, 1, 2} shows that equal times need not be neighbours.
    // In the last row 9.2e12 s is 9.2e18 us, which still fits in 64 bits and keeps its own key,
    // while 1e300 and 1e19 both saturate to the top one and collide.
    const row rows[] = {
        {{}, {}},
        {keyframes({0.0, 1.0, 2.0}), {}},
        {keyframes({1.0, 1.0000004}), {L + ": duplicate keyframe time 1.000s"}},
        // A microsecond apart: distinct, and they survive a save and reload.
        {keyframes({1.0, 1.000001}), {}},
        // Rounded half away from zero: 2.5 us and 3.4 us share the key 3.
        {keyframes({0.0000025, 0.0000034}), {L + ": duplicate keyframe time 0.000s"}},
        {keyframes({-0.0000025, -0.0000034}),
         {L + ": keyframe time -0.000s must not be negative", L + ": keyframe time -0.000s must not be negative",
          L + ": duplicate keyframe time -0.000s"}},
        {keyframes({-0.5, -0.5}),
         {L + ": keyframe time -0.500s must not be negative", L + ": keyframe time -0.500s must not be negative",
          L + ": duplicate keyframe time -0.500s"}},
        {keyframes({-0.0, 0.0}), {L + ": duplicate keyframe time 0.000s"}},
        {keyframes({-0.0}), {}},
        {keyframes({nan, nan, inf, -inf}),
         {L + ": keyframe time must be finite", L + ": keyframe time must be finite", L + ": keyframe time must be finite",
          L + ": keyframe time must be finite"}},
        {keyframes({2.0, 1.0, 2.0}), {L + ": duplicate keyframe time 2.000s"}},
        // In time order (as edits keep them): three keys of one microsecond repeat it twice, one of them
        // at a time of its own.
        {keyframes({0.5, 1.0, 1.0000001, 1.0000004, 2.0}),
         {L + ": duplicate keyframe time 1.000s", L + ": duplicate keyframe time 1.000s"}},
        {keyframes({-0.5, -0.5, 0.0, 0.0}),
         {L + ": keyframe time -0.500s must not be negative", L + ": keyframe time -0.500s must not be negative",
          L + ": duplicate keyframe time -0.500s", L + ": duplicate keyframe time 0.000s"}},
        {keyframes({9.3e18, 1e19}), {L + ": duplicate keyframe time " + fmt::format("{:.3f}", 1e19) + "s"}},
        // Out of order only at the end, NaN last.
        {keyframes({1.0, 1.0, nan}), {L + ": duplicate keyframe time 1.000s", L + ": keyframe time must be finite"}},
        // Huge finite times saturate their key instead of overflowing.
        {keyframes({1e300, -1e300, 9.2e12, 1e19}),
         {L + ": keyframe time " + fmt::format("{:.3f}", -1e300) + "s must not be negative",
          L + ": duplicate keyframe time " + fmt::format("{:.3f}", 1e19) + "s"}},
    };
    for (const row& r : rows) {
        std::vector<validation::issue> issues;
        // The label is passed without a colon; the check adds ': ' before the detail.
        validation::check_keyframe_times(r.keys, L, issues);
        EXPECT_EQ(messages(issues), r.expected);
        EXPECT_TRUE(validation_test::all_unlocated(issues));
    }
}

namespace {

// Amplitude and frequency are nonzero so that a modifier passes the value checks as built. A test
// that wants such an issue sets one of them to zero afterwards.
engine::modifier modifier(const char* id, const char* name, std::initializer_list<const char*> effect_ids = {}) {
    engine::modifier m;
    m.id = id;
    m.name = name;
    m.type = engine::modifier_type::sine;
    m.amplitude = 1.0f;
    m.frequency = 1.0f;
    for (const char* e : effect_ids) {
        engine::modifier_effect effect;
        effect.id = e;
        m.effects.push_back(effect);
    }
    return m;
}

}  // namespace

TEST(ModifierIds, EachModifierIdThenValueThenEffectIssues) {
    const std::string label = "object track 'Cube'";
    // The fourth modifier has no name, so its messages show the id m2 instead. Each repeated
    // modifier id appears once more further down the list, with other modifiers between for m1 and
    // directly after for m2.
    std::vector<engine::modifier> modifiers = {
        modifier("m1", "Bob", {"e1", "e1"}),
        modifier("", "NoId", {""}),
        modifier("m1", "Again"),
        modifier("m2", "", {"x", "x"}),
        modifier("m2", "Flat"),
    };
    // The second modifier now has an empty id, a zero amplitude and an effect without an id, which
    // puts all three stages in one modifier and shows their order.
    modifiers[1].amplitude = 0.0f;
    // Here the value issue has to follow the duplicate-id issue of the same modifier.
    modifiers[4].frequency = 0.0f;
    std::vector<validation::issue> issues;
    validation::check_modifier_ids(modifiers, label, issues);
    // Modifiers are finished one by one, not rule by rule. Value and effect messages put the label
    // in quotes of their own, which is why the quotes nest around 'object track 'Cube''.
    EXPECT_EQ(messages(issues), (strings{
                                    "Modifier 'Bob' on 'object track 'Cube'' has duplicate effect id 'e1'",
                                    "object track 'Cube' has modifier with empty id",
                                    "Modifier 'NoId' on 'object track 'Cube'' has zero procedural amplitude",
                                    "Modifier 'NoId' on 'object track 'Cube'' has effect with empty id",
                                    "object track 'Cube' has duplicate modifier id 'm1'",
                                    "Modifier 'm2' on 'object track 'Cube'' has duplicate effect id 'x'",
                                    "object track 'Cube' has duplicate modifier id 'm2'",
                                    "Modifier 'Flat' on 'object track 'Cube'' has zero procedural frequency",
                                }));
    EXPECT_TRUE(validation_test::all_unlocated(issues));
}
