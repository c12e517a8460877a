/*
 * Computes the colour of a procedural sky along a direction, for one sample or for a row.
 * Parameters are sanitised into a prepared_sky; a gradient with sun and moon comes first, stars
 * and galactic band are added by the share of night, clouds are blended over, and exposure and a
 * clamp to 0..1 come last. Rows go through vector helpers in chunks of 64 and return to the scalar
 * functions for samples with a star or under a galactic band. Both paths hold the same formulas,
 * so a change to one has to be made in the other.
 */
#include "engine/assets/celestial_shading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/celestial_cloud_lanes.h"
#include "engine/assets/generator_helpers.h"
#include "engine/assets/lowbias_hash.h"
#include "engine/project/parameter.h"
#include "renderer/vector_pow.h"

namespace velmar::gamedev::engine::celestial {

namespace {

using assets::hash01;
using assets::pi_f;
using assets::clampf;
using assets::two_pi;

// Runs ahead of clampf because comparisons with NaN are false and a clamp may let it through.
// Infinities are replaced too: an infinite exposure becomes the replacement 1, not the upper limit
// 8.
float finite_or(float v, float replacement) { return std::isfinite(v) ? v : replacement; }

void sanitize_color(color3& c) {
    c.r = clampf(finite_or(c.r, 0.0f), 0.0f, 1.0f);
    c.g = clampf(finite_or(c.g, 0.0f), 0.0f, 1.0f);
    c.b = clampf(finite_or(c.b, 0.0f), 0.0f, 1.0f);
}

// Expects t in 0..1, so callers clamp first; beyond that range the cubic turns back, and t = 2
// would give -4.
float smoothstep01(float t) { return t * t * (3.0f - 2.0f * t); }

float luminance_of(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

// The quintic's first and second derivatives are zero at 0 and 1, so the noise has no visible
// crease where two cells meet.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float lerp(float a, float b, float t) { return a + (b - a) * t; }

float dot3(const core::vec3& a, const core::vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Disc and glow of a sun or moon at cosine c from the view direction.
void disc_and_glow(float c, const disc_shape& shape, float& disc, float& glow) {
    // Cosines grow towards the centre: the disc is 0 at the rim, where c equals cos_rho, and
    // reaches 1 once c is disc_span larger. The glow is squared after its ramp, which draws it
    // inwards: halfway up it is 0.25 instead of 0.5.
    disc = smoothstep01(clamp01((c - shape.cos_rho) / shape.disc_span));
    const float s = smoothstep01(clamp01((c - shape.cos_glow) / shape.glow_span));
    glow = s * s;
}

// The fbm dust band of the galaxy would be multiplied by a +0 intensity: +0 without the noise.
bool galaxy_off(const params& p) { return p.galactic_intensity == 0.0f && !std::signbit(p.galactic_intensity); }

}  // namespace

// The size is an angular radius in degrees. A size of 1.2 puts the rim at 1.2 degrees, full
// brightness within 0.72 * 1.2 = 0.864 degrees and the end of the glow at 9.6 degrees. The glow
// has its own limits, so a size of 20 gives 60 degrees, not 160.
disc_shape disc_shape_of(float size) {
    disc_shape shape;
    const float rho = clampf(size, 0.05f, 20.0f) * pi_f / 180.0f;
    shape.cos_rho = std::cos(rho);
    // The floor keeps the later division finite: at tiny angles both cosines lie so close to 1
    // that their float difference can vanish.
    shape.disc_span = std::max(std::cos(0.72f * rho) - shape.cos_rho, 1e-5f);
    const float g = clampf(size * 8.0f, 0.5f, 60.0f) * pi_f / 180.0f;
    shape.cos_glow = std::cos(g);
    shape.glow_span = std::max(1.0f - shape.cos_glow, 1e-5f);
    return shape;
}

prepared_sky prepare_sky(const params& in) {
    prepared_sky prepared;
    prepared.sky = sanitize_params(in);
    // Stars and clouds read this twice sanitised record, which is what sample_star_field and
    // sample_cloud_layer would make of prepared.sky. Normalising a direction again may change its
    // last bits, so single samples and rows must both take these two layers from here to agree.
    prepared.layers = sanitize_params(prepared.sky);
    prepared.sun = disc_shape_of(prepared.sky.sun_size);
    prepared.moon = disc_shape_of(prepared.sky.moon_size);
    return prepared;
}

// Replaces non-finite numbers, then clamps each to its range. The ranges also protect later
// arithmetic: galactic_width stays at 0.01 or more because its square is a divisor. Seeds pass
// through unchanged.
params sanitize_params(const params& in) {
    params p = in;
    p.time_of_day = clampf(finite_or(p.time_of_day, 12.0f), 0.0f, 24.0f);
    p.exposure = clampf(finite_or(p.exposure, 1.0f), 0.0f, 8.0f);
    p.haze = clampf(finite_or(p.haze, 0.0f), 0.0f, 1.0f);
    sanitize_color(p.horizon_color);
    sanitize_color(p.zenith_color);
    p.sun_direction = normalize_direction(p.sun_direction);
    sanitize_color(p.sun_color);
    p.sun_size = clampf(finite_or(p.sun_size, 1.2f), 0.05f, 20.0f);
    p.sun_intensity = clampf(finite_or(p.sun_intensity, 2.0f), 0.0f, 16.0f);
    p.moon_direction = normalize_direction(p.moon_direction);
    sanitize_color(p.moon_color);
    p.moon_size = clampf(finite_or(p.moon_size, 1.0f), 0.05f, 20.0f);
    p.moon_intensity = clampf(finite_or(p.moon_intensity, 0.8f), 0.0f, 8.0f);
    p.star_density = clampf(finite_or(p.star_density, 0.0f), 0.0f, 1.0f);
    p.star_intensity = clampf(finite_or(p.star_intensity, 1.0f), 0.0f, 8.0f);
    p.star_twinkle = clampf(finite_or(p.star_twinkle, 0.0f), 0.0f, 1.0f);
    p.galactic_intensity = clampf(finite_or(p.galactic_intensity, 0.0f), 0.0f, 8.0f);
    p.galactic_axis = normalize_direction(p.galactic_axis);
    p.galactic_width = clampf(finite_or(p.galactic_width, 0.18f), 0.01f, 1.0f);
    sanitize_color(p.galactic_color);
    p.cloud_coverage = clampf(finite_or(p.cloud_coverage, 0.0f), 0.0f, 1.0f);
    p.cloud_scale = clampf(finite_or(p.cloud_scale, 3.0f), 0.25f, 32.0f);
    p.cloud_softness = clampf(finite_or(p.cloud_softness, 0.25f), 0.01f, 1.0f);
    p.cloud_speed = clampf(finite_or(p.cloud_speed, 0.02f), -4.0f, 4.0f);
    p.cloud_detail = clampf(finite_or(p.cloud_detail, 5.0f), 1.0f, 8.0f);
    p.cloud_variance = clampf(finite_or(p.cloud_variance, 0.65f), 0.0f, 2.0f);
    sanitize_color(p.cloud_color);
    // The cast turns a negative mode into a huge unsigned number, so one comparison rejects both
    // ends of the range.
    if (static_cast<std::uint32_t>(p.mode) > 5u) p.mode = 0;
    return p;
}

equirect_uv direction_to_equirect_uv(const core::vec3& d) {
    const core::vec3 n = normalize_direction(d);
    // The +z direction lands at u = 0.5 and +x at 0.75. Subtracting the floor wraps the seam, so
    // an angle of +pi, which gives 1, comes back as 0.
    float u = std::atan2(n.x, n.z) / two_pi + 0.5f;
    u -= std::floor(u);
    // Straight up gives v = 0 and straight down v = 1. Rounding can leave n.y just past 1, where
    // asin would return NaN, hence the inner clamp.
    const float v = clamp01(0.5f - std::asin(clampf(n.y, -1.0f, 1.0f)) / pi_f);
    return {u, v};
}

// Hashes the eight lattice corners around the point and blends them along x, then y, then z. A
// corner's value depends only on its integer coordinates and the seed, so neighbouring cells share
// it and the noise is continuous.
float value_noise(float x, float y, float z, std::uint32_t seed) {
    const std::int32_t ix = assets::floor_to_int(x);
    const std::int32_t iy = assets::floor_to_int(y);
    const std::int32_t iz = assets::floor_to_int(z);
    const float fx = fade(x - static_cast<float>(ix));
    const float fy = fade(y - static_cast<float>(iy));
    const float fz = fade(z - static_cast<float>(iz));
    auto corner = [seed](std::int32_t i, std::int32_t j, std::int32_t k) {
        return hash01((static_cast<std::uint32_t>(i) * 0x8DA6B343u) ^ (static_cast<std::uint32_t>(j) * 0xD8163841u) ^
                      (static_cast<std::uint32_t>(k) * 0xCB1AB31Fu) ^ seed);
    };
    // The step to the next corner is taken in unsigned arithmetic, where it wraps; adding 1 to the
    // largest signed integer would be undefined.
    const std::int32_t ix1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(ix) + 1u);
    const std::int32_t iy1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(iy) + 1u);
    const std::int32_t iz1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(iz) + 1u);
    const float x00 = lerp(corner(ix, iy, iz), corner(ix1, iy, iz), fx);
    const float x10 = lerp(corner(ix, iy1, iz), corner(ix1, iy1, iz), fx);
    const float x01 = lerp(corner(ix, iy, iz1), corner(ix1, iy, iz1), fx);
    const float x11 = lerp(corner(ix, iy1, iz1), corner(ix1, iy1, iz1), fx);
    const float y0 = lerp(x00, x10, fy);
    const float y1 = lerp(x01, x11, fy);
    return lerp(y0, y1, fz);
}

