#pragma once

#include <cstdint>

#include "engine/effects/glitch_image_sampler.h"
#include "engine/effects/procedural_effect.h"

namespace velmar::gamedev::engine::playback {

// The pass parameters of both glitch effects, read from the layer once per
// render (the noise fallback differs by kind: 0.18 VHS, 0.08 break-up).
struct glitch_pass_parameters {
    std::int32_t scanline_count = 90;
    float jitter = 0.08f;
    float roll = 0.0f;
    float separation = 0.012f;
    std::int32_t block_size = 24;
    float probability = 0.55f;
    float motion_x = 0.18f;
    float motion_y = 0.08f;
    float dropout = 0.12f;
    float noise = 0.18f;
};

glitch_pass_parameters resolve_glitch_pass_parameters(const parameter_list& params, std::int32_t kind);

// floor(speed x time x 12) in double; NaN gives 0 and values past the int
// range saturate, so a hostile speed or time never overflows the cast.
std::int32_t glitch_frame_index(float speed, double time);

// One target pixel of each pass.
void glitch_vhs_pixel(const procedural_effect_context& context, const glitch_image_sampler& sampler,
                      const glitch_pass_parameters& pass, std::int32_t x, std::int32_t y, std::int32_t frame,
                      std::int32_t seed, float strength, float offset_x, float offset_y);
void glitch_breakup_pixel(const procedural_effect_context& context, const glitch_image_sampler& sampler,
                          const glitch_pass_parameters& pass, std::int32_t x, std::int32_t y, std::int32_t frame,
                          std::int32_t seed, float strength, float offset_x, float offset_y);

}  // namespace velmar::gamedev::engine::playback
