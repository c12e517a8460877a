#pragma once

#include <cstdint>

namespace velmar::gamedev::engine::caustics {

// The water-caustics pattern record; sanitize_params clamps it (NaN is not screened).
struct params {
    float scale = 6.0f;
    float speed = 0.35f;
    float intensity = 1.0f;
    float contrast = 2.0f;
    float turbulence = 0.65f;
    float distortion = 0.4f;
    std::int32_t seed = 0;
    float color[3] = {0.72f, 0.92f, 1.0f};
    float time_offset = 0.0f;
    std::int32_t mode = 0;
};

struct color_sample {
    float intensity;
    float r;
    float g;
    float b;
};

params sanitize_params(const params& p);
// Pattern value in 0..1 of a sanitised record; repeats with period 1 in u and v.
float evaluate_pattern(float u, float v, float time, const params& p);
// Sanitises its own copy, then the pattern value and the tinted colour.
color_sample sample_color(float u, float v, float time, const params& p);

}  // namespace velmar::gamedev::engine::caustics