// Sums octaves of value_noise, each at half the amplitude and 2.03 times the frequency of the one
// before. The shifts and the per-octave seed keep the lattices from lining up, at the origin above
// all.
float fbm(float x, float y, float z, std::uint32_t seed, int octaves) {
    if (octaves <= 0) return 0.0f;
    float amplitude = 0.5f;
    float sum = 0.0f;
    float weight = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += value_noise(x, y, z, seed + static_cast<std::uint32_t>(i) * 0x9E3779B9u) * amplitude;
        weight += amplitude;
        x = x * 2.03f + 7.1f;
        y = y * 2.03f - 3.7f;
        z = z * 2.03f + 5.9f;
        amplitude *= 0.5f;
    }
    // Dividing by the amplitudes used makes this a weighted mean, so the range does not depend on
    // the octave count: two octaves divide by 0.5 + 0.25 = 0.75.
    return sum / weight;
}

namespace {

// The star of d's cell (0 where none) and its temperature.
void star_at(const core::vec3& d, float time, const params& p, float& star, float& temperature) {
    const equirect_uv uv = direction_to_equirect_uv(d);
    const float gx = uv.u * 256.0f;
    const float gy = uv.v * 128.0f;
    // The sky is a grid of 256 by 128 cells. Straight down has v = 1 and gy = 128, one past the
    // last row, so the row is clamped to 127; a column of 256 wraps to 0 instead, as the grid
    // closes round the horizon.
    const std::int32_t row = std::clamp(assets::floor_to_int(gy), 0, 127);
    const std::int32_t column = assets::floor_to_int(gx) % 256;
    const std::uint32_t cell = static_cast<std::uint32_t>(row * 256 + column);
    const std::uint32_t key = cell ^ static_cast<std::uint32_t>(p.star_seed);
    // Each property of the star draws from the same key under its own salt, so a cell's star is
    // the same for every direction and time that reaches it.
    auto h = [key](std::uint32_t salt) { return hash01(key ^ salt); };

    star = 0.0f;
    // Full density lowers the threshold to 0.925, so about 7.5% of cells hold a star if the hash
    // is uniform. At zero density the threshold is 1.
    if (h(0x9E3779B9u) > 1.0f - p.star_density * 0.075f) {
        // In cell widths, the radius runs from 0.12 to 0.28 for hashes in 0..1; the inner 58% of
        // it is fully bright and the remainder fades to 0.
        const float size = h(0xA511E9B3u) * 0.16f + 0.12f;
        const float inner = size * 0.58f;
        const float dist = std::hypot((gx - std::floor(gx)) - h(0x68BC21EBu), (gy - std::floor(gy)) - h(0x02E5BE93u));
        const float t = clamp01((dist - inner) / std::max(size - inner, 1e-5f));
        star = 1.0f - smoothstep01(t);
    }
    // The twinkle factor is finite and not negative for a finite time: no star stays +0 without it.
    if (star != 0.0f || !std::isfinite(time)) {
        // With w at most 0.5, the twinkle only dims: a star_twinkle of 1 swings between half and
        // full intensity, and 0 holds the star steady.
        const float w = p.star_twinkle * 0.5f;
        star *= p.star_intensity * ((1.0f - w) + w * (std::sin(h(0x63D83595u) * two_pi + time * 0.55f) * 0.5f + 0.5f));
    }
    temperature = h(0x85157AF5u);
}

sample star_field_of(const core::vec3& d, float time, const params& p, bool starless, const float* dust);

}  // namespace

