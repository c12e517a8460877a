/*
 * Exercises targets that name one record of a project, such as a track, a modifier or a keyframe.
 * Binding stores identity next to the positions, and resolving uses that identity to find the
 * record after lists have been shifted, sorted or restored, or reports that it is gone. A table
 * with one row per target kind drives the main test against a shared fixture project. The
 * remaining tests cover positions that do not exist and the microsecond key used to look up
 * keyframes by time.
 */
#include "engine/project/keyframe_time_key.h"
#include "engine/project/property_target.h"

#include "engine/project/every_record_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace engine = velmar::gamedev::engine;
using target_ref = engine::gui::property_editor_target_ref;

namespace {

// Builds a target from positions alone. It stays unbound until bind_property_target fills in the
// ids.
target_ref ref(int kind, std::size_t scene, std::size_t item, std::size_t sub) {
    target_ref t;
    t.kind = kind;
    t.scene_index = scene;
    t.item_index = item;
    t.sub_index = sub;
    return t;
}

template <typename List>
void erase_at(List& list, std::size_t i) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

// One row of the main test: the positions to bind, the identity that binding must record for them,
// and a function that deletes exactly that record. For kinds without a keyframe, has_keyframe is
// false and time is 0.
struct kind_case {
    int kind;
    std::size_t item;
    std::size_t sub;
    const char* item_id;
    const char* modifier_id;
    bool has_keyframe;
    double time;
    std::function<void(engine::project&)> remove;  // deletes the named record
};

// Goes by position, so it means the scene with id main just as long as no scene has been inserted
// before it.
engine::scene_record& main_scene(engine::project& p) { return p.scenes[1]; }

// One target per kind on the fixture, each naming the second entry of its list.
std::vector<kind_case> kind_cases() {
    // Kinds 0 and 1 live in the project resources, the others in the main scene. sub is the
    // modifier or keyframe position where the kind has one. Kind 14 has no item, so its item stays
    // 0 and its expected item id is empty. Layer rows use position 2.
    return {
        {0, 1, 0, "tex_marble", "", false, 0.0, [](engine::project& p) { erase_at(p.resources.textures, 1); }},
        {1, 1, 0, "mesh_torus", "", false, 0.0, [](engine::project& p) { erase_at(p.resources.object_assets, 1); }},
        {2, 1, 0, "cam_b", "", false, 0.0, [](engine::project& p) { erase_at(main_scene(p).camera_tracks, 1); }},
        {3, 1, 0, "light_b", "", false, 0.0, [](engine::project& p) { erase_at(main_scene(p).light_tracks, 1); }},
        {4, 1, 0, "obj_b", "", false, 0.0, [](engine::project& p) { erase_at(main_scene(p).object_tracks, 1); }},
        {5, 1, 1, "cam_b", "cam_b_m2", false, 0.0,
         [](engine::project& p) { erase_at(main_scene(p).camera_tracks[1].modifiers, 1); }},
        {6, 1, 1, "light_b", "light_b_m2", false, 0.0,
         [](engine::project& p) { erase_at(main_scene(p).light_tracks[1].modifiers, 1); }},
        {7, 1, 1, "obj_b", "obj_b_m2", false, 0.0,
         [](engine::project& p) { erase_at(main_scene(p).object_tracks[1].modifiers, 1); }},
        {8, 2, 1, "layer_fx", "layer_fx_m2", false, 0.0,
         [](engine::project& p) { erase_at(main_scene(p).framebuffer_layers[2].modifiers, 1); }},
        {9, 1, 0, "clip_b", "", false, 0.0, [](engine::project& p) { erase_at(main_scene(p).audio_clips, 1); }},
        {10, 1, 1, "clip_b", "", true, 2.5,
         [](engine::project& p) { erase_at(main_scene(p).audio_clips[1].control_keyframes, 1); }},
        {11, 2, 0, "layer_fx", "", false, 0.0,
         [](engine::project& p) { erase_at(main_scene(p).framebuffer_layers, 2); }},
        {12, 2, 1, "layer_fx", "", true, 1.0,
         [](engine::project& p) { erase_at(main_scene(p).framebuffer_layers[2].keyframes, 1); }},
        {13, 1, 1, "pp_b", "", true, 3.0,
         [](engine::project& p) { erase_at(main_scene(p).postprocess_tracks[1].keyframes, 1); }},
        {14, 0, 1, "", "", true, 2.0, [](engine::project& p) { erase_at(main_scene(p).settings_keyframes, 1); }},
        {15, 1, 1, "obj_b", "", true, 1.5,
         [](engine::project& p) { erase_at(main_scene(p).object_tracks[1].material_keyframes, 1); }},
    };
}

// Puts a new entry in front of every list the targets use, an earlier keyframe
// in front of every keyframe list and a new scene in front of the scenes.
void shift_everything(engine::project& p) {
    // Inserts a default-constructed element, whose id matches none of the bound ones. decay_t
    // strips the reference from decltype so that value_type can be named.
    auto front = [](auto& list) { list.insert(list.begin(), typename std::decay_t<decltype(list)>::value_type{}); };
    auto earlier_key = [](auto& keys) {
        typename std::decay_t<decltype(keys)>::value_type k{};
        // A time of -1 sorts before the fixture's keyframes, so the list stays in time order after
        // the insertion at the front.
        k.time = -1.0;
        keys.insert(keys.begin(), k);
    };
    front(p.resources.textures);
    front(p.resources.object_assets);
    engine::scene_record& s = main_scene(p);
    earlier_key(s.settings_keyframes);
    // Nested lists are shifted before their owners, so that the loops run over the fixture's own
    // tracks and not over the blank ones added afterwards.
    for (auto& c : s.camera_tracks) front(c.modifiers);
    for (auto& l : s.light_tracks) front(l.modifiers);
    for (auto& o : s.object_tracks) {
        front(o.modifiers);
        earlier_key(o.material_keyframes);
    }
    for (auto& c : s.audio_clips) earlier_key(c.control_keyframes);
    for (auto& l : s.framebuffer_layers) {
        front(l.modifiers);
        earlier_key(l.keyframes);
    }
    for (auto& pp : s.postprocess_tracks) earlier_key(pp.keyframes);
    front(s.camera_tracks);
    front(s.light_tracks);
    front(s.object_tracks);
    front(s.audio_clips);
    front(s.framebuffer_layers);
    front(s.postprocess_tracks);
    engine::scene_record added;
    added.id = "added";
    // The scene goes in last because s refers to an element of p.scenes. Inserting at the front
    // moves the elements and may reallocate, after which s could no longer be used for the main
    // scene.
    p.scenes.insert(p.scenes.begin(), added);
}

}  // namespace

