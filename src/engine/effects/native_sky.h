#pragma once

#include <cmath>
#include <cstdint>

#include "core/pixel_data.h"
#include "core/vec3.h"
#include "engine/assets/celestial_shading.h"
#include "engine/effects/rotate_around_axis.h"
#include "core/sample_bilinear_wrap.h"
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

// What a cube-map or panorama sky's pixels depend on besides its images, as draw_native_sky works
// it out: the view axes and tangents, the sky's turn, the gain on the texels and the target's
// size. Two frames with the same bits draw the same texture sky.
struct texture_sky_view_key {
    float values[13];
    std::int32_t width;
    std::int32_t height;
};
texture_sky_view_key texture_sky_view_key_of(const renderer::camera& camera, const scene_settings& settings,
                                             int width, int height);
bool same_texture_sky_view(const texture_sky_view_key& a, const texture_sky_view_key& b);

// The procedural sky (without the cloud dome) as an equirectangular image,
// on the calling thread.
void render_procedural_sky_equirect(core::pixel_data* image, const scene_settings& settings, double time);

// The face texel of a direction (x wins ties over y, y over z). Inline: the sky calls it per pixel.
inline rgb_bytes sample_cubemap(const native_sky_cubemap& faces, const core::vec3& direction) {
    const core::vec3 n = celestial::normalize_direction(direction);
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    int face;
    float s;
    float t;
    if (ax >= ay && ax >= az) {
        face = n.x >= 0.0f ? 0 : 1;
        s = n.x >= 0.0f ? 1.0f - n.z / ax : 1.0f + n.z / ax;
        t = 1.0f - n.y / ax;
    } else if (ay >= az) {
        s = 1.0f + n.x / ay;
        face = n.y >= 0.0f ? 2 : 3;
        t = n.y >= 0.0f ? 1.0f + n.z / ay : 1.0f - n.z / ay;
    } else {
        t = 1.0f - n.y / az;
        face = n.z >= 0.0f ? 4 : 5;
        s = n.z >= 0.0f ? 1.0f + n.x / az : 1.0f - n.x / az;
    }
    return sample_bilinear_wrap(faces.faces[face], s * 0.5f, t * 0.5f);
}

}  // namespace velmar::gamedev::engine::playback
