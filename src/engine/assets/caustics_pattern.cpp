#include "engine/assets/caustics_pattern.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/assets/lowbias_hash.h"
#include "engine/project/parameter.h"

namespace velmar::gamedev::engine::caustics {

namespace {

using assets::hash01;
using assets::clampf;
using assets::two_pi;

}  // namespace

params sanitize_params(const params& in) {
    params p = in;
    p.scale = clampf(p.scale, 0.25f, 64.0f);
    p.speed = clampf(p.speed, -8.0f, 8.0f);
    p.intensity = clampf(p.intensity, 0.0f, 4.0f);
    p.contrast = clampf(p.contrast, 0.1f, 8.0f);
    p.turbulence = clampf(p.turbulence, 0.0f, 2.0f);
    p.distortion = clampf(p.distortion, 0.0f, 2.0f);
    for (float& c : p.color) c = clampf(c, 0.0f, 1.0f);
    p.time_offset = clampf(p.time_offset, -10000.0f, 10000.0f);
    if (static_cast<std::uint32_t>(p.mode) > 3u) p.mode = 0;
    return p;
}

float evaluate_pattern(float u, float v, float time, const params& p) {
    const float fx = u - std::floor(u);
    const float fy = v - std::floor(v);
    const float tau = (time + p.time_offset) * p.speed;

    float f1 = 1.0f;
    float f2 = 1.0f;
    switch (p.mode) {
        case 1:
            f1 = 0.72f;
            f2 = 0.75f;
            break;
        case 2:
            f1 = 1.35f;
            f2 = 1.35f;
            break;
        case 3:
            f1 = 1.8f;
            f2 = 1.8f;
            break;
        default:
            break;
    }
    // Out-of-range scales (NaN included) saturate before the clamp, never overflow.
    const std::int32_t k = std::clamp(engine::round_half_away_to_int(f1 * p.scale), 1, 64);
    const std::int32_t h = std::max(k / 2, 1);
    const float kf = static_cast<float>(k);
    const float hf = static_cast<float>(h);

    const std::uint32_t seed = static_cast<std::uint32_t>(p.seed);
    auto phase = [seed](std::uint32_t salt) { return two_pi * hash01(seed ^ salt); };

    const float a = 0.5f * std::sin((3.0f * fx - 2.0f * fy) * two_pi - 0.23f * tau + phase(0x7F4A7C15u)) +
                    std::sin((2.0f * fx + fy) * two_pi + 0.31f * tau + phase(0x13A5BA1Du));
    const float b = 0.5f * std::sin((3.0f * fy + 2.0f * fx) * two_pi + 0.19f * tau + phase(0xED5AD4BBu)) +
                    std::cos((fx - 2.0f * fy) * two_pi - 0.27f * tau + phase(0x94D049BBu));
    const float d = p.distortion * 1.35f;

    const float s1 = std::sin(((kf + 1.0f) * fy - hf * fx) * two_pi + d * b - 1.7f * tau + phase(0x9E3779B9u));
    const float s2 = std::sin((kf * fx + hf * fy) * two_pi + d * a + 2.1f * tau + phase(0x4CF5AD43u));
    const float s3 =
        std::sin(((kf + 2.0f) * fx - kf * fy) * two_pi + 0.7f * d * (a - b) + 1.3f * tau + phase(0x85EBCA6Bu));
    const float s4 = std::sin(((kf + 5.0f) * fy + (kf + 3.0f) * fx) * two_pi - 2.7f * tau + phase(0xC2B2AE35u));

    const float e = 1.0f - std::min(std::fabs((s1 + s2 + s3) / 3.0f + 0.5f * s4 * p.turbulence), 1.0f);
    return clampf(std::pow(clampf(e, 0.0f, 1.0f), f2 * p.contrast) * p.intensity, 0.0f, 1.0f);
}

color_sample sample_color(float u, float v, float time, const params& in) {
    const params p = sanitize_params(in);
    const float i = evaluate_pattern(u, v, time, p);
    return {i, i * p.color[0], i * p.color[1], i * p.color[2]};
}

}  // namespace velmar::gamedev::engine::caustics
