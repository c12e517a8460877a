#pragma once

#include "engine/project/framebuffer_layer.h"
#include "engine/project/scene_record.h"

#include <cstdint>
#include <vector>

namespace velmar::gamedev::engine::playback {

// A scene's keyframed layers at one time, split around the 3D scene.
struct ordered_framebuffer_layers {
    std::vector<framebuffer_layer> layers;
    std::vector<std::uint64_t> below_scene;  // indices into layers, drawing order
    std::vector<std::uint64_t> above_scene;
    std::int32_t scene_layer_order = 0;  // z_order of the 3D scene layer, 0 without one
};

// Visible layers (enabled, opacity above 0.0001, not the 3D scene layer) go
// below the scene when their z_order is smaller than the scene layer's, else
// above (equal draws above); each side is stably sorted by z_order.
ordered_framebuffer_layers order_framebuffer_layers(const scene_record& scene, double t);

}  // namespace velmar::gamedev::engine::playback
