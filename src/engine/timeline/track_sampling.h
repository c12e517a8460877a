#pragma once

#include "engine/project/camera_track.h"
#include "engine/project/light_state.h"
#include "engine/project/modifier.h"
#include "engine/project/object_track.h"
#include "engine/project/object_transform.h"
#include "engine/timeline/object_state.h"
#include "renderer/camera.h"

#include <cstdint>

namespace velmar::gamedev::engine {

// Tracks at t: keyframes with the track's mode, then the modifiers. A
// disabled modifier starting at h <= t is a freeze point: modifiers that
// began before h hold their value at h, blend into the next key, and give
// way to the plain keys from that key on; modifiers starting at or after h
// still add on top.
renderer::camera sample_camera_track(const camera_track& track, double t);
light_state sample_light_track(const light_track& track, double t);
object_state sample_object_track(const object_track& track, std::uint64_t mesh_asset_index, double t);

// One modifier's effect at its local time l added to a sampled value.
void apply_camera_modifier(renderer::camera& value, const modifier& m, double l);
void apply_light_modifier(light_state& value, const modifier& m, double l);
void apply_object_modifier(object_transform& value, const modifier& m, double l);

// The oscillator types' value: bias + the wave of type 2, 3 or 4 + the distorter.
float modifier_channel_value(const modifier& m, double l);

// Channels 0..5 move position x, y, z and rotation x, y, z; others are ignored.
void add_object_channel(object_transform& value, int channel, float v);

}  // namespace velmar::gamedev::engine