sample sample_star_field(const core::vec3& direction, float time, const params& in) {
    return sample_star_field_sanitized(direction, time, sanitize_params(in));
}

// Skips the sanitising, so p must already have been through sanitize_params; the direction is
// still normalised here.
sample sample_star_field_sanitized(const core::vec3& direction, float time, const params& p) {
    return star_field_of(normalize_direction(direction), time, p, false, nullptr);
}

namespace {

// The star field of the normalised direction d. `starless` says the cell of d holds no star (see
// starless_row): then the cell is not looked up, and the sample is the same, as the star's
// colour terms are multiplied by a star of +0. `dust`, where given, is the galactic band's
// noise at d (see dust_row).
sample star_field_of(const core::vec3& d, float time, const params& p, bool starless, const float* dust) {
    float star = 0.0f;
    float temperature = 0.0f;
    if (!starless) {
        star_at(d, time, p, star, temperature);
    }

    float band = 0.0f;
    if (!galaxy_off(p)) {
        // The band follows the great circle at right angles to galactic_axis, where a is 0 and the
        // Gaussian is 1. At a width of 0.18 it has dropped to about 0.61 once a reaches 0.18. The
        // noise only modulates it, as the 0.12 keeps a faint band where the noise is 0.
        const float a = std::fabs(dot3(p.galactic_axis, d));
        const float noise = dust != nullptr ? *dust
                                            : fbm(time * 0.003f + d.x * 7.0f, d.y * 7.0f, d.z * 7.0f,
                                                  static_cast<std::uint32_t>(p.star_seed) ^ 0x4CF5AD43u, 5);
        band = (std::pow(clamp01(noise), 1.7f) * 0.88f + 0.12f) *
               std::exp(-(a * a) / (2.0f * (p.galactic_width * p.galactic_width))) * p.galactic_intensity;
    }

    sample s{};
    // Temperature runs from blue to red: 0 weights the star 0.72, 0.78, 1.0 in red, green and
    // blue, 0.5 gives 0.86, 1.0, 0.86, and 1 gives 1.0, 0.78, 0.72.
    s.r = clamp01((temperature * 0.28f + 0.72f) * star + band * 0.18f * p.galactic_color.r);
    s.g = clamp01(((1.0f - 2.0f * std::fabs(temperature - 0.5f)) * 0.22f + 0.78f) * star +
                  band * 0.18f * p.galactic_color.g);
    s.b = clamp01(((1.0f - temperature) * 0.28f + 0.72f) * star + band * 0.18f * p.galactic_color.b);
    s.alpha = clamp01(std::max(band, star));
    s.star_alpha = s.alpha;
    s.daylight = 0.0f;
    s.luminance = luminance_of(s.r, s.g, s.b);
    return s;
}

}  // namespace

