#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine {
struct audio_track;
struct framebuffer_layer;
struct object_asset;
struct object_track;
struct project;
struct scene_record;
struct timeline_clip;
}  // namespace velmar::gamedev::engine

// A scene's checks apart from its render settings: identifier lists, time range
// and transitions, the resources its records name, and its clips.
namespace velmar::gamedev::engine::project_validation {

// Empty and repeated ids of each of the scene's record lists, under the label
// "Scene '{name}' ({id})".
void check_scene_duplicate_ids(const scene_record& scene, std::vector<issue>& issues);

// Time range, transition durations and, for an enabled scene, the scenes its
// transitions blend with. `index` is the scene's position in the project.
void check_scene_times(const project& document, const scene_record& scene, std::size_t index,
                       std::vector<issue>& issues);

// The scene at `index` is enabled and its transition_in / transition_out blends (not a
// cut, a length above 0) without the endpoint below: what validation reports.
bool transition_in_lacks_endpoint(const project& document, std::size_t index);
bool transition_out_lacks_endpoint(const project& document, std::size_t index);

// Another enabled scene whose range holds this scene's start (an end not after
// its start counts as open).
bool has_previous_scene_endpoint(const project& document, const scene_record& scene, std::size_t index);
// Another enabled scene starting within this scene's range (strictly after its
// start) and lasting into its transition_out.
bool has_next_scene_endpoint(const project& document, const scene_record& scene, std::size_t index);

// Every entry of the scene's texture reference list names a project texture.
void check_scene_texture_references(const project& document, const scene_record& scene, std::vector<issue>& issues);

// The project audio entry a clip plays: its source_audio_id, else its own id.
void check_audio_reference(const project& document, const scene_record& scene, const audio_track& clip,
                           std::vector<issue>& issues);

// Range, offset, speed, gain, pan and EQ of one audio clip.
void check_audio_clip(const scene_record& scene, const audio_track& clip, std::vector<issue>& issues);

// Range, offset, speed, weight and the source and target tracks of an
// animation or material clip; `kind` is "animation_clip" or "material_clip".
void check_timeline_clip(const scene_record& scene, const timeline_clip& clip, const char* kind,
                         std::vector<issue>& issues);

// True when an object track of the scene has `id` as its effective id (its
// id, or "object_{index}" when that is empty).
bool scene_has_object_track(const scene_record& scene, std::string_view id);

// The image, alpha source and procedural textures a layer names.
void check_layer_texture_references(const project& document, const scene_record& scene, const framebuffer_layer& layer,
                                    std::vector<issue>& issues);

// The object asset a track shows; null (and an issue) when the project has none
// with its mesh_asset_id.
const object_asset* check_object_asset_reference(const project& document, const scene_record& scene,
                                                 const object_track& track, std::vector<issue>& issues);

}  // namespace velmar::gamedev::engine::project_validation
