#pragma once

#include <cstddef>

#include "engine/effects/procedural_effect.h"

namespace velmar::gamedev::runtime {

// The tunnel pass's constant block (std140, groups of four floats). The last group carries
// values the CPU effect computes once per frame, so the shader uses the very same floats.
struct tunnel_constants {
    float dimensions_time_wrap[4];      // width, height, time, wrap (2 mirrored, 1 repeat)
    float center_move_rotate[4];        // centre x, centre y, move speed, rotate speed
    float zoom_fade_strength_morph[4];  // zoom, fade, shape strength, morph speed
    float shapes_camera_xy[4];          // shape a, shape b (0 when outside 1..8), camera x, camera y
    float depth_fog_range_strength[4];  // camera depth, fog start, fog end, fog strength (0..1)
    float fog_flash[4];                 // flash hz (0..10), flash amount (0..1), fog alpha (0..1), 0
    float fog_color[4];                 // fog r, g, b as bytes (0..255), 0
    float frame_values[4];              // morph, fog near, fog span, 0
};
static_assert(sizeof(tunnel_constants) == 128, "tunnel constants are eight groups of four floats");

constexpr std::size_t gpu_tunnel_constants_size = sizeof(tunnel_constants);

// The block for the context's layer and time at a width x height target.
tunnel_constants make_tunnel_constants(const engine::playback::procedural_effect_context& context, int width,
                                       int height);

// GLSL 4.50 fragment source of the pass (conventions in dx11_fullscreen_pass.h); the effect
// texture on unit 0, read with exact texel loads.
const char* gpu_tunnel_pixel_source();

}  // namespace velmar::gamedev::runtime
