#pragma once

#include "core/pixel_data.h"
#include "core/vec3.h"
#include "engine/effects/rotate_around_axis.h"
#include "engine/project/sample_bilinear_wrap.h"
#include "engine/project/scene_settings.h"
#include "renderer/camera.h"

namespace velmar::gamedev::engine::playback {

// Six face images +X, -X, +Y, -Y, +Z, -Z; owns nothing, faces may be null.
struct native_sky_cubemap {
    const core::pixel_data* faces[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};

// Fills every pixel of target with the scene's sky through the camera when
// the sky is enabled (the procedural source is offered to the accelerator
// first); leaves the target alone otherwise. A missing panorama or an
// incomplete cube map falls back to the procedural sky.
void draw_native_sky(core::pixel_data* target, const renderer::camera& camera, const scene_settings& settings,
                     double time, const core::pixel_data* panorama, const native_sky_cubemap* cubemap);

// The procedural sky (without the cloud dome) as an equirectangular image,
// on the calling thread.
void render_procedural_sky_equirect(core::pixel_data* image, const scene_settings& settings, double time);

// The face texel of a direction (x wins ties over y, y over z).
rgb_bytes sample_cubemap(const native_sky_cubemap& faces, const core::vec3& direction);

}  // namespace velmar::gamedev::engine::playback
