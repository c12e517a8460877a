/*
 * Runs track and modifier commands against small projects and checks both the returned result and
 * the project left behind. Most cases start from one shared fixture project, address an item by
 * scene, id and kind, and send the command through run. A refused command must report its exact
 * message and leave the list under test as it was. Unnamed items appear throughout, because they
 * are found by an id derived from their position.
 */
#include "editing_fixture.h"

#include <cmath>
#include <vector>

namespace velmar::gamedev::engine {
namespace {

using editing_test::ref;
using editing_test::ids;
using editing_test::run;
using tk = timeline_target_kind;

modifier named_modifier(std::string id) {
    modifier m;
    m.id = std::move(id);
    return m;
}

// Scene "s" with cameras A, B, C, two unnamed audio clips and a light key_light whose
// modifiers are "m1" and an unnamed one (key_light_modifier_1).
project tracked_project() {
    project p;
    scene_record s = editing_test::scene("s", 0, 10);
    for (const char* id : {"A", "B", "C"}) {
        camera_track c;
        c.id = id;
        s.camera_tracks.push_back(c);
    }
    // The two clips differ only in name, since neither has an id. After a move the name is the one
    // way to tell which clip went where.
    audio_track first;
    first.name = "first";
    audio_track second;
    second.name = "second";
    s.audio_clips = {first, second};
    light_track light;
    light.id = "key_light";
    light.modifiers = {named_modifier("m1"), named_modifier("")};
    s.light_tracks.push_back(light);
    postprocess_track pp;
    pp.id = "pp";
    s.postprocess_tracks.push_back(pp);
    p.scenes.push_back(s);
    return p;
}

// Fills the update_track fields by hand and sets nothing but the target and the new name.
timeline_command rename(timeline_target_ref target, std::string name) {
    timeline_command c;
    c.kind = timeline_command_kind::update_track;
    c.track.target = std::move(target);
    c.track.name = std::move(name);
    return c;
}

// The index is the final position after the item has been taken out, and a too large index means
// the end. B to 99 leaves A, C and appends B, giving A, C, B. C to 7 is cut to 2, where C already
// is, so it is refused just like C to 2.
TEST(TrackCommands, ReorderCases) {
    struct row {
        const char* item;
        std::uint64_t index;
        std::string message;
        std::vector<std::string> after;
    };
    const row rows[] = {
        {"A", 2, "", {"B", "C", "A"}},
        {"C", 0, "", {"C", "A", "B"}},
        {"B", 99, "", {"A", "C", "B"}},
        {"C", 2, "Track reorder target is unchanged", {"A", "B", "C"}},
        {"C", 7, "Track reorder target is unchanged", {"A", "B", "C"}},
        {"D", 0, "No target track 'D' for reorder_track", {"A", "B", "C"}},
    };
    for (const row& r : rows) {
        // A new project for each row keeps one row's reorder from changing the starting order of
        // the next.
        project p = tracked_project();
        const timeline_command_result result = run(p, make_reorder_track_command(ref("s", r.item, tk::camera), r.index));
        EXPECT_EQ(result.ok, r.message.empty()) << r.item << " to " << r.index;
        EXPECT_EQ(result.message, r.message);
        if (result.ok) {
            EXPECT_EQ(result.change_kind, timeline_change_kind::track_structure);
        }
        // Checked for refused rows too, which proves that a failed reorder did not disturb the
        // order.
        EXPECT_EQ(ids(p.scenes[0].camera_tracks), r.after) << r.item << " to " << r.index;
    }
}

TEST(TrackCommands, EffectiveIdsKindsAndMessages) {
    project p = tracked_project();
    // The second clip moves to the front, which pushes the first clip to index 1. From here on
    // audio_1 means the clip that was called first, and the rename below must land on it.
    ASSERT_TRUE(run(p, make_reorder_track_command(ref("s", "audio_1", tk::audio_track), 0)).ok);
    EXPECT_EQ(p.scenes[0].audio_clips[0].name, "second");
    ASSERT_TRUE(run(p, rename(ref("s", "audio_1", tk::audio_track), "now second")).ok) << "answers to its new index";
    EXPECT_EQ(p.scenes[0].audio_clips[1].name, "now second");
    // This first call only has to succeed. It guarantees an empty name whatever was stored before,
    // so the repeat below is known to be a no-op: ok, but with changed false.
    ASSERT_TRUE(run(p, rename(ref("s", "pp", tk::postprocess), "")).ok) << "an empty name is a name";
    const timeline_command_result same = run(p, rename(ref("s", "pp", tk::postprocess), ""));
    EXPECT_TRUE(same.ok);
    EXPECT_FALSE(same.changed) << "the same name again changes nothing";

    // The kind is judged before the item is searched for: x does not exist, yet the message is
    // about the texture kind.
    EXPECT_EQ(run(p, make_reorder_track_command(ref("s", "x", tk::texture), 0)).message,
              "Unsupported track target kind 'texture'");
    EXPECT_EQ(run(p, make_reorder_track_command(ref("zz", "A", tk::camera), 0)).message,
              "No target scene 'zz' for update_track");
    EXPECT_EQ(run(p, rename(ref("s", "nope", tk::light), "x")).message, "No target track 'nope' for update_track");
    // The lone object has no id and must first be found as object_0. Index 0 is its own place, so
    // the refusal proves both the lookup and the unchanged check.
    project single;
    single.scenes.push_back(editing_test::scene("s", 0, 1));
    single.scenes[0].object_tracks.resize(1);
    EXPECT_EQ(run(single, make_reorder_track_command(ref("s", "object_0", tk::object), 0)).message,
              "Track reorder target is unchanged");
}

// Covers creating, updating and deleting modifiers on a light, then the ways in which the
// modifier, the owner or the scene can be missing or unsuitable.
TEST(ModifierCommands, CasesAndMessages) {
    const auto light = ref("s", "key_light", tk::light);
    modifier with_start = named_modifier("fresh");
    // The id is non-empty and unused, so the non-finite start time is the only reason left to
    // refuse this modifier.
    with_start.start_time = std::nan("");
    struct row {
        const char* what;
        timeline_command command;
        std::string message;
        std::vector<std::string> after;
    };
    const std::vector<std::string> same = {"m1", ""};
    // Ids are compared in their effective form. The name key_light_modifier_0 is free, because the
    // modifier at index 0 answers to its stored id m1, while key_light_modifier_1 is taken by the
    // unnamed one at index 1. An update whose modifier has an empty id stores the id it was
    // addressed by, which turns the unnamed modifier into a named one. The pp track exists in the
    // fixture, so its row fails on the owner's kind and not on the lookup.
    const row rows[] = {
        {"create", make_create_channel_command(light, named_modifier("key_light_modifier_0")), "",
         {"m1", "", "key_light_modifier_0"}},
        {"create onto an unnamed modifier's effective id",
         make_create_channel_command(light, named_modifier("key_light_modifier_1")),
         "Modifier 'key_light_modifier_1' already exists", same},
        {"create without id", make_create_channel_command(light, named_modifier("")),
         "Cannot create modifier with empty ID", same},
        {"create with a NaN start", make_create_channel_command(light, with_start),
         "Modifier start time and duration must be finite", same},
        {"update names the unnamed modifier", make_update_channel_command(light, "key_light_modifier_1", modifier{}),
         "", {"m1", "key_light_modifier_1"}},
        {"update onto another modifier's id", make_update_channel_command(light, "key_light_modifier_1",
                                                                          named_modifier("m1")),
         "Modifier 'm1' already exists", same},
        {"update renames", make_update_channel_command(light, "m1", named_modifier("m2")), "", {"m2", ""}},
        {"update unknown", make_update_channel_command(light, "zz", modifier{}), "No modifier 'zz' on 'key_light'", same},
        {"delete the first", make_delete_channel_command(light, "m1"), "", {""}},
        {"delete unknown", make_delete_channel_command(light, "zz"), "No modifier 'zz' on 'key_light'", same},
        {"owner unknown (create)", make_create_channel_command(ref("s", "x", tk::light), named_modifier("q")),
         "No target track 'x' for create_modifier", same},
        {"owner unknown (update)", make_update_channel_command(ref("s", "x", tk::camera), "m", modifier{}),
         "No target track 'x' for update_modifier", same},
        {"owner unknown (delete)", make_delete_channel_command(ref("s", "x", tk::framebuffer_layer), "m"),
         "No target track 'x' for delete_modifier", same},
        {"post-processing owner", make_create_channel_command(ref("s", "pp", tk::postprocess), named_modifier("q")),
         "Unsupported modifier owner kind 'postprocess'", same},
        {"unknown scene", make_delete_channel_command(ref("zz", "key_light", tk::light), "m1"),
         "No target scene 'zz' for modifier command", same},
    };
    for (const row& r : rows) {
        project p = tracked_project();
        const timeline_command_result result = run(p, r.command);
        EXPECT_EQ(result.ok, r.message.empty()) << r.what;
        EXPECT_EQ(result.message, r.message) << r.what;
        if (result.ok) {
            // The successful rows all act on the light, so the kind is transform; it comes from
            // the owner, not from the modifier.
            EXPECT_EQ(result.change_kind, timeline_change_kind::transform) << r.what;
        }
        // The ids compared are the stored ones, so an unnamed modifier shows up as an empty string
        // and not under its derived id.
        EXPECT_EQ(ids(p.scenes[0].light_tracks[0].modifiers), r.after) << r.what;
    }
}

// Owner and modifier may both be unnamed. The modifier's derived id is built on the owner's
// derived id: camera_0, then _modifier_, then index 0.
TEST(ModifierCommands, UnnamedOwnerAndLayerOwner) {
    project p;
    scene_record s = editing_test::scene("s", 0, 10);
    // Resizing adds one default record with an empty id, which is what forces the lookups below to
    // use positions.
    s.camera_tracks.resize(1);
    s.camera_tracks[0].modifiers.resize(1);
    s.framebuffer_layers.resize(1);
    p.scenes.push_back(s);
    ASSERT_TRUE(run(p, make_delete_channel_command(ref("s", "camera_0", tk::camera), "camera_0_modifier_0")).ok);
    EXPECT_TRUE(p.scenes[0].camera_tracks[0].modifiers.empty());
    const timeline_command_result r =
        run(p, make_create_channel_command(ref("s", "framebuffer_layer_0", tk::framebuffer_layer), named_modifier("w")));
    ASSERT_TRUE(r.ok);
    // The same create command reports framebuffer instead of transform once a layer owns the
    // modifier.
    EXPECT_EQ(r.change_kind, timeline_change_kind::framebuffer);
    EXPECT_EQ(p.scenes[0].framebuffer_layers[0].modifiers.size(), 1u);
}

}  // namespace
}  // namespace velmar::gamedev::engine
