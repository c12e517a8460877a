/*
 * Builds timeline commands from plain arguments. Each builder starts from a default command, sets
 * its kind and fills the argument group that goes with it. Strings and records come in by value
 * and are moved into place, so where an id is also read from a record, it has to be copied before
 * that record is moved.
 */
#include "engine/editing/command_builders.h"

#include <utility>

namespace velmar::gamedev::engine {

namespace {

// Every builder starts here, directly or through another one, so fields it does not set keep the
// defaults of timeline_command.
timeline_command of_kind(timeline_command_kind kind) {
    timeline_command c;
    c.kind = kind;
    return c;
}

// Common part of create, delete and move. The active flag and new_time stay at their defaults
// unless the caller sets them afterwards.
timeline_command keyframe_command(timeline_command_kind kind, timeline_target_ref target, double time) {
    timeline_command c = of_kind(kind);
    c.keyframe.target = std::move(target);
    c.keyframe.time = time;
    return c;
}

}  // namespace

timeline_command make_create_keyframe_command(timeline_target_ref target, double time) {
    return keyframe_command(timeline_command_kind::create_keyframe, std::move(target), time);
}

// Has the same kind as an ordinary create; the active flag is the one difference.
timeline_command make_create_inactive_keyframe_command(timeline_target_ref target, double time) {
    timeline_command c = keyframe_command(timeline_command_kind::create_keyframe, std::move(target), time);
    c.keyframe.active = false;
    return c;
}

// A key has no id of its own here: target and time together address it.
timeline_command make_delete_keyframe_command(timeline_target_ref target, double time) {
    return keyframe_command(timeline_command_kind::delete_keyframe, std::move(target), time);
}

// Carries two times: `time` addresses the key, `new_time` is where it goes.
timeline_command make_move_keyframe_command(timeline_target_ref target, double time, double new_time) {
    timeline_command c = keyframe_command(timeline_command_kind::move_keyframe, std::move(target), time);
    c.keyframe.new_time = new_time;
    return c;
}

timeline_command make_create_scene_command(scene_record record) {
    timeline_command c = of_kind(timeline_command_kind::create_scene);
    // Copied first, because the next line moves the record; in the other order the id would be
    // read from a moved-from record.
    c.scene.scene_id = record.id;
    c.scene.record = std::move(record);
    return c;
}

// The addressed id and the id inside the record are kept apart and may differ.
timeline_command make_update_scene_command(std::string scene_id, scene_record record) {
    timeline_command c = of_kind(timeline_command_kind::update_scene);
    c.scene.scene_id = std::move(scene_id);
    c.scene.record = std::move(record);
    return c;
}

timeline_command make_update_scene_command_with_change_kind(std::string scene_id, scene_record record,
                                                            timeline_change_kind change_kind) {
    timeline_command c = make_update_scene_command(std::move(scene_id), std::move(record));
    // The flag goes with the value, so that a chosen change kind can be told from the field's
    // default.
    c.has_change_kind_override = true;
    c.change_kind_override = change_kind;
    return c;
}

timeline_command make_delete_scene_command(std::string scene_id) {
    timeline_command c = of_kind(timeline_command_kind::delete_scene);
    c.scene.scene_id = std::move(scene_id);
    return c;
}

// `index` and `keep_times` are passed on as given, even when the index lies beyond the last scene.
timeline_command make_reorder_scene_command(std::string scene_id, std::uint64_t index, std::int32_t keep_times) {
    timeline_command c = of_kind(timeline_command_kind::reorder_scene);
    c.scene.scene_id = std::move(scene_id);
    c.scene.index = index;
    c.scene.keep_times = keep_times;
    return c;
}

timeline_command make_trim_scene_command(std::string scene_id, double start, double end) {
    timeline_command c = of_kind(timeline_command_kind::trim_scene);
    c.scene.scene_id = std::move(scene_id);
    // The new range travels in the record's time fields. The rest of this record is at its
    // defaults, so it must not be taken for a complete scene.
    c.scene.record.start_time = start;
    c.scene.record.end_time = end;
    return c;
}

// scene_id names the source and the record describes the copy, unlike create, where both ids come
// from the record.
timeline_command make_duplicate_scene_command(std::string source_scene_id, scene_record record) {
    timeline_command c = of_kind(timeline_command_kind::duplicate_scene);
    c.scene.scene_id = std::move(source_scene_id);
    c.scene.record = std::move(record);
    return c;
}

// The target addresses the track; `index` is stored without a look at the track list.
timeline_command make_reorder_track_command(timeline_target_ref target, std::uint64_t index) {
    timeline_command c = of_kind(timeline_command_kind::reorder_track);
    c.track.target = std::move(target);
    c.track.index = index;
    return c;
}

timeline_command make_set_value_command(std::string scene_id, std::string object_id, object_track track) {
    timeline_command c = of_kind(timeline_command_kind::set_value);
    // Both ids are copied here before the lines below move them away; set later, the target would
    // be made of moved-from strings. This is the one builder that fills the general target as well
    // as its own argument group.
    c.target = {scene_id, object_id, timeline_target_kind::object};
    c.value.scene_id = std::move(scene_id);
    c.value.object_id = std::move(object_id);
    c.value.track = std::move(track);
    return c;
}

timeline_command make_create_audio_clip_command(std::string scene_id, audio_track clip) {
    timeline_command c = of_kind(timeline_command_kind::create_clip);
    c.audio_clip.scene_id = std::move(scene_id);
    // Copied before the clip is moved. On apply, create checks the id inside the clip; clip_id
    // serves update and delete.
    c.audio_clip.clip_id = clip.id;
    c.audio_clip.clip = std::move(clip);
    return c;
}

// clip_id finds the stored clip. A blank id inside `clip` keeps it, another free id renames the
// clip.
timeline_command make_update_audio_clip_command(std::string scene_id, std::string clip_id, audio_track clip) {
    timeline_command c = of_kind(timeline_command_kind::update_clip);
    c.audio_clip.scene_id = std::move(scene_id);
    c.audio_clip.clip_id = std::move(clip_id);
    c.audio_clip.clip = std::move(clip);
    return c;
}

// The clip record stays at its defaults, since a delete reads nothing but the ids.
timeline_command make_delete_audio_clip_command(std::string scene_id, std::string clip_id) {
    timeline_command c = of_kind(timeline_command_kind::delete_clip);
    c.audio_clip.scene_id = std::move(scene_id);
    c.audio_clip.clip_id = std::move(clip_id);
    return c;
}

// Uses the same kind as the audio builder, so the argument group that is filled tells the two
// apart. On apply, clip_kind 0 selects the animation clips and any other value the material clips.
timeline_command make_create_timeline_clip_command(std::string scene_id, std::int32_t clip_kind, timeline_clip clip) {
    timeline_command c = of_kind(timeline_command_kind::create_clip);
    c.timeline_clip.scene_id = std::move(scene_id);
    c.timeline_clip.clip_kind = clip_kind;
    c.timeline_clip.clip_id = clip.id;
    c.timeline_clip.clip = std::move(clip);
    return c;
}

// clip_kind has to select the list that holds the clip; with the wrong one the search runs through
// the other list and the update is refused.
timeline_command make_update_timeline_clip_command(std::string scene_id, std::int32_t clip_kind, std::string clip_id,
                                                   timeline_clip clip) {
    timeline_command c = of_kind(timeline_command_kind::update_clip);
    c.timeline_clip.scene_id = std::move(scene_id);
    c.timeline_clip.clip_kind = clip_kind;
    c.timeline_clip.clip_id = std::move(clip_id);
    c.timeline_clip.clip = std::move(clip);
    return c;
}

timeline_command make_create_channel_command(timeline_target_ref target, modifier m) {
    timeline_command c = of_kind(timeline_command_kind::create_channel);
    c.channel.target = std::move(target);
    // Read before the modifier is moved on the next line.
    c.channel.modifier_id = m.id;
    c.channel.modifier = std::move(m);
    return c;
}

// modifier_id is the address, separate from the id that `m` itself carries.
timeline_command make_update_channel_command(timeline_target_ref target, std::string modifier_id, modifier m) {
    timeline_command c = of_kind(timeline_command_kind::update_channel);
    c.channel.target = std::move(target);
    c.channel.modifier_id = std::move(modifier_id);
    c.channel.modifier = std::move(m);
    return c;
}

timeline_command make_delete_channel_command(timeline_target_ref target, std::string modifier_id) {
    timeline_command c = of_kind(timeline_command_kind::delete_channel);
    c.channel.target = std::move(target);
    c.channel.modifier_id = std::move(modifier_id);
    return c;
}

// Range and step are stored unchecked. The step decides the number of samples: a range of 1000 at
// step 0.001 gives about a million, which is where k_max_baked_keyframes lies.
timeline_command make_bake_channel_command(timeline_target_ref target, double start, double end, double step,
                                           bool remove_modifiers) {
    timeline_command c = of_kind(timeline_command_kind::bake_channel);
    c.bake.target = std::move(target);
    c.bake.start = start;
    c.bake.end = end;
    c.bake.step = step;
    c.bake.remove_modifiers = remove_modifiers;
    return c;
}

// asset_id is left unset, because the create path reads the id from the asset itself.
timeline_command make_create_object_asset_command(object_asset asset) {
    timeline_command c = of_kind(timeline_command_kind::create_object_asset);
    c.object_asset.asset = std::move(asset);
    return c;
}

// asset_id finds the stored asset, which is then replaced whole; a blank id inside `asset` keeps
// the old one.
timeline_command make_update_object_asset_command(std::string asset_id, object_asset asset) {
    timeline_command c = of_kind(timeline_command_kind::update_object_asset);
    c.object_asset.asset_id = std::move(asset_id);
    c.object_asset.asset = std::move(asset);
    return c;
}

}  // namespace velmar::gamedev::engine
