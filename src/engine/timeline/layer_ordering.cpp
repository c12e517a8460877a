/*
 * Evaluates a scene's layers at time t, takes the dividing z_order from the first enabled 3D scene
 * layer, then files the other visible layers as below or above it, as indices that stay valid only
 * while the returned layer list keeps its order.
 */
#include "engine/timeline/layer_ordering.h"

#include "engine/timeline/framebuffer_layer_evaluation.h"

#include <algorithm>

namespace velmar::gamedev::engine::playback {

ordered_framebuffer_layers order_framebuffer_layers(const scene_record& scene, double t) {
    ordered_framebuffer_layers out;
    out.layers = evaluate_framebuffer_layers(scene, t, true);
    const std::vector<framebuffer_layer>& layers = out.layers;

    for (const framebuffer_layer& layer : layers) {
        if (layer.enabled && layer.source_type == framebuffer_layer_source_type::scene_3d) {
            out.scene_layer_order = layer.z_order;
            break;
        }
    }
    // Indices go in by list order, so the stable sorts leave layers of equal z_order in that
    // order. The negated test also drops a NaN opacity.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const framebuffer_layer& layer = layers[i];
        if (!layer.enabled || !(layer.opacity > 0.0001f) ||
            layer.source_type == framebuffer_layer_source_type::scene_3d) {
            continue;
        }
        (layer.z_order < out.scene_layer_order ? out.below_scene : out.above_scene).push_back(i);
    }
    const auto by_z = [&](std::uint64_t a, std::uint64_t b) { return layers[a].z_order < layers[b].z_order; };
    std::stable_sort(out.below_scene.begin(), out.below_scene.end(), by_z);
    std::stable_sort(out.above_scene.begin(), out.above_scene.end(), by_z);
    return out;
}

}  // namespace velmar::gamedev::engine::playback
