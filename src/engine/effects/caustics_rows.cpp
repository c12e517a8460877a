#include "engine/effects/caustics_rows.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/generator_helpers.h"
#include "engine/effects/sine_lanes.h"
#include "renderer/vector_pow.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr float two_pi = 6.2831855f;

using assets::clampf;

}  // namespace

void caustics_pattern_row(const caustics::pattern_terms& T, const float* u, float v, int count, float* room,
                          float* out) {
    const std::size_t n = static_cast<std::size_t>(count);
    float* const fx = room;
    float* const wave_a1 = fx + n;
    float* const wave_a2 = wave_a1 + n;
    float* const wave_b1 = wave_a2 + n;
    float* const wave_b2 = wave_b1 + n;
    float* const s1 = wave_b2 + n;
    float* const s2 = s1 + n;
    float* const s3 = s2 + n;
    // s4 needs no a or b: it shares the room of the first waves' results once a and b are made.
    const float fy = v - std::floor(v);
    const float tau = T.tau;
    const float kf = T.kf;
    const float hf = T.hf;
    // The first waves' arguments (evaluate_pattern's own expressions, term by term).
    for (int k = 0; k < count; ++k) {
        const float x = u[k] - std::floor(u[k]);
        fx[k] = x;
        wave_a1[k] = (3.0f * x - 2.0f * fy) * two_pi - 0.23f * tau + T.phase[0];
        wave_a2[k] = (2.0f * x + fy) * two_pi + 0.31f * tau + T.phase[1];
        wave_b1[k] = (3.0f * fy + 2.0f * x) * two_pi + 0.19f * tau + T.phase[2];
        s3[k] = ((kf + 5.0f) * fy + (kf + 3.0f) * x) * two_pi - 2.7f * tau + T.phase[7];
    }
    sine_row(wave_a1, wave_a1, count);
    sine_row(wave_a2, wave_a2, count);
    sine_row(wave_b1, wave_b1, count);
    sine_row(s3, s3, count);
    // a and b, then the arguments of s1, s2 and s3; s4 moves to wave_b2's room.
    for (int k = 0; k < count; ++k) {
        const float x = fx[k];
        const float a = 0.5f * wave_a1[k] + wave_a2[k];
        const float b = 0.5f * wave_b1[k] + std::cos((x - 2.0f * fy) * two_pi - 0.27f * tau + T.phase[3]);
        wave_b2[k] = s3[k];
        s1[k] = ((kf + 1.0f) * fy - hf * x) * two_pi + T.d * b - 1.7f * tau + T.phase[4];
        s2[k] = (kf * x + hf * fy) * two_pi + T.d * a + 2.1f * tau + T.phase[5];
        s3[k] = ((kf + 2.0f) * x - kf * fy) * two_pi + 0.7f * T.d * (a - b) + 1.3f * tau + T.phase[6];
    }
    sine_row(s1, s1, count);
    sine_row(s2, s2, count);
    sine_row(s3, s3, count);
    // The bases and exponents of the powers, eight lanes at a time.
    constexpr int lanes = renderer::pow_lanes_width;
    float exponent[lanes];
    for (int k = 0; k < lanes; ++k) exponent[k] = T.exponent;
    for (int k0 = 0; k0 < count; k0 += lanes) {
        const int m = std::min(lanes, count - k0);
        float base[lanes] = {};
        float power[lanes] = {};
        for (int k = 0; k < m; ++k) {
            const int at = k0 + k;
            const float e =
                1.0f - std::min(std::fabs((s1[at] + s2[at] + s3[at]) / 3.0f + 0.5f * wave_b2[at] * T.turbulence), 1.0f);
            base[k] = clampf(e, 0.0f, 1.0f);
        }
        renderer::pow_lanes(base, exponent, power, (1u << m) - 1u);
        for (int k = 0; k < m; ++k) out[k0 + k] = clampf(power[k] * T.intensity, 0.0f, 1.0f);
    }
}

}  // namespace velmar::gamedev::engine::playback