sample sample_cloud_layer(const core::vec3& direction, float time, const params& in) {
    return sample_cloud_layer_sanitized(direction, time, sanitize_params(in));
}

// Needs parameters already sanitised. The colour channels are the plain cloud colour, not
// multiplied by the mask; coverage is reported in alpha, and only the luminance includes it.
sample sample_cloud_layer_sanitized(const core::vec3& direction, float time, const params& p) {
    const core::vec3 d = normalize_direction(direction);
    const int octaves = std::clamp(engine::round_half_away_to_int(p.cloud_detail), 1, 8);
    const float phase = p.cloud_speed * time;
    const float x = d.x * p.cloud_scale;
    const float y = d.y * p.cloud_scale;
    const float z = d.z * p.cloud_scale;
    const std::uint32_t seed = static_cast<std::uint32_t>(p.cloud_seed);

    float mask = 0.0f;
    // Without coverage the mask is 0 whatever the noise: none is drawn.
    if (p.cloud_coverage > 0.0f) {
        // A second, finer noise with one octave fewer, but at least one, drifts differently from
        // the base so that the shapes change as they move. It is centred on 0.5 and thus both adds
        // and removes cloud.
        const float variation =
            fbm(x * 2.7f - phase * 0.31f, y * 2.7f, z * 2.7f + phase, seed ^ 0x68BC21EBu, std::max(octaves - 1, 1));
        const float base = fbm(x + phase, y + phase * 0.17f, z - phase * 0.73f, seed, octaves);
        const float n = clamp01(base + (variation - 0.5f) * p.cloud_variance * 0.45f);
        // Coverage sets the threshold and softness the half-width of the ramp. A coverage of 0.4
        // with softness 0.25 puts the middle at n = 0.6: the mask is 0 up to 0.35, 0.5 at 0.6 and
        // 1 from 0.85.
        const float h = 1.0f - p.cloud_coverage;
        const float s = p.cloud_softness;
        mask = smoothstep01(clamp01((n - (h - s)) / std::max(2.0f * s, 1e-5f)));
    }
    sample out{};
    out.r = p.cloud_color.r;
    out.g = p.cloud_color.g;
    out.b = p.cloud_color.b;
    out.luminance = luminance_of(out.r, out.g, out.b) * mask;
    out.alpha = mask;
    out.daylight = 1.0f;
    out.star_alpha = 0.0f;
    return out;
}

