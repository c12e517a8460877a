/*
 * Computes the water-caustics brightness at one position and time as a closed formula with no
 * stored state. sanitize_params bounds the record, pattern_terms_of reduces it and the time to
 * wave counts and phases, and evaluate_pattern_with sums the waves at a position; sample_color
 * runs all three and tints the result. The two evaluate functions do not bound the record, so a
 * direct caller must sanitise it first.
 */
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
    // The unsigned cast sends negatives above 3 as well, so one test catches both ends: -1 becomes
    // 4294967295 and falls back to mode 0.
    if (static_cast<std::uint32_t>(p.mode) > 3u) p.mode = 0;
    return p;
}

pattern_terms pattern_terms_of(float time, const params& p) {
    pattern_terms t;
    t.tau = (time + p.time_offset) * p.speed;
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
    // Both counts stay whole, because only whole waves across the unit square repeat with period
    // 1. Mode 1 at scale 6 gives 4.32, so k = 4 and h = 2; k = 1 would halve to 0, hence the
    // minimum.
    const std::int32_t h = std::max(k / 2, 1);
    t.kf = static_cast<float>(k);
    t.hf = static_cast<float>(h);
    t.d = p.distortion * 1.35f;
    t.exponent = f2 * p.contrast;
    t.intensity = p.intensity;
    t.turbulence = p.turbulence;
    const std::uint32_t seed = static_cast<std::uint32_t>(p.seed);
    const std::uint32_t salts[8] = {0x7F4A7C15u, 0x13A5BA1Du, 0xED5AD4BBu, 0x94D049BBu,
                                    0x9E3779B9u, 0x4CF5AD43u, 0x85EBCA6Bu, 0xC2B2AE35u};
    for (int i = 0; i < 8; ++i) t.phase[i] = two_pi * hash01(seed ^ salts[i]);
    return t;
}

float evaluate_pattern_with(const pattern_terms& T, float u, float v) {
    const float fx = u - std::floor(u);
    const float fy = v - std::floor(v);
    const float tau = T.tau;
    const float kf = T.kf;
    const float hf = T.hf;
    // a and b are broad waves, periodic themselves, that bend s1 to s3 through d without breaking
    // the repeat.
    const float a = 0.5f * std::sin((3.0f * fx - 2.0f * fy) * two_pi - 0.23f * tau + T.phase[0]) +
                    std::sin((2.0f * fx + fy) * two_pi + 0.31f * tau + T.phase[1]);
    const float b = 0.5f * std::sin((3.0f * fy + 2.0f * fx) * two_pi + 0.19f * tau + T.phase[2]) +
                    std::cos((fx - 2.0f * fy) * two_pi - 0.27f * tau + T.phase[3]);
    const float d = T.d;

    const float s1 = std::sin(((kf + 1.0f) * fy - hf * fx) * two_pi + d * b - 1.7f * tau + T.phase[4]);
    const float s2 = std::sin((kf * fx + hf * fy) * two_pi + d * a + 2.1f * tau + T.phase[5]);
    const float s3 = std::sin(((kf + 2.0f) * fx - kf * fy) * two_pi + 0.7f * d * (a - b) + 1.3f * tau + T.phase[6]);
    const float s4 = std::sin(((kf + 5.0f) * fy + (kf + 3.0f) * fx) * two_pi - 2.7f * tau + T.phase[7]);

    // Brightness peaks where the waves cancel: a sum of 0 gives e = 1, while 0.5 gives 0.5, which
    // exponent 2 turns into 0.25. The sum can reach 2 at full turbulence, so min keeps e from
    // going negative.
    const float e = 1.0f - std::min(std::fabs((s1 + s2 + s3) / 3.0f + 0.5f * s4 * T.turbulence), 1.0f);
    return clampf(std::pow(clampf(e, 0.0f, 1.0f), T.exponent) * T.intensity, 0.0f, 1.0f);
}

float evaluate_pattern(float u, float v, float time, const params& p) {
    return evaluate_pattern_with(pattern_terms_of(time, p), u, v);
}

color_sample sample_color(float u, float v, float time, const params& in) {
    const params p = sanitize_params(in);
    const float i = evaluate_pattern(u, v, time, p);
    return {i, i * p.color[0], i * p.color[1], i * p.color[2]};
}

}  // namespace velmar::gamedev::engine::caustics
