#pragma once

#include <cstdint>

#include "core/pixel_data.h"

namespace velmar::gamedev::engine::playback {

// Blends a frame-sized picture (the 3D scene drawn on its own) onto the
// target with a layer's blend mode and opacity, pixel over pixel: what an
// image layer does, without placement, crop or keying. Pixels of alpha 0
// leave the target alone. Nothing happens unless both images hold pixels of
// the same size. Large frames go in row bands on the worker pool; the bytes
// do not depend on the split.
// The sanitized blend mode whose row kernel blends a scene picture of the layer's `blend_mode`.
int scene_picture_mode(std::int32_t blend_mode);

void blend_scene_picture(core::pixel_data* target, const core::pixel_data& picture, std::int32_t blend_mode,
                         float opacity);

}  // namespace velmar::gamedev::engine::playback
