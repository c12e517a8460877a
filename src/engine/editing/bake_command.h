#pragma once

#include <cstddef>
#include <vector>

#include "engine/editing/timeline_command.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

// bake_channel (17): samples a camera, light or object track with its keyframes and
// modifiers at even steps and makes the samples its keyframes (linear). The scene is
// found by stored id, the track by effective id.
timeline_command_result apply_bake_channel_command(project& p, const timeline_command& command);

// At most this many keyframes come out of one bake.
inline constexpr std::size_t k_max_baked_keyframes = 1000000;

using bake_args = timeline_command::bake_args;
timeline_command_result bake_camera_channel(timeline_command_result& r, std::vector<camera_track>& tracks, const bake_args& a);
timeline_command_result bake_light_channel(timeline_command_result& r, std::vector<light_track>& tracks, const bake_args& a);
timeline_command_result bake_object_channel(timeline_command_result& r, std::vector<object_track>& tracks, const bake_args& a);

timeline_command_result bake_camera_track_modifiers(timeline_command_result& r, camera_track& track, double start,
                                                    double end, double step, bool remove_modifiers);
timeline_command_result bake_light_track_modifiers(timeline_command_result& r, light_track& track, double start,
                                                   double end, double step, bool remove_modifiers);
timeline_command_result bake_object_track_modifiers(timeline_command_result& r, object_track& track, double start,
                                                    double end, double step, bool remove_modifiers);

}  // namespace velmar::gamedev::engine
