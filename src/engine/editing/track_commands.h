/*
 * Declares the entry point for track edits and the wrappers it chooses from, one to reorder and
 * one to update for each of six record lists. The entry point resolves the scene and the list from
 * a command, while a wrapper works on the list it is given and checks neither the scene id nor the
 * target kind in its arguments. A direct caller must therefore pick the list that belongs to the
 * target.
 */
#pragma once

#include <vector>

#include "engine/editing/timeline_command.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

// update_track renames a record of a scene, reorder_track moves it within its list; records
// are found by effective id and moved whole.
timeline_command_result apply_track_command(project& p, const timeline_command& command);

using track_args = timeline_command::track_args;
// The reorder functions read only a.target.item_id and a.index. Whatever r held before is
// overwritten, and the same result is returned.
timeline_command_result reorder_camera_track(timeline_command_result& r, std::vector<camera_track>& list, const track_args& a);
timeline_command_result reorder_light_track(timeline_command_result& r, std::vector<light_track>& list, const track_args& a);
timeline_command_result reorder_object_track(timeline_command_result& r, std::vector<object_track>& list, const track_args& a);
timeline_command_result reorder_audio_track(timeline_command_result& r, std::vector<audio_track>& list, const track_args& a);
timeline_command_result reorder_framebuffer_layer(timeline_command_result& r, std::vector<framebuffer_layer>& list,
                                                  const track_args& a);
timeline_command_result reorder_postprocess_track(timeline_command_result& r, std::vector<postprocess_track>& list,
                                                  const track_args& a);
// The update functions read only a.target.item_id and a.name; a.index has no effect on them.
timeline_command_result update_camera_track(timeline_command_result& r, std::vector<camera_track>& list, const track_args& a);
timeline_command_result update_light_track(timeline_command_result& r, std::vector<light_track>& list, const track_args& a);
timeline_command_result update_object_track(timeline_command_result& r, std::vector<object_track>& list, const track_args& a);
timeline_command_result update_audio_track(timeline_command_result& r, std::vector<audio_track>& list, const track_args& a);
timeline_command_result update_framebuffer_layer(timeline_command_result& r, std::vector<framebuffer_layer>& list,
                                                 const track_args& a);
timeline_command_result update_postprocess_track(timeline_command_result& r, std::vector<postprocess_track>& list,
                                                 const track_args& a);

}  // namespace velmar::gamedev::engine
