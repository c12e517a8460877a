#pragma once

#include <cstdint>
#include <vector>

#include "core/float_data.h"
#include "core/pixel_data.h"
#include "engine/effects/effect_cache.h"
#include "engine/effects/framebuffer_layer_render_stats.h"
#include "engine/project/framebuffer_layer.h"
#include "engine/project/scene_record.h"

namespace velmar::gamedev::engine {
struct project;
}
namespace velmar::gamedev::engine::assets {
class resource_manager;
}

namespace velmar::gamedev::engine::playback {

class image_layer_run;

// Draws one evaluated layer on the CPU path: an image layer's texture or an
// effect layer's picture. Reports layers_sampled 1 whatever it drew. With a
// run (whose target must be `target` when layers wait in it) the layer joins
// the run instead, and the run's draw() adds its pixel counts.
framebuffer_layer_render_stats draw_framebuffer_layer(core::pixel_data* target, const framebuffer_layer& layer,
                                                      const assets::resource_manager& resources,
                                                      const engine::project& project, double time,
                                                      std::vector<std::uint8_t>& effect_scratch,
                                                      framebuffer_layer_effect_cache& effect_cache,
                                                      std::uint64_t frame_number, const core::float_data* depth,
                                                      image_layer_run* run = nullptr);

// Draws a batch of layers through the accelerator in one call, or, when it
// declines (or there is none), each layer on the CPU in order. The batch's
// statistics: on the GPU path every layer counts as sampled and accelerated.
// `depth` (may be null) is the scene depth for layers with "occlude_by_scene".
framebuffer_layer_render_stats draw_framebuffer_layer_batch(core::pixel_data* target,
                                                            const std::vector<const framebuffer_layer*>& batch,
                                                            const assets::resource_manager& resources,
                                                            const engine::project& project, double time,
                                                            std::vector<std::uint8_t>& effect_scratch,
                                                            framebuffer_layer_effect_cache& effect_cache,
                                                            std::uint64_t frame_number, const core::float_data* depth);

// Composites the scene's visible layers below (or above) its 3D anchor in z
// order: effects the accelerator does not take are pre-rendered in parallel
// first; runs of layers the accelerator supports go to it as one batch, and
// a declined batch is drawn on the CPU in the same order. `depth` is not
// passed on: layers drawn here are never hidden behind 3D geometry.
framebuffer_layer_render_stats draw_framebuffer_layers(core::pixel_data* target, const scene_record& scene,
                                                       const assets::resource_manager& resources,
                                                       const engine::project& project, bool below_scene, double time,
                                                       std::vector<std::uint8_t>& effect_scratch,
                                                       framebuffer_layer_effect_cache& effect_cache,
                                                       std::uint64_t frame_number, const core::float_data* depth);

}  // namespace velmar::gamedev::engine::playback