TEST(PropertyTarget, EveryKindBindsFollowsAndRefusesWhenGone) {
    const engine::project fixture = project_test::every_record_project();
    for (const kind_case& c : kind_cases()) {
        SCOPED_TRACE(c.kind);
        // Resource kinds belong to no scene, so they keep scene index 0 and an empty scene id
        // throughout.
        const std::size_t scene = c.kind <= 1 ? 0 : 1;
        target_ref t = ref(c.kind, scene, c.item, c.sub);
        t.focus_key = "alpha";
        ASSERT_TRUE(engine::bind_property_target(fixture, t));
        EXPECT_TRUE(t.bound);
        EXPECT_EQ(t.scene_id, c.kind <= 1 ? "" : "main");
        EXPECT_EQ(t.item_id, c.item_id);
        EXPECT_EQ(t.modifier_id, c.modifier_id);
        EXPECT_EQ(t.has_keyframe, c.has_keyframe);
        EXPECT_EQ(t.keyframe_time, c.time);
        EXPECT_EQ(t.has_keyframe, engine::is_keyframe_target_kind(c.kind));

        // With nothing changed, resolving must give back the same positions and carry the focus
        // key along.
        const auto same = engine::resolve_property_target(fixture, t);
        ASSERT_TRUE(same.has_value());
        EXPECT_EQ(same->scene_index, scene);
        EXPECT_EQ(same->item_index, c.item);
        EXPECT_EQ(same->sub_index, c.sub);
        EXPECT_EQ(same->focus_key, "alpha");

        // Works on a copy, so each kind starts from the untouched fixture.
        engine::project moved = fixture;
        shift_everything(moved);
        const auto followed = engine::resolve_property_target(moved, t);
        ASSERT_TRUE(followed.has_value());
        // The added scene pushes main from 1 to 2, while resource targets stay at 0.
        EXPECT_EQ(followed->scene_index, c.kind <= 1 ? 0u : 2u);
        // One entry was put in front of each item list, so the item moves up by one. Kind 14 has
        // no item and keeps its 0.
        EXPECT_EQ(followed->item_index, c.kind == 14 ? c.item : c.item + 1);
        // The sub position moves just for kinds that name a modifier or keyframe. Kinds 0 to 4, 9
        // and 11 name a whole record and keep 0. For example, kind 13 goes from item 1, sub 1 to
        // item 2, sub 2.
        EXPECT_EQ(followed->sub_index, c.kind >= 5 && c.kind != 9 && c.kind != 11 ? c.sub + 1 : c.sub);
        // Positions alone would now name the neighbour: an unbound target is taken as it stands.
        target_ref unbound = ref(c.kind, followed->scene_index, c.item, c.sub);
        const auto by_position = engine::resolve_property_target(moved, unbound);
        ASSERT_TRUE(by_position.has_value());
        EXPECT_EQ(by_position->item_index, c.item);

        // Removing the named record must make the target unresolvable, even though a neighbour may
        // have moved into its position.
        engine::project gone = fixture;
        c.remove(gone);
        EXPECT_FALSE(engine::resolve_property_target(gone, t).has_value());
    }
}

