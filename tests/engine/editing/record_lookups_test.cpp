/*
 * Checks the small lookups that find scenes, object tracks, material keys and modifiers, and the
 * rules for pairing objects. The tests build their records in memory with a few shared helpers.
 * Records without an id answer to a name made from their position, and many expected values turn
 * on that rule or on what a lookup gives when nothing matches.
 */
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/editing/clip_object_pairs.h"
#include "engine/editing/record_lookups.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine {
namespace {

object_track object(const std::string& id, const std::string& name) {
    object_track t;
    t.id = id;
    t.name = name;
    return t;
}

scene_record scene_with(std::vector<object_track> objects) {
    scene_record s;
    s.object_tracks = std::move(objects);
    return s;
}

// Writes each pair as source>target, with " named" added when the flag is set, so a failed
// comparison shows whole pairs in order.
std::vector<std::string> pair_texts(const std::vector<clip_object_pair>& pairs) {
    std::vector<std::string> out;
    for (const clip_object_pair& p : pairs) {
        out.push_back(p.source_id + ">" + p.target_id + (p.for_named_target ? " named" : ""));
    }
    return out;
}

TEST(clip_object_pairs, name_objects_by_effective_id_and_label) {
    const scene_record s = scene_with({object("a", "Apple"), object("", ""), object("c", "")});
    const std::vector<clip_object> objects = list_clip_objects(s);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].display_label, "Apple");
    EXPECT_EQ(objects[1].id, "object_1");
    EXPECT_EQ(objects[1].display_label, "object_1");
    EXPECT_EQ(objects[2].display_label, "c");
    EXPECT_TRUE(object_track_has_id(s.object_tracks[1], 1, "object_1"));
    // A track with its own id does not answer to its position.
    EXPECT_FALSE(object_track_has_id(s.object_tracks[0], 0, "object_0"));
}

TEST(clip_object_pairs, default_and_listed_pairs) {
    const scene_record three = scene_with({object("a", "A"), object("b", "B"), object("c", "C")});
    struct default_case {
        const char* target;
        const char* expected;
    } defaults[] = {{"", "b>a"}, {"c", "a>c named"}, {"b", "a>b named"}, {"zzz", "b>a named"}};
    // Without a target the second object goes onto the first. A known target takes the first
    // object other than itself, so c gives a>c. An unknown one falls back to b>a yet keeps the
    // named flag.
    for (const default_case& c : defaults) {
        const std::optional<clip_object_pair> p = default_clip_object_pair(three, c.target);
        ASSERT_TRUE(p.has_value()) << c.target;
        EXPECT_EQ(pair_texts({*p}), std::vector<std::string>{c.expected}) << c.target;
    }
    EXPECT_FALSE(default_clip_object_pair(scene_with({object("a", "A")}), "").has_value());

    EXPECT_EQ(pair_texts(list_clip_object_pairs(three, "b")), (std::vector<std::string>{"a>b named", "c>b named"}));
    EXPECT_TRUE(list_clip_object_pairs(three, "").empty());
    EXPECT_TRUE(list_clip_object_pairs(three, "zzz").empty());
    // The order is target by target, with the sources in track order inside each.
    EXPECT_EQ(pair_texts(list_all_clip_object_pairs(three)),
              (std::vector<std::string>{"b>a", "c>a", "a>b", "c>b", "a>c", "b>c"}));
    // Two tracks answering to one id never pair with each other.
    EXPECT_TRUE(list_all_clip_object_pairs(scene_with({object("x", ""), object("x", "")})).empty());
}

TEST(record_lookups, scenes_material_keys_and_modifier_keys) {
    project p;
    p.scenes.resize(2);
    p.scenes[1].id = "named";
    EXPECT_EQ(find_scene_index_by_id(p, "scene_0"), 0u);
    EXPECT_EQ(find_scene_index_by_id(p, "named"), 1u);
    EXPECT_EQ(find_scene_index_by_id(p, "scene_1"), std::nullopt);

    object_track track = object("o", "");
    // With no keys the result is still 0, so the index alone does not prove that a key exists.
    EXPECT_EQ(nearest_material_keyframe_index(track, 3.0), 0u);
    track.glow_strength = 3.0f;
    // With no key to copy, the values come from the track itself, and the negative time is raised
    // to 0.
    const material_keyframe fresh = make_material_keyframe_at(track, -2.0);
    EXPECT_EQ(fresh.time, 0.0);
    EXPECT_TRUE(fresh.active);
    EXPECT_EQ(fresh.shader_id, "default");
    EXPECT_EQ(fresh.glow_strength, 3.0f);

    for (double t : {1.0, 3.0, 5.0}) {
        material_keyframe k;
        k.time = t;
        k.glow_strength = static_cast<float>(t);
        k.active = false;
        track.material_keyframes.push_back(k);
    }
    EXPECT_EQ(nearest_material_keyframe_index(track, 2.0), 0u);  // equally near: the earlier
    EXPECT_EQ(nearest_material_keyframe_index(track, 4.9), 2u);
    // The key at 5 is 0.5 away and the one at 3 is 1.5 away, so the glow comes from the key at 5.
    // The copy is active though its source is not.
    const material_keyframe copied = make_material_keyframe_at(track, 4.5);
    EXPECT_EQ(copied.glow_strength, 5.0f);
    EXPECT_EQ(copied.time, 4.5);
    EXPECT_TRUE(copied.active);
    EXPECT_NE(copied.identity.value(), track.material_keyframes[2].identity.value()) << "another key than its source";

    std::vector<modifier> mods(2);
    // Only the first modifier lacks an id, so only it answers to the owner's name plus its
    // position. The "modifier:" prefix is required in either case.
    mods[1].id = "named";
    EXPECT_EQ(find_modifier_index_by_key(mods, "modifier:owner_modifier_0", "owner"), 0u);
    EXPECT_EQ(find_modifier_index_by_key(mods, "modifier:named", "owner"), 1u);
    EXPECT_EQ(find_modifier_index_by_key(mods, "modifier:owner_modifier_1", "owner"), std::nullopt);
    EXPECT_EQ(find_modifier_index_by_key(mods, "named", "owner"), std::nullopt);
    EXPECT_EQ(find_modifier_index_by_key(mods, "modifier", "owner"), std::nullopt);
}

// Accepted values are rounded and clamped to 0 to 255: 12.5 becomes 13, 300.4 becomes 255, and NaN
// becomes 0. The suffix needs its dot, so a bare r is refused, and a refusal leaves the three
// channels alone.
TEST(record_lookups, colour_channels_by_suffix) {
    struct channel_case {
        const char* property;
        float value;
        bool accepted;
        std::array<int, 3> rgb;
    } cases[] = {
        {"material.color.g", 300.4f, true, {1, 255, 3}},
        {"x.r", 12.5f, true, {13, 2, 3}},
        {"x.b", -4.0f, true, {1, 2, 0}},
        {"x.b", std::numeric_limits<float>::quiet_NaN(), true, {1, 2, 0}},
        {"x.b", 254.49f, true, {1, 2, 254}},
        {"x.a", 9.0f, false, {1, 2, 3}},
        {"r", 9.0f, false, {1, 2, 3}},
    };
    for (const channel_case& c : cases) {
        std::uint8_t r = 1, g = 2, b = 3;
        EXPECT_EQ(set_color_channel_by_suffix(r, g, b, c.property, c.value), c.accepted) << c.property;
        EXPECT_EQ((std::array<int, 3>{r, g, b}), c.rgb) << c.property << " " << c.value;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine
