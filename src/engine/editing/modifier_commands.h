/*
 * Declares two ways to change modifiers: a command entry point that looks up the scene and owner
 * list itself, and per-owner functions for callers that already hold the list. Both apply the same
 * checks and report through a timeline_command_result. effective_modifier_id gives the id by which
 * commands address a modifier that has no stored one.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/editing/timeline_command.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

// Create, replace and delete a procedural modifier of a camera, light or object track or a
// framebuffer layer (kinds 14 to 16). Owners and modifiers are found by effective id.
timeline_command_result apply_channel_command(project& p, const timeline_command& command);

// The modifier's id, else "{owner}_modifier_{index}".
std::string effective_modifier_id(const std::string& id, const std::string& owner_effective_id, std::uint64_t index);

using channel_args = timeline_command::channel_args;
// These functions read the owner's item id from a.target but neither its scene id nor its kind,
// since the list passed in settles both. The outcome is written to r and also returned. Create
// needs a non-blank a.modifier.id that no modifier of the owner answers to, and appends at the
// end.
timeline_command_result create_camera_modifier(timeline_command_result& r, std::vector<camera_track>& owners, const channel_args& a);
// Replaces the whole modifier found by a.modifier_id and keeps its place in the list; fields are
// not merged.
timeline_command_result update_camera_modifier(timeline_command_result& r, std::vector<camera_track>& owners, const channel_args& a);
// Finds the modifier by a.modifier_id; a.modifier is not read.
timeline_command_result delete_camera_modifier(timeline_command_result& r, std::vector<camera_track>& owners, const channel_args& a);
timeline_command_result create_light_modifier(timeline_command_result& r, std::vector<light_track>& owners, const channel_args& a);
timeline_command_result update_light_modifier(timeline_command_result& r, std::vector<light_track>& owners, const channel_args& a);
timeline_command_result delete_light_modifier(timeline_command_result& r, std::vector<light_track>& owners, const channel_args& a);
timeline_command_result create_object_modifier(timeline_command_result& r, std::vector<object_track>& owners, const channel_args& a);
timeline_command_result update_object_modifier(timeline_command_result& r, std::vector<object_track>& owners, const channel_args& a);
timeline_command_result delete_object_modifier(timeline_command_result& r, std::vector<object_track>& owners, const channel_args& a);
timeline_command_result create_framebuffer_layer_modifier(timeline_command_result& r, std::vector<framebuffer_layer>& owners,
                                                          const channel_args& a);
timeline_command_result update_framebuffer_layer_modifier(timeline_command_result& r, std::vector<framebuffer_layer>& owners,
                                                          const channel_args& a);
timeline_command_result delete_framebuffer_layer_modifier(timeline_command_result& r, std::vector<framebuffer_layer>& owners,
                                                          const channel_args& a);

}  // namespace velmar::gamedev::engine
