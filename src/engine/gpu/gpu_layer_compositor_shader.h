#pragma once

#include <cstddef>

#include "engine/project/framebuffer_layer.h"
#include "engine/timeline/image_layer_layout.h"

namespace velmar::gamedev::runtime {

// The layer compositor's constant block: nine groups of four floats, in the order the
// shader's uniform block declares them.
struct layer_compositor_constants {
    float target_source_dimensions[4];  // target w, h, source w, h
    float bounds_origin_size[4];        // placed rectangle left, top, width, height
    float anchor_rotation[4];           // placement centre x, y, cos and sin of -rotation
    float crop_rect[4];                 // u, v, width, height of the source in 0..1
    float opacity_mode_tile_alpha[4];   // opacity, blend mode, 2 when tiled, 1 with an alpha texture
    float alpha_key[4];                 // key r, g, b and tolerance, each / 255
    float alpha_options[4];             // 1 when the alpha source is inverted
    float flags_warp[4];                // 1 when rotated, twirl in radians, pinch, 1 when occluded
    float layer_anchor_key_enabled[4];  // layer anchor x, y, 1 when keyed, 1 when bilinear
};

// One framebuffer layer composited over the frame: one constant block of this many bytes.
constexpr std::size_t gpu_layer_compositor_constants_size = 144;
static_assert(sizeof(layer_compositor_constants) == gpu_layer_compositor_constants_size);

// The source rectangle a layer's crop parameters select from a source of sw x sh pixels,
// as fractions of the source.
struct layer_crop_rect {
    float u;
    float v;
    float width;
    float height;
};
layer_crop_rect compute_layer_crop_rect(const engine::parameter_list& params, int source_width, int source_height);

// The block for `layer` drawn over a target of target_width x target_height from a source of
// source_width x source_height placed by `layout`.
layer_compositor_constants make_layer_compositor_constants(const engine::framebuffer_layer& layer, int target_width,
                                                           int target_height, int source_width, int source_height,
                                                           const engine::playback::image_layer_layout& layout,
                                                           bool alpha_texture, bool occluded);

// GLSL 4.50 fragment source of the pass (conventions in dx11_fullscreen_pass.h): the frame on
// input 0, the layer's source on 1, its alpha texture on 2, the scene depth mask on 3.
const char* gpu_layer_compositor_pixel_source();

}  // namespace velmar::gamedev::runtime