sample sample_sky(const core::vec3& direction, float time, const params& in) {
    return sample_sky(direction, time, prepare_sky(in));
}

namespace {

// How much of the sky is day and night, and the night's colour, by the hour and mode.
struct sky_light {
    float daylight;
    float night;
    color3 night_color;
};

// Day rises between hours 5 and 7 and sets between 17 and 19, so hour 6 gives 0.5; hour 24 wraps
// to 0. The mode then scales the day, and night is whatever remains: mode 2 at noon has daylight
// 0.25 and night 0.75, and modes 3 and 4 are night at each hour.
sky_light sky_light_of(const params& p) {
    const float hour = p.time_of_day - std::floor(p.time_of_day / 24.0f) * 24.0f;
    const float rise = smoothstep01(clamp01((hour - 5.0f) * 0.5f));
    const float set = smoothstep01(clamp01((hour - 17.0f) * 0.5f));
    const float day = clamp01((1.0f - set) * rise);

    float scale = 1.0f;
    color3 night_color = {0.008f, 0.015f, 0.045f};
    switch (p.mode) {
        case 1:
            scale = 0.75f;
            break;
        case 2:
            scale = 0.25f;
            night_color = {0.035f, 0.045f, 0.11f};
            break;
        case 3:
            scale = 0.0f;
            break;
        case 4:
            scale = 0.0f;
            night_color = {0.003f, 0.004f, 0.012f};
            break;
        case 5:
            scale = 0.5f;
            night_color = {0.025f, 0.006f, 0.055f};
            break;
        default:
            break;
    }
    const float daylight = scale * day;
    return {daylight, 1.0f - daylight, night_color};
}

// The horizon-to-zenith blend of direction d is gradient_base(d) to the power gradient_exponent.
float gradient_base(const core::vec3& d) { return clamp01(d.y * 0.5f + 0.5f); }
float gradient_exponent(const params& p) { return p.haze * 1.5f + 0.65f; }

// sample_sky's channels of the normalised direction d before its star field: the
// horizon-to-zenith blend t, the sun and the moon.
color3 sky_before_stars(const core::vec3& d, const prepared_sky& prepared, const sky_light& light_of_day, float t) {
    const params& p = prepared.sky;

    const float daylight = light_of_day.daylight;
    const float night = light_of_day.night;
    const color3& night_color = light_of_day.night_color;

    // Channels stay unclamped from here to the exposure step, so a bright sun can exceed 1 and
    // still be brought back by a low exposure.
    float r = (p.zenith_color.r * t + p.horizon_color.r * (1.0f - t)) * daylight + night_color.r * night;
    float g = (p.zenith_color.g * t + p.horizon_color.g * (1.0f - t)) * daylight + night_color.g * night;
    float b = (p.zenith_color.b * t + p.horizon_color.b * (1.0f - t)) * daylight + night_color.b * night;

    float disc = 0.0f;
    float glow = 0.0f;
    disc_and_glow(dot3(d, p.sun_direction), prepared.sun, disc, glow);
    const float sun = glow * 0.18f + disc;
    // The sun is weighted by daylight and the moon by night, so around dawn and dusk both show in
    // part.
    r += p.sun_color.r * sun * p.sun_intensity * daylight;
    g += p.sun_color.g * sun * p.sun_intensity * daylight;
    b += p.sun_color.b * sun * p.sun_intensity * daylight;

    disc_and_glow(dot3(d, p.moon_direction), prepared.moon, disc, glow);
    const float moon = glow * 0.12f + disc;
    r += p.moon_color.r * moon * p.moon_intensity * night;
    g += p.moon_color.g * moon * p.moon_intensity * night;
    b += p.moon_color.b * moon * p.moon_intensity * night;
    return {r, g, b};
}

// The rest of sample_sky: the star field's sample `stars` added to channels `before`, then the
// cloud layer's alpha over them and the exposure.
sample sky_after_stars(const color3& before, const sample& stars, const prepared_sky& prepared,
                       const sky_light& light_of_day, float cloud_alpha) {
    const float daylight = light_of_day.daylight;
    const float night = light_of_day.night;
    float r = before.r + stars.r * night;
    float g = before.g + stars.g * night;
    float b = before.b + stars.b * night;
    // Taken ahead of the cloud blend, so the reported star alpha is not reduced by cloud cover.
    const float star_alpha = night * stars.star_alpha;

    const color3& cloud = prepared.layers.cloud_color;
    // Clouds keep 15% of their light at full night and then hide at most 65% of what is behind
    // them; in full daylight both factors are 1.
    const float light = daylight * 0.85f + 0.15f;
    const float a = (daylight * 0.35f + 0.65f) * cloud_alpha;
    r = cloud.r * light * a + r * (1.0f - a);
    g = cloud.g * light * a + g * (1.0f - a);
    b = cloud.b * light * a + b * (1.0f - a);

    const float exposure = prepared.sky.exposure;
    sample out{};
    out.r = clamp01(exposure * r);
    out.g = clamp01(exposure * g);
    out.b = clamp01(exposure * b);
    out.luminance = luminance_of(out.r, out.g, out.b);
    out.alpha = 1.0f;
    out.daylight = daylight;
    out.star_alpha = star_alpha;
    return out;
}

// The star field of the normalised direction d where, if `starless`, no star is in d's cell.
sample stars_of(const core::vec3& d, float time, const prepared_sky& prepared, bool starless, const float* dust) {
    // Normalises d once more, just as sample_star_field_sanitized does with the direction it is
    // given; dropping this may change the last bits of the result.
    return star_field_of(normalize_direction(d), time, prepared.layers, starless, dust);
}

// sample_sky of the normalised direction d where the cloud layer's alpha is cloud_alpha, the
// horizon-to-zenith blend is t and, if `starless`, no star is in d's cell.
sample shade_sky(const core::vec3& d, float time, const prepared_sky& prepared, const sky_light& light_of_day,
                 float cloud_alpha, float t, bool starless, const float* dust) {
    return sky_after_stars(sky_before_stars(d, prepared, light_of_day, t), stars_of(d, time, prepared, starless, dust),
                           prepared, light_of_day, cloud_alpha);
}

}  // namespace

