#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/editing/camera_pose_keyframe.h"
#include "engine/project/camera_track.h"
#include "engine/project/object_track.h"
#include "engine/project/scene_settings.h"
#include "renderer/camera.h"
#include "renderer/mesh_instance.h"
#include "renderer/scene.h"

namespace velmar::gamedev::runtime {
class audio_player;
}

namespace velmar::gamedev::engine {

struct project;

// The project records the runtime scene's values go into, shared by the in-place sync and the
// demo project.

// Last component of a path, "/" or "\" separated.
std::string path_file_name(std::string_view path);

// The scene's end for the main audio: its length, else (no player, no clip, or audio that ends
// before the scene starts) the start itself, which leaves the span open. An end before the start
// would make the project one that saving refuses.
double scene_end_for_audio(const runtime::audio_player* main_player, double start_time);

// Shading, fake Phong, lighting (on as well when the scene has a light), shadows and fog. The
// runtime keeps no fog alpha: the settings' own alpha byte stays.
void take_render_settings(scene_settings& s, const renderer::scene& runtime_scene);

// The light's values from type to outer angle; time and the active flag stay.
void take_light_values(light_keyframe& k, const renderer::scene_light& light);

// What an instance shows: alpha, unlit, glow strength, double sided, per-pixel shading.
void take_instance_look(material_fields& m, const renderer::mesh_instance& inst);

// Position, rotation and scale; time and the active flag stay.
void take_instance_placement(object_keyframe& k, const renderer::transform& placement);

// A track for instance k ("obj_{k}"), named from the list (else "Object {k + 1}"), placing the
// project asset at the instance's mesh index with that asset's shader and material parameters,
// and the instance's look; no keyframes, no modifiers.
object_track object_track_for_instance(std::uint64_t k, const renderer::mesh_instance& inst, const project& p,
                                       const std::vector<std::string>& names);

// Entry i of the list when present and not empty, else "{fallback} {i + 1}".
std::string listed_name(const std::vector<std::string>& names, std::uint64_t i, std::string_view fallback);

}  // namespace velmar::gamedev::engine
