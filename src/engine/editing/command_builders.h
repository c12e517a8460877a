/*
 * Offers the functions that describe a timeline edit as a command, from keyframes and scenes to
 * clips, modifiers and object assets. Arguments are taken by value and moved into the result.
 * Building a command changes no project; the edit happens when a handler applies it.
 */
#pragma once

#include <cstdint>
#include <string>

#include "engine/editing/timeline_command.h"

namespace velmar::gamedev::engine {

// One builder per edit: a complete command with every other field at its default. Nothing
// is checked here; the handlers check when the command is applied.
timeline_command make_create_keyframe_command(timeline_target_ref target, double time);
// Differs from the plain create in the active flag alone, which is set to false.
timeline_command make_create_inactive_keyframe_command(timeline_target_ref target, double time);
timeline_command make_delete_keyframe_command(timeline_target_ref target, double time);
// `time` is the key's present time, `new_time` the one it moves to.
timeline_command make_move_keyframe_command(timeline_target_ref target, double time, double new_time);
// The command's scene id is taken from the record.
timeline_command make_create_scene_command(scene_record record);
timeline_command make_update_scene_command(std::string scene_id, scene_record record);
timeline_command make_update_scene_command_with_change_kind(std::string scene_id, scene_record record,
                                                            timeline_change_kind change_kind);
timeline_command make_delete_scene_command(std::string scene_id);
timeline_command make_reorder_scene_command(std::string scene_id, std::uint64_t index, std::int32_t keep_times);
// Sends the two times alone; the rest of the scene record stays at its defaults.
timeline_command make_trim_scene_command(std::string scene_id, double start, double end);
timeline_command make_duplicate_scene_command(std::string source_scene_id, scene_record record);
timeline_command make_reorder_track_command(timeline_target_ref target, std::uint64_t index);
// The track replaces the stored one whole, so start from a full copy when changing one field.
timeline_command make_set_value_command(std::string scene_id, std::string object_id, object_track track);
timeline_command make_create_audio_clip_command(std::string scene_id, audio_track clip);
timeline_command make_update_audio_clip_command(std::string scene_id, std::string clip_id, audio_track clip);
timeline_command make_delete_audio_clip_command(std::string scene_id, std::string clip_id);
// clip_kind 0 means an animation clip, any other value a material clip.
timeline_command make_create_timeline_clip_command(std::string scene_id, std::int32_t clip_kind, timeline_clip clip);
timeline_command make_update_timeline_clip_command(std::string scene_id, std::int32_t clip_kind, std::string clip_id,
                                                   timeline_clip clip);
// The modifier's own id becomes the command's modifier_id.
timeline_command make_create_channel_command(timeline_target_ref target, modifier m);
timeline_command make_update_channel_command(timeline_target_ref target, std::string modifier_id, modifier m);
timeline_command make_delete_channel_command(timeline_target_ref target, std::string modifier_id);
timeline_command make_bake_channel_command(timeline_target_ref target, double start, double end, double step,
                                           bool remove_modifiers);
timeline_command make_create_object_asset_command(object_asset asset);
// Replaces the asset whole; asset_id is the id it has now.
timeline_command make_update_object_asset_command(std::string asset_id, object_asset asset);

}  // namespace velmar::gamedev::engine
