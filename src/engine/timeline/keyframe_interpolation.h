#pragma once

#include "engine/project/camera_track.h"
#include "engine/project/light_state.h"
#include "engine/project/object_track.h"
#include "engine/project/object_transform.h"
#include "engine/project/postprocess_track.h"
#include "engine/project/postprocess_values.h"
#include "engine/project/scene_settings.h"
#include "engine/project/scene_settings_keyframe.h"
#include "renderer/camera.h"

#include <cstdint>
#include <vector>

namespace velmar::gamedev::engine {

// Keyframe lists are sampled on a stable by-time sorted copy (NaN times
// last); before the first key the first key holds, after the last the last.
// Modes: 0 step, 1 linear, 2 ease in, 3 ease out, 4 ease in-out,
// 5 smoothstep, 6 Hermite (cameras and objects; linear elsewhere); any
// other mode is linear.
renderer::camera sample_camera_keyframes(const std::vector<camera_keyframe>& keys, double t, int mode);
light_state sample_light_keyframes(const std::vector<light_keyframe>& keys, double t, int mode);
object_transform sample_object_keyframes(const std::vector<object_keyframe>& keys, double t, int mode);
postprocess_values sample_postprocess_keyframes(const std::vector<postprocess_keyframe>& keys, double t, int mode);

// Only active keys count; without any the base holds. Always linear.
scene_settings sample_scene_settings(const scene_settings& base, const std::vector<scene_settings_keyframe>& keys,
                                     double t);
// The same assigned over `out`, whose strings keep their storage.
void sample_scene_settings(const scene_settings& base, const std::vector<scene_settings_keyframe>& keys, double t,
                           scene_settings& out);

// The track's keyframes with the track's interpolation mode.
postprocess_values sample_postprocess_track(const postprocess_track& track, double t);

// The camera every sampler starts from: all zero but fov 60 and near 0.1.
renderer::camera default_sampled_camera();

// Values of one key.
renderer::camera camera_from_keyframe(const camera_keyframe& key);
light_state light_from_keyframe(const light_keyframe& key);
object_transform transform_from_keyframe(const object_keyframe& key);
postprocess_values postprocess_from_keyframe(const postprocess_keyframe& key);

// One pair, f in [0, 1]: f = 0 gives a, f = 1 gives b. Discrete fields take
// b's value from f >= 0.5; bytes round half away from zero.
renderer::camera lerp_camera_state(const renderer::camera& a, const renderer::camera& b, float f);
light_state lerp_light_state(const light_state& a, const light_state& b, float f);
object_transform lerp_object_transform(const object_transform& a, const object_transform& b, float f);
postprocess_values lerp_postprocess_values(const postprocess_values& a, const postprocess_values& b, float f);
scene_settings lerp_scene_settings(const scene_settings& a, const scene_settings& b, float f);
std::uint32_t lerp_color(std::uint32_t a, std::uint32_t b, float f);

// Cubic Hermite with Catmull-Rom tangents rescaled by m and o to unequal key
// spacing; f is the unshaped fraction.
float hermite_interpolate(float p0, float p1, float p2, float p3, float f, float m, float o);
core::vec3 hermite_interpolate_vec3(const core::vec3& p0, const core::vec3& p1, const core::vec3& p2,
                                    const core::vec3& p3, float f, float m, float o);
renderer::camera hermite_interpolate_camera(const renderer::camera& p0, const renderer::camera& p1,
                                            const renderer::camera& p2, const renderer::camera& p3, float f, float m,
                                            float o);

// Stable by time, NaN times last.
std::vector<camera_keyframe> sorted_camera_keyframes(const std::vector<camera_keyframe>& keys);
std::vector<light_keyframe> sorted_light_keyframes(const std::vector<light_keyframe>& keys);
std::vector<object_keyframe> sorted_object_keyframes(const std::vector<object_keyframe>& keys);
std::vector<postprocess_keyframe> sorted_postprocess_keyframes(const std::vector<postprocess_keyframe>& keys);

}  // namespace velmar::gamedev::engine
