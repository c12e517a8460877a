#pragma once

#include <cstddef>
#include <cstdint>

#include "core/pixel_data.h"
#include "engine/effects/procedural_effect.h"

namespace velmar::gamedev::runtime {

// The image glitch pass's constant block (std140, seven groups of four 32-bit values). Every
// value the CPU effect computes once per frame is computed here the same way, so the shader
// starts from the very same floats; frame and seed travel as integers for the hash.
struct glitch_constants {
    float dimensions_strength_kind[4];  // width, height, strength (0..1), 1 breakup / 0 VHS
    float offset_fit_origin[4];         // image offset x, y in pixels, fitted rectangle left, top
    float fit_span_alpha[4];            // fitted rectangle width, height (at least 1), alpha bound, invert alpha
    std::int32_t frame_seed_scan_block[4];  // frame, seed, scanline count (>= 1), block size (2..256)
    float vhs_shifts[4];                // jitter x strength x width, roll shift, colour split, darkening
    float breakup_motion[4];            // probability x strength, motion x, y in pixels, dropout x strength
    float noise_filter[4];              // noise (0..1), 1 bilinear / 0 nearest, 0, 0
};
static_assert(sizeof(glitch_constants) == 112, "glitch constants are seven groups of four values");

constexpr std::size_t gpu_image_glitch_constants_size = sizeof(glitch_constants);

// The block for the context's layer and time at a width x height target, sampling image (the
// colour texture) and alpha (the alpha source, may be null).
glitch_constants make_glitch_constants(const engine::playback::procedural_effect_context& context, int width,
                                       int height, const core::pixel_data* image, const core::pixel_data* alpha,
                                       bool breakup);

// GLSL 4.50 fragment source of both glitch passes (conventions in dx11_fullscreen_pass.h): the
// colour texture on unit 0, the alpha source on unit 1, read with exact texel loads.
const char* gpu_image_glitch_pixel_source();

}  // namespace velmar::gamedev::runtime