sample sample_sky(const core::vec3& direction, float time, const prepared_sky& prepared) {
    const core::vec3 d = normalize_direction(direction);
    return shade_sky(d, time, prepared, sky_light_of(prepared.sky),
                     sample_cloud_layer_sanitized(d, time, prepared.layers).alpha,
                     std::pow(gradient_base(d), gradient_exponent(prepared.sky)), false, nullptr);
}

// Gathers what is constant along a row for the vector shading. The cloud factors repeat those of
// sky_after_stars and must change with them; colour times light is folded in the same order as
// there, so the rounding matches.
sky_row_constants sky_row_constants_of(const prepared_sky& prepared) {
    const params& p = prepared.sky;
    const sky_light light_of_day = sky_light_of(p);
    sky_row_constants c{};
    c.daylight = light_of_day.daylight;
    c.night = light_of_day.night;
    c.night_color = light_of_day.night_color;
    c.zenith = p.zenith_color;
    c.horizon = p.horizon_color;
    c.sun_direction = p.sun_direction;
    c.sun = prepared.sun;
    c.sun_color = p.sun_color;
    c.sun_intensity = p.sun_intensity;
    c.moon_direction = p.moon_direction;
    c.moon = prepared.moon;
    c.moon_color = p.moon_color;
    c.moon_intensity = p.moon_intensity;
    const float light = c.daylight * 0.85f + 0.15f;
    const color3& cloud = prepared.layers.cloud_color;
    c.cloud_light = {cloud.r * light, cloud.g * light, cloud.b * light};
    c.cloud_weight = c.daylight * 0.35f + 0.65f;
    c.exposure = p.exposure;
    return c;
}

