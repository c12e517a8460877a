#pragma once

#include <cmath>
#include <cstdint>

#include "core/vec3.h"

namespace velmar::gamedev::engine::celestial {

struct color3 {
    float r;
    float g;
    float b;
};

// The procedural sky model. Directions are world vectors (y up), sizes in degrees.
struct params {
    float time_of_day = 12.0f;
    float exposure = 1.0f;
    float haze = 0.2f;
    color3 horizon_color = {0.58f, 0.76f, 1.0f};
    color3 zenith_color = {0.08f, 0.32f, 0.78f};
    core::vec3 sun_direction = {0.0f, 0.7f, 0.7f};
    color3 sun_color = {1.0f, 0.92f, 0.72f};
    float sun_size = 1.2f;
    float sun_intensity = 2.0f;
    core::vec3 moon_direction = {0.0f, 0.55f, -0.84f};
    color3 moon_color = {0.68f, 0.78f, 1.0f};
    float moon_size = 1.0f;
    float moon_intensity = 0.8f;
    std::int32_t star_seed = 0;
    float star_density = 0.35f;
    float star_intensity = 1.0f;
    float star_twinkle = 0.08f;
    float galactic_intensity = 0.0f;
    core::vec3 galactic_axis = {0.18f, 0.92f, 0.35f};
    float galactic_width = 0.18f;
    color3 galactic_color = {0.55f, 0.68f, 1.0f};
    std::int32_t cloud_seed = 0;
    float cloud_coverage = 0.0f;
    float cloud_scale = 3.0f;
    float cloud_softness = 0.25f;
    float cloud_speed = 0.02f;
    float cloud_detail = 5.0f;
    float cloud_variance = 0.65f;
    color3 cloud_color = {1.0f, 1.0f, 1.0f};
    std::int32_t mode = 0;
};

struct sample {
    float r;
    float g;
    float b;
    float luminance;
    float alpha;
    float daylight;
    float star_alpha;
};

struct equirect_uv {
    float u;
    float v;
};

params sanitize_params(const params& p);

// The cosines a sun or moon disc of `size` degrees is drawn with.
struct disc_shape {
    float cos_rho;
    float disc_span;
    float cos_glow;
    float glow_span;
};
disc_shape disc_shape_of(float size);

// The per-frame part of sample_sky: its params sanitised once, again as its star and cloud layers
// see them, and the sun and moon discs. Pixel loops prepare once and sample many times.
struct prepared_sky {
    params sky;
    params layers;
    disc_shape sun;
    disc_shape moon;
};
prepared_sky prepare_sky(const params& p);
// Non-finite gives 0, otherwise clamped to 0..1. Inline: the celestial effects clamp several
// times a pixel.
inline float clamp01(float v) {
    if (!std::isfinite(v)) return 0.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
// Unit vector; (0, 0, 1) when the squared length is non-finite or below 1e-7. Inline: sky pixels
// normalise several times each.
inline core::vec3 normalize_direction(const core::vec3& v) {
    const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!std::isfinite(sq) || sq < 1e-7f) return {0.0f, 0.0f, 1.0f};
    const float len = std::sqrt(sq);
    return {v.x / len, v.y / len, v.z / len};
}
equirect_uv direction_to_equirect_uv(const core::vec3& d);
// Lattice value noise and its fractal sum, both 0..1.
float value_noise(float x, float y, float z, std::uint32_t seed);
float fbm(float x, float y, float z, std::uint32_t seed, int octaves);

sample sample_star_field(const core::vec3& direction, float time, const params& p);
sample sample_cloud_layer(const core::vec3& direction, float time, const params& p);
sample sample_sky(const core::vec3& direction, float time, const params& p);
// The same with `p` already through sanitize_params (pixel loops sanitise once).
sample sample_star_field_sanitized(const core::vec3& direction, float time, const params& p);
sample sample_cloud_layer_sanitized(const core::vec3& direction, float time, const params& p);
sample sample_sky(const core::vec3& direction, float time, const prepared_sky& prepared);
// out[k] = sample_sky(direction k, time, prepared) for k < count, the directions given as x, y
// and z arrays; the cloud noise, star cells and most colours in lanes.
void sample_sky_row(const float* x, const float* y, const float* z, int count, float time, const prepared_sky& prepared,
                    sample* out);

}  // namespace velmar::gamedev::engine::celestial
