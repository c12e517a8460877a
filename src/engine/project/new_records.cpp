/*
 * Builds first keyframes and object tracks from existing records and returns them by value,
 * leaving it to the caller to add them to a scene or layer.
 */
#include "engine/project/new_records.h"

#include <algorithm>
#include <utility>

#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

double first_key_time(const scene_record& scene) { return std::max(scene.start_time, 0.0); }

framebuffer_layer_keyframe make_layer_keyframe(const framebuffer_layer& layer, double time) {
    framebuffer_layer_keyframe key;
    key.time = time;
    key.active = true;
    key.state = static_cast<const framebuffer_layer_state&>(layer);
    return key;
}

object_track make_object_track(const scene_record& scene, const object_asset& asset, std::string name) {
    object_track track;
    // Unique among the tracks already in the scene; a second call before this track is added would
    // give the same id.
    track.id = next_unique_id(scene.object_tracks, "obj");
    track.name = std::move(name);
    track.mesh_asset_id = asset.id;
    track.shader_id = asset.shader_id;
    object_keyframe key;
    key.time = first_key_time(scene);
    key.active = true;
    track.keyframes.push_back(key);
    return track;
}

}  // namespace velmar::gamedev::engine
