/*
 * Pins down how timeline commands describe themselves before they are applied: the names of their
 * enum values, the change kind computed from kind and arguments, the fallback ids of unnamed
 * items, and the fields each builder fills. No project is edited here; commands are built and then
 * read back. The change kind ties the tests together, since the hand-filled commands in the table
 * and those made by the builders go through the same change_kind() call.
 */
#include "editing_fixture.h"

#include "engine/editing/timeline_command.h"

namespace velmar::gamedev::engine {
namespace {

using k = timeline_command_kind;
using t = timeline_target_kind;
using c = timeline_change_kind;

// Name lookups must cope with values outside their enum. The casts to 29 and -1 probe both ends,
// so a lookup has to guard the low side as well as the high side before it indexes anything.
TEST(TimelineCommandNames, TablesAndUnknownValues) {
    EXPECT_EQ(timeline_command_kind_name(k::create_scene), "create_scene");
    EXPECT_EQ(timeline_command_kind_name(k::move_clip), "move_clip");
    EXPECT_EQ(timeline_command_kind_name(k::create_object_asset), "create_object_asset");
    EXPECT_EQ(timeline_command_kind_name(k::set_value), "set_value");
    EXPECT_EQ(timeline_command_kind_name(static_cast<k>(29)), "unknown");
    EXPECT_EQ(timeline_command_kind_name(static_cast<k>(-1)), "unknown");
    EXPECT_EQ(timeline_target_kind_name(t::framebuffer_layer), "framebuffer_layer");
    EXPECT_EQ(timeline_target_kind_name(t::postprocess), "postprocess");
    // The none target has no name of its own and reads as unknown, whereas the change kind none is
    // a real name and is also what an out-of-range change kind such as 11 falls back to.
    EXPECT_EQ(timeline_target_kind_name(t::none), "unknown");
    EXPECT_EQ(timeline_change_kind_name(c::none), "none");
    EXPECT_EQ(timeline_change_kind_name(static_cast<c>(11)), "none");
    EXPECT_EQ(timeline_change_kind_name(c::value), "value");
    EXPECT_EQ(timeline_clip_kind_name(0), "animation_clip");
    EXPECT_EQ(timeline_clip_kind_name(1), "material_clip");
    EXPECT_EQ(timeline_clip_kind_name(2), "timeline_clip");
}

TEST(TimelineCommandChangeKind, FollowsKindAndArguments) {
    struct row {
        timeline_command command;
        c expected;
        const char* what;
    };
    // Sets the kind and leaves each other field at its default, so a row built from this alone
    // shows what the kind decides without arguments.
    const auto of = [](k kind) {
        timeline_command cmd;
        cmd.kind = kind;
        return cmd;
    };
    timeline_command audio_clip = of(k::move_clip);  // rejected, still has a change kind
    timeline_command animation_clip = of(k::create_clip);
    // A non-empty scene id in the timeline_clip group is what separates a timeline clip from an
    // audio clip. With it and the default clip kind the result is transform; without it, as in
    // audio_clip above, the result is audio.
    animation_clip.timeline_clip.scene_id = "s";
    timeline_command material_clip = animation_clip;
    // The scene id comes along with the copy, so only the clip kind differs. Using 2 rather than 1
    // shows that the test is for non-zero and not for one particular kind.
    material_clip.timeline_clip.clip_kind = 2;
    timeline_command channel = of(k::create_channel);
    channel.channel.target.kind = t::framebuffer_layer;
    timeline_command bake = of(k::bake_channel);
    bake.bake.target.kind = t::light;
    timeline_command key = of(k::update_keyframe);
    key.keyframe.target.kind = t::postprocess;
    timeline_command key_texture = of(k::create_keyframe);
    key_texture.keyframe.target.kind = t::texture;
    timeline_command key_none = of(k::delete_keyframe);
    timeline_command value_object = of(k::set_value);
    // The object id and the target disagree on purpose: the target alone would give postprocess,
    // so the expected material proves that the object id is looked at first.
    value_object.value.object_id = "obj";
    value_object.target.kind = t::postprocess;
    timeline_command value_scene = of(k::set_value);
    value_scene.target.kind = t::scene;
    // Kind 40 is as unknown as 29, which yields none, so getting audio shows that the override is
    // returned before the kind is consulted.
    timeline_command overridden = of(static_cast<k>(40));
    overridden.has_change_kind_override = true;
    overridden.change_kind_override = c::audio;

    const row rows[] = {
        {of(k::create_scene), c::scene_structure, "scene kinds"},
        {of(k::duplicate_scene), c::scene_structure, "scene kinds"},
        {of(k::create_track), c::track_structure, "track kinds"},
        {of(k::reorder_track), c::track_structure, "track kinds"},
        {audio_clip, c::audio, "clip without a timeline clip scene"},
        {animation_clip, c::transform, "animation clip"},
        {material_clip, c::material, "any non-zero clip kind"},
        {channel, c::framebuffer, "channel by owner"},
        {bake, c::transform, "bake by target"},
        {key, c::postprocess, "keyframe by target, rejected kind too"},
        {key_texture, c::material, "texture target"},
        {key_none, c::value, "empty target"},
        {of(k::create_marker), c::marker, "markers"},
        {of(k::delete_marker), c::marker, "markers"},
        {of(k::update_object_asset), c::value, "object assets"},
        {of(k::select_item), c::selection, "selection"},
        {value_object, c::material, "set_value with object id ignores the target"},
        {value_scene, c::scene_structure, "set_value without object id"},
        {of(k::set_value), c::value, "set_value, empty"},
        {of(static_cast<k>(29)), c::none, "kind outside the table"},
        {overridden, c::audio, "override for any kind"},
    };
    for (const row& r : rows) EXPECT_EQ(r.command.change_kind(), r.expected) << r.what;
}

// A stored id is returned untouched and the index is ignored, as with intro at 5. Only an empty id
// becomes prefix, underscore and zero-based index, so such an id changes when the item moves.
TEST(EffectiveIds, StoredIdElsePrefixAndIndex) {
    EXPECT_EQ(effective_scene_id("", 0), "scene_0");
    EXPECT_EQ(effective_scene_id("intro", 5), "intro");
    EXPECT_EQ(effective_camera_id("", 3), "camera_3");
    EXPECT_EQ(effective_light_id("", 2), "light_2");
    EXPECT_EQ(effective_object_id("", 2), "object_2");
    EXPECT_EQ(effective_audio_id("", 1), "audio_1");
    EXPECT_EQ(effective_framebuffer_layer_id("", 0), "framebuffer_layer_0");
    EXPECT_EQ(effective_postprocess_id("pp", 9), "pp");
}

// Each builder is checked by reading back the group it fills. Where a record carries its own id,
// several builders copy that id into the command, and the asset builder differs from them.
TEST(CommandBuilders, FillOnlyTheirGroup) {
    const timeline_target_ref target{"s", "cam", t::camera};
    const timeline_command create = make_create_keyframe_command(target, 2.0);
    const timeline_command inactive = make_create_inactive_keyframe_command(target, 2.0);
    EXPECT_EQ(create.kind, k::create_keyframe);
    EXPECT_TRUE(create.keyframe.active);
    EXPECT_FALSE(inactive.keyframe.active);
    EXPECT_EQ(inactive.keyframe.target, target);
    EXPECT_EQ(inactive.keyframe.time, 2.0);

    const timeline_command move = make_move_keyframe_command(target, 1.0, 3.0);
    EXPECT_EQ(move.kind, k::move_keyframe);
    EXPECT_EQ(move.keyframe.new_time, 3.0);

    scene_record s = editing_test::scene("intro", 0, 10);
    const timeline_command update = make_update_scene_command("intro", s);
    // The record is the same as in update; only the forced kind differs, so postprocess here must
    // come from the override.
    const timeline_command forced = make_update_scene_command_with_change_kind("intro", s, c::postprocess);
    EXPECT_EQ(update.change_kind(), c::scene_structure);
    EXPECT_EQ(forced.change_kind(), c::postprocess);
    EXPECT_EQ(make_create_scene_command(s).scene.scene_id, "intro");

    // Trim carries just the two times inside an otherwise default record. The empty record id and
    // the default enabled flag show that the rest of that record is not data to be copied onto the
    // scene.
    const timeline_command trim = make_trim_scene_command("intro", 2.0, 4.0);
    EXPECT_EQ(trim.scene.record.start_time, 2.0);
    EXPECT_EQ(trim.scene.record.end_time, 4.0);
    EXPECT_TRUE(trim.scene.record.enabled);
    EXPECT_TRUE(trim.scene.record.id.empty());

    // The object id serves twice, as the target's item and as the value's object id, which makes
    // the change kind material. With an empty object id the decision falls to the object target,
    // hence transform on the last of these lines.
    const timeline_command value = make_set_value_command("s", "obj", object_track{});
    EXPECT_EQ(value.target, (timeline_target_ref{"s", "obj", t::object}));
    EXPECT_EQ(value.change_kind(), c::material);
    EXPECT_EQ(make_set_value_command("s", "", object_track{}).change_kind(), c::transform);

    object_asset asset;
    asset.id = "mesh_1";
    // Creation leaves asset_id empty and keeps the id only inside the asset. The update builder,
    // checked at the end of this test, takes the id of the asset to change as a separate argument.
    const timeline_command create_asset = make_create_object_asset_command(asset);
    EXPECT_TRUE(create_asset.object_asset.asset_id.empty());
    EXPECT_EQ(create_asset.object_asset.asset.id, "mesh_1");

    audio_track clip;
    clip.id = "clip_a";
    EXPECT_EQ(make_create_audio_clip_command("s", clip).audio_clip.clip_id, "clip_a");
    timeline_clip tclip;
    tclip.id = "anim";
    // The second argument is the clip kind; 1 is non-zero, so together with scene s the change
    // kind becomes material.
    const timeline_command tc = make_create_timeline_clip_command("s", 1, tclip);
    EXPECT_EQ(tc.timeline_clip.clip_id, "anim");
    EXPECT_EQ(tc.change_kind(), c::material);

    modifier m;
    m.id = "m1";
    EXPECT_EQ(make_create_channel_command(target, m).channel.modifier_id, "m1");
    const timeline_command bake = make_bake_channel_command(target, 0, 1, 0.5, false);
    EXPECT_EQ(bake.bake.step, 0.5);
    EXPECT_FALSE(bake.bake.remove_modifiers);
    EXPECT_EQ(make_reorder_scene_command("a", 3, 1).scene.keep_times, 1);
    EXPECT_EQ(make_reorder_track_command(target, 4).track.index, 4u);
    EXPECT_EQ(make_delete_channel_command(target, "m1").kind, k::delete_channel);
    EXPECT_EQ(make_update_object_asset_command("mesh_1", asset).object_asset.asset_id, "mesh_1");
}

}  // namespace
}  // namespace velmar::gamedev::engine