// The setup depends on both the sky and the time. Build it anew when either changes, and pass it
// on with the same prepared_sky, since the scalar steps still read from that.
sky_row_setup sky_row_setup_of(const prepared_sky& prepared, float time) {
    sky_row_setup setup{};
    setup.time = time;
    setup.gradient_exponent = gradient_exponent(prepared.sky);
    setup.band = !galaxy_off(prepared.layers);
    setup.finite_time = std::isfinite(time);
    setup.shading = sky_row_constants_of(prepared);
    setup.clouds = cloud_row_constants_of(prepared.layers, time);
    setup.stars = star_row_constants_of(prepared.layers);
    return setup;
}

void sample_sky_row(const float* x, const float* y, const float* z, int count, float time, const prepared_sky& prepared,
                    sample* out) {
    sample_sky_row(x, y, z, count, prepared, sky_row_setup_of(prepared, time), out);
}

namespace {

constexpr int sky_chunk = 64;

// The colours of up to sky_chunk samples (directions from x, y, z) into red, green and blue, and
// their luminance and star alpha; every array has room for n rounded up to 16. cells carries the
// cloud noise's cells from chunk to chunk.
void shade_sky_chunk(const float* x, const float* y, const float* z, int n, const prepared_sky& prepared,
                     const sky_row_setup& setup, float* red, float* green, float* blue, float* luminance,
                     float* star_alpha, cloud_cell_cache& cells) {
    constexpr int pow_width = renderer::pow_lanes_width;
    constexpr int pow_most = renderer::pow_span_lanes;
    // Whole cache lines: the lanes' loads and stores never straddle two.
    static_assert(sky_chunk % pow_most == 0, "the powers go in whole spans");
    alignas(64) float dx[sky_chunk];
    alignas(64) float dy[sky_chunk];
    alignas(64) float dz[sky_chunk];
    alignas(64) float alpha[sky_chunk];
    alignas(64) float base[sky_chunk];
    alignas(64) float gradient[sky_chunk];
    alignas(64) float exponent[pow_most];
    std::fill(exponent, exponent + pow_most, setup.gradient_exponent);
    alignas(64) int starless[sky_chunk];
    alignas(64) float before_stars_r[sky_chunk];
    alignas(64) float before_stars_g[sky_chunk];
    alignas(64) float before_stars_b[sky_chunk];
    alignas(64) float dust[sky_chunk];
    const float time = setup.time;
    const sky_row_constants& shading = setup.shading;
    const sky_light light_of_day{shading.daylight, shading.night, shading.night_color};
    const bool band = setup.band;
    // Whole vectors of the widest path: the lanes past the row's end look up.
    const int padded = (n + 15) & ~15;
    // Whole vectors are read where they lie (copies of a varying length wait on the stores
    // that wrote them); a short end is padded in a copy.
    const float* from_x = x;
    const float* from_y = y;
    const float* from_z = z;
    // The filler lanes get a unit vector, since a zero vector has no direction to normalise.
    if (padded != n) {
        for (int k = 0; k < padded; ++k) {
            const bool in = k < n;
            dx[k] = in ? x[k] : 0.0f;
            dy[k] = in ? y[k] : 0.0f;
            dz[k] = in ? z[k] : 1.0f;
        }
        from_x = dx;
        from_y = dy;
        from_z = dz;
    }
    normalize_directions_row(from_x, from_y, from_z, dx, dy, dz, base, padded);
    // Up to a span's lanes a call (a call per eight lanes cost the kernel's setup each time).
    for (int k = 0; k < n; k += pow_most) {
        const int lanes = std::min(pow_most, n - k);
        const int count = (lanes + pow_width - 1) / pow_width * pow_width;
        // Lanes past the row's end are not raised; give them a value all the same.
        for (int j = lanes; j < count; ++j) base[k + j] = 1.0f;
        // The mask has one bit per real lane: 6 lanes give 0x3F. A full span takes ~0u directly,
        // because shifting a 32-bit 1 by 32 would be undefined.
        renderer::pow_span(base + k, exponent, gradient + k, lanes == pow_most ? ~0u : (1u << lanes) - 1u, count);
    }
    cloud_alpha_row(dx, dy, dz, n, setup.clouds, alpha, &cells);
    if (setup.finite_time) {
        starless_row(dx, dy, dz, n, setup.stars, starless);
    } else {
        // For a NaN or infinite time the twinkle turns even an empty cell into NaN, so each sample
        // is sent through the star lookup to give what sample_sky gives.
        std::fill(starless, starless + n, 0);
    }
    // The cloud call covered only n lanes, and the powers at most part of the padding, yet the
    // shading below reads all padded lanes.
    for (int k = n; k < padded; ++k) {
        gradient[k] = 1.0f;
        alpha[k] = 0.0f;
    }
    // With a band, only its noise is made in lanes and each sample is finished by the loop below.
    // Without one, the chunk is shaded as if it held no stars, and the loop overwrites the samples
    // that may hold one.
    if (band) {
        dust_row(dx, dy, dz, padded, time, prepared.layers.star_seed, dust);
    } else {
        shade_starless_row(dx, dy, dz, gradient, alpha, padded, shading,
                           {red, green, blue, luminance, star_alpha, before_stars_r, before_stars_g, before_stars_b});
    }
    // Most samples hold no star and are shaded already: eight at a time are passed over where
    // none is left to do.
    constexpr int group = 8;
    static constexpr int every_one_starless[group] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (int first = 0; first < n; first += group) {
        const int end = std::min(first + group, n);
        // The comparison wants exactly 1 in all eight entries; a short last group or a mixed one
        // falls through to the test per sample.
        if (!band && end - first == group &&
            std::memcmp(starless + first, every_one_starless, sizeof every_one_starless) == 0) {
            continue;
        }
        for (int k = first; k < end; ++k) {
            if (band || starless[k] == 0) {
                const core::vec3 d{dx[k], dy[k], dz[k]};
                // Without the band the lanes made the channels before the stars: only the stars
                // and what follows them are left.
                const sample s =
                    band ? shade_sky(d, time, prepared, light_of_day, alpha[k], gradient[k], starless[k] != 0, &dust[k])
                         : sky_after_stars({before_stars_r[k], before_stars_g[k], before_stars_b[k]},
                                           stars_of(d, time, prepared, false, nullptr), prepared, light_of_day,
                                           alpha[k]);
                red[k] = s.r;
                green[k] = s.g;
                blue[k] = s.b;
                luminance[k] = s.luminance;
                star_alpha[k] = s.star_alpha;
            }
        }
    }
}

}  // namespace