TEST(PropertyTarget, ResortedKeyframesAndUndoneDeletionsAreFoundAgain) {
    engine::project p = project_test::every_record_project();
    target_ref t = ref(13, 1, 1, 1);  // pp_b at 3.0
    ASSERT_TRUE(engine::bind_property_target(p, t));

    auto& keys = main_scene(p).postprocess_tracks[1].keyframes;
    // Moving the first key from before 3.0 to 5.0 and sorting swaps the order, so the bound key
    // goes from position 1 to 0.
    keys[0].time = 5.0;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    auto found = engine::resolve_property_target(p, t);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->sub_index, 0u);

    // The key itself wherever its time goes; once it is removed, another key at its time is not it.
    keys[0].time = 3.000002;
    found = engine::resolve_property_target(p, t);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->sub_index, 0u);
    EXPECT_EQ(found->keyframe_time, 3.000002);
    keys.erase(keys.begin());
    // The surviving key now sits at the position and time the target was bound with, and must
    // still be refused. Matching on time alone would wrongly accept it.
    keys[0].time = 3.0;
    EXPECT_FALSE(engine::resolve_property_target(p, t).has_value());

    // A deletion and its undo: the restored project holds the record again.
    const engine::project before = project_test::every_record_project();
    target_ref clip = ref(9, 1, 1, 0);
    ASSERT_TRUE(engine::bind_property_target(before, clip));
    engine::project after = before;
    erase_at(main_scene(after).audio_clips, 1);
    EXPECT_FALSE(engine::resolve_property_target(after, clip).has_value());
    // Assigning the earlier copy stands in for an undo. The target was bound against before, and
    // it resolves again without a new bind.
    after = before;
    EXPECT_TRUE(engine::resolve_property_target(after, clip).has_value());

    // Scenes are followed by their effective id: an empty id is "scene_<index>".
    target_ref intro = ref(14, 0, 0, 0);
    engine::project q = project_test::every_record_project();
    // The intro scene has no settings keyframes in the fixture, so binding kind 14 there needs one
    // to be created first.
    q.scenes[0].settings_keyframes.resize(1);
    ASSERT_TRUE(engine::bind_property_target(q, intro));
    EXPECT_EQ(intro.scene_id, "scene_0");
    q.scenes[1].id = "";  // now also known by position: "scene_1"
    // Both scenes now have empty ids, but their effective ids still differ by index, so scene_0 is
    // not confused with scene_1.
    EXPECT_EQ(engine::resolve_property_target(q, intro)->scene_index, 0u);
}

