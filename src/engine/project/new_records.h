#pragma once

#include <string>

#include "engine/project/framebuffer_layer.h"
#include "engine/project/object_asset.h"
#include "engine/project/scene_record.h"

namespace velmar::gamedev::engine {

// Where a new track's or layer's first key goes: the scene's start, or 0 s for a scene that starts before
// the timeline does (a key before 0 s does not validate).
double first_key_time(const scene_record& scene);

// An active keyframe at the time holding a copy of the layer's own state, so a new layer animates from
// what it shows.
framebuffer_layer_keyframe make_layer_keyframe(const framebuffer_layer& layer, double time);

// A track placing the asset in the scene: the scene's next "obj" id, the asset's mesh and shader, and one
// active keyframe at the scene's first key time (at the origin, unrotated, unscaled).
object_track make_object_track(const scene_record& scene, const object_asset& asset, std::string name);

}  // namespace velmar::gamedev::engine
