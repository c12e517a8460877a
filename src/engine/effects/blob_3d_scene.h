#pragma once

#include <string>
#include <vector>

#include "core/vec3.h"
#include "engine/effects/blob_animation.h"
#include "engine/effects/blob_distance_grid.h"

namespace velmar::gamedev::engine::playback {

// Everything one frame of the 3D blobs needs before its rays are marched:
// the spheres in view space, their bound and the shading settings. The CPU
// renderer and the GPU packing both start from here.
struct blob_3d_scene {
    std::vector<blob> blobs;  // centres in view space, size = sphere radius
    float fusion = 0.01f;     // smooth-union width
    float shininess = 1.4f;
    float ambient = 0.18f;
    float diffuse = 1.05f;
    float shadow_strength = 0.72f;
    float environment_mix = 0.45f;
    float texture_angle = 0.0f;  // time x texture rotation
    core::vec3 light{-2.8f, -3.2f, -1.0f};
    float path_colour[3][3] = {};  // bytes, as floats
    blob_scene_bound bound;
    // False when a sphere is not finite: no ray can hit, nothing is drawn.
    bool finite = true;
};

// Fills `scene` for the context's layer (not null) and time.
void prepare_blob_3d_scene(const procedural_effect_context& context, blob_3d_scene& scene);

// The texture id of blob texture slot 0..2 (paths 1..3) or 3 (environment),
// or null when the slot has none: a path's "_texture_id" text parameter,
// path 1 falling back to the layer's source asset, the environment only by
// its parameter.
const std::string* blob_3d_texture_id(const framebuffer_layer& layer, int slot);

}  // namespace velmar::gamedev::engine::playback