TEST(PropertyTarget, StalePositionsDoNotBind) {
    const engine::project p = project_test::every_record_project();
    // Each entry has one thing out of place: an item, sub or scene position past the end, a kind
    // outside 0 to 15, or an empty keyframe list.
    const std::vector<target_ref> stale = {
        ref(0, 0, 2, 0),  ref(1, 0, 2, 0),  ref(2, 1, 2, 0),  ref(2, 2, 0, 0),  ref(5, 1, 1, 2),
        ref(8, 1, 3, 0),  ref(10, 1, 1, 2), ref(13, 1, 2, 0), ref(14, 1, 0, 2), ref(15, 1, 1, 2),
        ref(16, 1, 0, 0), ref(-1, 1, 0, 0), ref(14, 0, 0, 0),  // the intro scene has no settings keyframes
    };
    for (const target_ref& s : stale) {
        SCOPED_TRACE(testing::Message() << s.kind << " " << s.scene_index << " " << s.item_index << " " << s.sub_index);
        target_ref t = s;
        // A leftover id shows that a failed bind also clears the identity fields, so that nothing
        // from an earlier bind survives.
        t.item_id = "left over";
        EXPECT_FALSE(engine::property_target_exists(p, t));
        EXPECT_FALSE(engine::bind_property_target(p, t));
        EXPECT_FALSE(t.bound);
        EXPECT_EQ(t.item_id, "");
        EXPECT_FALSE(engine::resolve_property_target(p, t).has_value());
    }

    // A layer keyframe target on a stale keyframe position still names its layer.
    target_ref layer_key = ref(12, 1, 2, 7);
    // Kind 12 is the exception to the rule above: position 7 holds no keyframe, but the layer at 2
    // exists, so the bind succeeds with has_keyframe false and the sub position is passed through
    // unchanged.
    ASSERT_TRUE(engine::bind_property_target(p, layer_key));
    EXPECT_FALSE(layer_key.has_keyframe);
    const auto found = engine::resolve_property_target(p, layer_key);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->sub_index, 7u);
}

TEST(KeyframeTimeKey, MicrosecondKeySaturates) {
    EXPECT_EQ(engine::keyframe_time_key(1.0), 1000000);
    // Half a microsecond rounds away from zero in both directions, giving 1 and -1.
    EXPECT_EQ(engine::keyframe_time_key(0.0000005), 1);
    EXPECT_EQ(engine::keyframe_time_key(-0.0000005), -1);
    // Times too large for 64 bits stick at the limits, and NaN maps to 0, so the conversion has a
    // defined result for these inputs too.
    EXPECT_EQ(engine::keyframe_time_key(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(engine::keyframe_time_key(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(engine::keyframe_time_key(std::numeric_limits<double>::infinity()),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(engine::keyframe_time_key(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(KeyframeTimeKey, FindsKeyframeByTime) {
    struct key {
        double time;
    };
    // 1.0 and 1.0000001 differ by a tenth of a microsecond, so both have the key 1000000. This is
    // the ambiguous pair the preferred position decides between.
    const std::vector<key> keys = {{0.5}, {1.0}, {1.0000001}, {2.0}};
    struct row {
        double time;
        std::size_t preferred;
        std::optional<std::size_t> expected;
    };
    // The largest size_t value is no position in the list, so it expresses no preference.
    const std::size_t none = static_cast<std::size_t>(-1);
    // 2.0000004 rounds to 2000000 and finds position 3, while 2.000001 becomes 2000001 and finds
    // nothing. A preferred position counts just when its own key matches: asking for 1.0 with
    // preference 3 falls back to the first match, position 1.
    const row rows[] = {
        {0.5, none, 0},          {2.0000004, none, 3},  {2.000001, none, std::nullopt},
        {1.0, none, 1},          {1.0, 2, 2},  // two keys share a microsecond: the preferred one wins
        {1.0, 3, 1},             {-0.5, none, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), none, std::nullopt},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.time);
        EXPECT_EQ(engine::find_keyframe_by_time_key(keys, r.time, r.preferred), r.expected);
    }
    // The preferred position may be omitted, and an empty list gives no result.
    EXPECT_EQ(engine::find_keyframe_by_time_key(std::vector<key>{}, 1.0), std::nullopt);
}
