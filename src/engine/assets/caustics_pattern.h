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

// What evaluate_pattern takes from a sanitised record and the time: the same at every position.
struct pattern_terms {
    float tau;        // (time + offset) x speed
    float kf;         // the cell count, and half of it
    float hf;
    float d;          // distortion x 1.35
    float exponent;   // the contrast power
    float intensity;
    float turbulence;
    float phase[8];   // the waves' seeded phases
};

params sanitize_params(const params& p);
pattern_terms pattern_terms_of(float time, const params& p);
// evaluate_pattern with its terms worked out already.
float evaluate_pattern_with(const pattern_terms& terms, float u, float v);
// Pattern value in 0..1 of a sanitised record; repeats with period 1 in u and v.
float evaluate_pattern(float u, float v, float time, const params& p);
// Sanitises its own copy, then the pattern value and the tinted colour.
color_sample sample_color(float u, float v, float time, const params& p);

}  // namespace velmar::gamedev::engine::caustics
