#pragma once

#include <vector>

#include "engine/editing/timeline_command.h"
#include "engine/project/project.h"
#include "engine/project/timeline_command_result.h"

namespace velmar::gamedev::engine {

// create_keyframe (18), delete_keyframe (20) and move_keyframe (21) on a scene's settings
// keyframes or the keyframes of a camera, light, object, framebuffer layer or
// post-processing track. A key matches a time within 0.001 s: inclusive for create and for
// settings keys, strict for moving and deleting track keys. Lists stay in stable time order.
timeline_command_result apply_keyframe_command(project& p, const timeline_command& command);

using keyframe_target = timeline_target_ref;

timeline_command_result create_scene_settings_keyframe(timeline_command_result& r, scene_record& scene, double time,
                                                       bool active);
timeline_command_result create_camera_keyframe(timeline_command_result& r, std::vector<camera_track>& tracks,
                                               const keyframe_target& target, double time, bool active);
timeline_command_result create_light_keyframe(timeline_command_result& r, std::vector<light_track>& tracks,
                                              const keyframe_target& target, double time, bool active);
timeline_command_result create_object_keyframe(timeline_command_result& r, std::vector<object_track>& tracks,
                                               const keyframe_target& target, double time, bool active);
timeline_command_result create_framebuffer_layer_keyframe(timeline_command_result& r,
                                                          std::vector<framebuffer_layer>& layers,
                                                          const keyframe_target& target, double time, bool active);
timeline_command_result create_postprocess_keyframe(timeline_command_result& r, const project& p, scene_record& scene,
                                                    const keyframe_target& target, double time, bool active);

timeline_command_result move_camera_keyframe(timeline_command_result& r, std::vector<camera_track>& tracks,
                                             const keyframe_target& target, double time, double new_time);
timeline_command_result move_light_keyframe(timeline_command_result& r, std::vector<light_track>& tracks,
                                            const keyframe_target& target, double time, double new_time);
timeline_command_result move_object_keyframe(timeline_command_result& r, std::vector<object_track>& tracks,
                                             const keyframe_target& target, double time, double new_time);
timeline_command_result move_framebuffer_layer_keyframe(timeline_command_result& r,
                                                        std::vector<framebuffer_layer>& layers,
                                                        const keyframe_target& target, double time, double new_time);
timeline_command_result move_postprocess_keyframe(timeline_command_result& r, std::vector<postprocess_track>& tracks,
                                                  const keyframe_target& target, double time, double new_time);

timeline_command_result delete_camera_keyframe(timeline_command_result& r, std::vector<camera_track>& tracks,
                                               const keyframe_target& target, double time);
timeline_command_result delete_light_keyframe(timeline_command_result& r, std::vector<light_track>& tracks,
                                              const keyframe_target& target, double time);
timeline_command_result delete_object_keyframe(timeline_command_result& r, std::vector<object_track>& tracks,
                                               const keyframe_target& target, double time);
timeline_command_result delete_framebuffer_layer_keyframe(timeline_command_result& r,
                                                          std::vector<framebuffer_layer>& layers,
                                                          const keyframe_target& target, double time);
timeline_command_result delete_postprocess_keyframe(timeline_command_result& r, std::vector<postprocess_track>& tracks,
                                                    const keyframe_target& target, double time);

// The track create_keyframe adds to a scene without post-processing tracks, and the editor's new
// post-processing track: one key at the scene's start with the scene's and the project's post values,
// linear. Its id is the target's item id, or "postprocess_0" when that is empty.
postprocess_track make_default_postprocess_track(const project& p, const scene_record& scene,
                                                 const timeline_target_ref& target);

}  // namespace velmar::gamedev::engine