// Works through local arrays rather than straight into out, because the chunk shader writes whole
// vectors past a short end. A count of 0 or less leaves out untouched.
void sample_sky_row(const float* x, const float* y, const float* z, int count, const prepared_sky& prepared,
                    const sky_row_setup& setup, sample* out) {
    alignas(64) float red[sky_chunk];
    alignas(64) float green[sky_chunk];
    alignas(64) float blue[sky_chunk];
    alignas(64) float luminance[sky_chunk];
    alignas(64) float star_alpha[sky_chunk];
    cloud_cell_cache cells;
    for (int start = 0; start < count; start += sky_chunk) {
        const int n = std::min(sky_chunk, count - start);
        shade_sky_chunk(x + start, y + start, z + start, n, prepared, setup, red, green, blue, luminance, star_alpha,
                        cells);
        for (int k = 0; k < n; ++k) {
            // The initialiser is positional and must follow the order of sample's members; alpha
            // is 1 and daylight is the same along the row.
            out[start + k] = {red[k], green[k], blue[k], luminance[k], 1.0f, setup.shading.daylight, star_alpha[k]};
        }
    }
}

// Writes straight into the caller's arrays, so red, green and blue need room for count rounded up
// to 16: with 70 samples the second chunk starts at 64, holds 6 and may write up to 80. Passing
// cells keeps the cloud cells from one call to the next; with null they last for this call only.
void sky_colors_row(const float* x, const float* y, const float* z, int count, const prepared_sky& prepared,
                    const sky_row_setup& setup, float* red, float* green, float* blue, cloud_cell_cache* cells) {
    alignas(64) float luminance[sky_chunk];
    alignas(64) float star_alpha[sky_chunk];
    cloud_cell_cache own;
    cloud_cell_cache& kept = cells != nullptr ? *cells : own;
    for (int start = 0; start < count; start += sky_chunk) {
        const int n = std::min(sky_chunk, count - start);
        shade_sky_chunk(x + start, y + start, z + start, n, prepared, setup, red + start, green + start, blue + start,
                        luminance, star_alpha, kept);
    }
}

}  // namespace velmar::gamedev::engine::celestial
