#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/effects/final_postprocess_values.h"

namespace velmar::gamedev::runtime {

// One stage of the final post chain: one constant block of this many bytes.
constexpr std::size_t gpu_postprocess_constants_size = 80;

// GLSL 4.50 fragment source of the pass (conventions in dx11_fullscreen_pass.h).
const char* gpu_postprocess_pixel_source();

// What the pass draws; `step` picks the second half of kinds 4 and 5.
enum gpu_postprocess_kind : std::int32_t {
    gpu_post_bright_pass = 0,       // bloom's bright pixels
    gpu_post_blur_horizontal = 1,   // into a float texture, unquantised
    gpu_post_blur_vertical = 2,     // from that float texture, truncated to bytes
    gpu_post_bloom_composite = 3,   // frame plus the blurred bright pass (second input)
    gpu_post_distortion = 4,        // step 0 zoom blur, step 1 twirl and wave
    gpu_post_glitch = 5,            // step 0 image displacement, step 1 VHS
    gpu_post_fade = 6,
};

// The draws a chain needs, decided as the CPU chain decides them (NaN levels are off).
struct gpu_postprocess_plan {
    bool bloom = false;
    std::int32_t blur_passes = 0;  // 0..8
    bool zoom = false;
    bool twirl_wave = false;
    bool displacement = false;
    bool vhs = false;
    bool fade = false;

    bool any() const { return bloom || blur_passes > 0 || zoom || twirl_wave || displacement || vhs || fade; }
    // The float texture of the separable blur is needed.
    bool blurs() const { return bloom || blur_passes > 0; }
};

gpu_postprocess_plan plan_gpu_postprocess(const engine::playback::final_postprocess_values& values);

// The constant block: five groups of four floats.
//   0: width, height, kind, time
//   1: bloom threshold / 255, max(bloom intensity, 0), blur level, step
//   2: zoom strength (clamp(0.2 zoom, 0, 0.35)), twirl, wave (clamped to [-1, 1], 0 when off),
//      zoom sample count
//   3: displacement, VHS (clamped to [0, 1]), the bits of the glitch frame seeds
//      (floor(8 t) and floor(30 t) as unsigned integers, as the CPU chain computes them)
//   4: fade colour / 255, min(fade level, 1)
struct gpu_postprocess_constants {
    float rows[5][4] = {};
};
static_assert(sizeof(gpu_postprocess_constants) == gpu_postprocess_constants_size);

gpu_postprocess_constants pack_gpu_postprocess_constants(const engine::playback::final_postprocess_values& values,
                                                         int width, int height);
void set_gpu_postprocess_kind(gpu_postprocess_constants& constants, gpu_postprocess_kind kind, int step);

}  // namespace velmar::gamedev::runtime
