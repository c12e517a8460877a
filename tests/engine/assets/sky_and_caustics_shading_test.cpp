/*
 * Pins down the numeric behaviour of the water caustics pattern and of the sky, star and cloud
 * shading. Raw parameters go through a sanitising step that bounds them, and the samplers then
 * turn a position or direction plus a time into colour and alpha. Some tests compare with values
 * worked out from the formulas, others check ranges, fallbacks and symmetry. The last ones require
 * samplers with prepared parameters to match the one-call samplers bit for bit, and check how
 * scene settings become sky parameters.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/assets/caustics_pattern.h"
#include "engine/assets/celestial_shading.h"

namespace velmar::gamedev::engine {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

TEST(CausticsPattern, ValuesFromTheFormula) {
    const caustics::params defaults = caustics::sanitize_params(caustics::params{});
    EXPECT_FLOAT_EQ(caustics::evaluate_pattern(0.25f, 0.5f, 0.0f, defaults), 0.75029886f);
    EXPECT_FLOAT_EQ(caustics::evaluate_pattern(0.1f, 0.7f, 1.5f, defaults), 0.044315070f);
    caustics::params seeded;
    seeded.seed = 7;
    seeded.mode = 2;
    EXPECT_FLOAT_EQ(caustics::sample_color(0.6f, 0.3f, 2.0f, seeded).intensity, 0.48978740f);
    // The wave count clamps to 1..64: mode 3 at scale 64 (1.8 x 64 = 115) and mode 1 at scale 0.25 (0.18).
    caustics::params dense;
    dense.mode = 3;
    dense.scale = 64;
    EXPECT_NEAR(caustics::evaluate_pattern(0.3f, 0.45f, 0.7f, dense), 0.34296772f, 1e-6f);
    caustics::params sparse;
    sparse.mode = 1;
    sparse.scale = 0.25f;
    EXPECT_NEAR(caustics::evaluate_pattern(0.3f, 0.45f, 0.7f, sparse), 0.57845467f, 1e-6f);
}

TEST(CausticsPattern, RepeatsWithPeriodOne) {
    const caustics::params p = caustics::sanitize_params(caustics::params{});
    // Both points differ by whole periods, 0.25 + 3 and 0.5 - 2. These numbers are exact in
    // binary, so wrapping loses nothing and the results can be compared with EXPECT_EQ.
    EXPECT_EQ(caustics::evaluate_pattern(0.25f, 0.5f, 3.0f, p), caustics::evaluate_pattern(3.25f, -1.5f, 3.0f, p));
}

TEST(CausticsPattern, SanitisingAndTint) {
    caustics::params p;
    p.scale = 1000;
    p.speed = -20;
    p.intensity = 9;
    p.contrast = 0;
    p.color[0] = 3;
    p.color[1] = -1;
    p.mode = -1;
    const caustics::params s = caustics::sanitize_params(p);
    // Finite values outside a range go to its nearest end: 1000 becomes 64, and -20 becomes -8, so
    // speed keeps its sign. Contrast has a floor of 0.1, not 0.
    EXPECT_EQ(s.scale, 64.0f);
    EXPECT_EQ(s.speed, -8.0f);
    EXPECT_EQ(s.intensity, 4.0f);
    EXPECT_EQ(s.contrast, 0.1f);
    EXPECT_EQ(s.color[0], 1.0f);
    EXPECT_EQ(s.color[1], 0.0f);
    EXPECT_EQ(s.mode, 0);
    p = caustics::params{};
    p.mode = 7;
    caustics::params zero_mode;
    // An unknown mode must not fail: 7 gives the same intensity as untouched parameters. Both
    // calls pass unsanitised records, so sample_color has to handle the bad mode itself.
    EXPECT_EQ(caustics::sample_color(0.3f, 0.4f, 1.0f, p).intensity,
              caustics::sample_color(0.3f, 0.4f, 1.0f, zero_mode).intensity);
    const caustics::color_sample c = caustics::sample_color(0.3f, 0.4f, 1.0f, zero_mode);
    // The colour is the intensity multiplied by the tint, here the default tint with 0.72 in red
    // and 1.0 in blue.
    EXPECT_FLOAT_EQ(c.r, c.intensity * 0.72f);
    EXPECT_FLOAT_EQ(c.b, c.intensity * 1.0f);
    // A NaN scale does not reach an integer conversion.
    p.scale = NAN;
    (void)caustics::evaluate_pattern(0.3f, 0.4f, 1.0f, p);
}

TEST(CelestialShading, Clamp01AndNormalise) {
    EXPECT_EQ(celestial::clamp01(NAN), 0.0f);
    // Positive infinity gives 0, not 1: non-finite input counts as bad data, while a finite 2 is
    // clamped to the upper end.
    EXPECT_EQ(celestial::clamp01(inf), 0.0f);
    EXPECT_EQ(celestial::clamp01(-inf), 0.0f);
    EXPECT_EQ(celestial::clamp01(2.0f), 1.0f);
    EXPECT_EQ(celestial::clamp01(-3.0f), 0.0f);
    EXPECT_EQ(celestial::normalize_direction({0, 0, 0}), (core::vec3{0, 0, 1}));
    // A vector this short is handled like the zero vector and gives +Z, because dividing by a tiny
    // length would turn rounding noise into a direction. The next case has length 5, so 3/5 and
    // 4/5 come out.
    EXPECT_EQ(celestial::normalize_direction({1e-4f, 0, 0}), (core::vec3{0, 0, 1}));
    const core::vec3 n = celestial::normalize_direction({0, 3, 4});
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
}

TEST(CelestialShading, EquirectangularCoordinates) {
    // +Z maps to the centre of the image and a quarter turn to +X adds 0.25 to u. Straight up is
    // the top row, v = 0.
    auto uv = celestial::direction_to_equirect_uv({0, 0, 1});
    EXPECT_FLOAT_EQ(uv.u, 0.5f);
    EXPECT_FLOAT_EQ(uv.v, 0.5f);
    uv = celestial::direction_to_equirect_uv({1, 0, 0});
    EXPECT_FLOAT_EQ(uv.u, 0.75f);
    EXPECT_FLOAT_EQ(celestial::direction_to_equirect_uv({0, 1, 0}).v, 0.0f);
    // -Z lies on the seam where the image wraps. The coordinate has to come out as 0 and not as 1,
    // which would be the same place seen from the other side.
    EXPECT_EQ(celestial::direction_to_equirect_uv({0, 0, -1}).u, 0.0f);
}

TEST(CelestialShading, Sanitising) {
    celestial::params p;
    p.mode = 6;
    p.time_of_day = NAN;
    p.haze = inf;
    p.sun_direction = {0, 0, 0};
    p.star_seed = -5;
    celestial::params s = celestial::sanitize_params(p);
    // A mode out of range falls back to 0 and is not clamped to the nearest valid one; -1 below
    // does the same.
    EXPECT_EQ(s.mode, 0);
    // A NaN time takes the fallback of noon, whereas the finite 30 further down is clamped to 24.
    // Keep the two paths apart: a clamp written with plain comparisons can let NaN through.
    EXPECT_EQ(s.time_of_day, 12.0f);
    EXPECT_EQ(s.haze, 0.0f);
    EXPECT_EQ(s.sun_direction, (core::vec3{0, 0, 1}));
    // Negative seeds are valid here and pass through unchanged; it is the conversion from scene
    // settings that raises them to 0.
    EXPECT_EQ(s.star_seed, -5);
    p.mode = -1;
    p.time_of_day = 30;
    s = celestial::sanitize_params(p);
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.time_of_day, 24.0f);
}

TEST(CelestialShading, NoiseFamily) {
    // The last argument is the octave count. No octaves must give 0 and not a division by a zero
    // amplitude sum, and a single octave must equal the plain noise bit for bit.
    EXPECT_EQ(celestial::fbm(1.3f, 2.1f, 0.4f, 9, 0), 0.0f);
    EXPECT_EQ(celestial::fbm(1.3f, 2.1f, 0.4f, 9, 1), celestial::value_noise(1.3f, 2.1f, 0.4f, 9));
    // At a lattice point the noise is that corner's hash.
    const float corner = celestial::value_noise(2, 3, 4, 0);
    EXPECT_GE(corner, 0.0f);
    EXPECT_LE(corner, 1.0f);
    // Asking again must give the same value, since the noise depends only on position and seed;
    // the next line changes just the seed.
    EXPECT_EQ(celestial::value_noise(2, 3, 4, 0), corner);
    EXPECT_NE(celestial::value_noise(2, 3, 4, 1), corner);
}

TEST(CelestialShading, NoonZenithIsTheZenithColour) {
    const celestial::sample s = celestial::sample_sky({0, 1, 0}, 0.0f, celestial::params{});
    EXPECT_FLOAT_EQ(s.r, 0.08f);
    EXPECT_FLOAT_EQ(s.g, 0.32f);
    EXPECT_FLOAT_EQ(s.b, 0.78f);
    EXPECT_EQ(s.alpha, 1.0f);
    EXPECT_EQ(s.daylight, 1.0f);
    // Full daylight must hide the stars completely, so the star alpha is exactly 0 and not merely
    // small.
    EXPECT_EQ(s.star_alpha, 0.0f);
}

TEST(CelestialShading, SunDiscSaturates) {
    const celestial::params p;
    // Looking straight along the sun's own direction, the added sunlight pushes the channels past
    // 1 and the output clamp holds them there.
    const celestial::sample s = celestial::sample_sky(p.sun_direction, 0.0f, p);
    EXPECT_EQ(s.r, 1.0f);
    EXPECT_EQ(s.g, 1.0f);
    EXPECT_EQ(s.b, 1.0f);
}

TEST(CelestialShading, MidnightAndNightModes) {
    celestial::params p;
    p.time_of_day = 24;
    // Without stars, the night background colour is all that remains to compare.
    p.star_density = 0;
    const celestial::sample midnight = celestial::sample_sky({0, -1, 0}, 0.0f, p);
    EXPECT_EQ(midnight.daylight, 0.0f);
    EXPECT_FLOAT_EQ(midnight.r, 0.008f);
    EXPECT_FLOAT_EQ(midnight.g, 0.015f);
    EXPECT_FLOAT_EQ(midnight.b, 0.045f);
    p.time_of_day = 12;
    // Mode 4 has to give night even at 12:00, so the mode overrides the time of day. Its blue is
    // also darker than midnight's: 0.012 against 0.045.
    p.mode = 4;
    const celestial::sample deep = celestial::sample_sky({0, -1, 0}, 0.0f, p);
    EXPECT_EQ(deep.daylight, 0.0f);
    EXPECT_FLOAT_EQ(deep.b, 0.012f);
}

// Whole sky samples worked out from the sky formulas (colour, daylight, star alpha), each case leaning on
// a different part: A golden hour at 06:00 (half risen); B twilight at 18:30 looking into a 3-degree moon;
// C stylized noon with exposure, haze, clouds and a galactic band; D 21:00 night under half clouds with a
// bright, twinkling band. Tolerance allows last-bit differences of the library's sin, exp and pow.
TEST(CelestialShading, SkySamplesFromTheFormulas) {
    struct Case {
        const char* what;
        core::vec3 direction;
        float time;
        celestial::params p;
        float r, g, b, daylight, star_alpha;
    };
    std::vector<Case> cases(4);
    cases[0] = {"A", {0.3f, 0.2f, 0.9f}, 2.0f, {}, 0.10651549f, 0.19230864f, 0.35209179f, 0.375f, 0.0f};
    cases[0].p.mode = 1;
    cases[0].p.time_of_day = 6;
    cases[0].p.star_density = 1;
    cases[1] = {"B", {0, 0.55f, -0.84f}, 0.5f, {}, 0.62645900f, 0.73103678f, 0.99902916f, 0.0390625f, 0.0f};
    cases[1].p.mode = 2;
    cases[1].p.time_of_day = 18.5f;
    cases[1].p.moon_size = 3;
    cases[1].p.star_density = 1;
    cases[2] = {"C", {-0.5f, 0.1f, 0.4f}, 3.0f, {}, 0.80255145f, 0.84888029f, 0.94459420f, 0.5f, 0.14320748f};
    cases[2].p.mode = 5;
    cases[2].p.cloud_coverage = 0.7f;
    cases[2].p.exposure = 1.7f;
    cases[2].p.galactic_intensity = 2;
    cases[2].p.haze = 0.6f;
    cases[3] = {"D", {0.2f, 0.9f, 0.35f}, 5.0f, {}, 0.069066346f, 0.073135190f, 0.090453625f, 0.0f, 0.0048943274f};
    cases[3].p.time_of_day = 21;
    cases[3].p.cloud_coverage = 0.5f;
    cases[3].p.galactic_intensity = 3;
    cases[3].p.galactic_width = 0.3f;
    cases[3].p.star_twinkle = 0.6f;
    cases[3].p.star_seed = 77;
    cases[3].p.star_density = 1;
    for (const Case& c : cases) {
        const celestial::sample s = celestial::sample_sky(c.direction, c.time, c.p);
        EXPECT_NEAR(s.r, c.r, 1e-5f) << c.what;
        EXPECT_NEAR(s.g, c.g, 1e-5f) << c.what;
        EXPECT_NEAR(s.b, c.b, 1e-5f) << c.what;
        // Daylight is compared exactly, unlike the colours: 0.375, 0.0390625 (5/128), 0.5 and 0
        // are all exact binary fractions.
        EXPECT_EQ(s.daylight, c.daylight) << c.what;
        EXPECT_NEAR(s.star_alpha, c.star_alpha, 1e-5f) << c.what;
        EXPECT_EQ(s.alpha, 1.0f) << c.what;
    }
    // The star field alone: a twinkling star at time 5 (seed 77) and the band near its axis.
    celestial::params stars;
    stars.galactic_intensity = 3;
    stars.galactic_width = 0.3f;
    stars.star_twinkle = 0.6f;
    stars.star_seed = 77;
    stars.star_density = 1;
    const celestial::sample star = celestial::sample_star_field({0.7f, -0.1f, 0.3f}, 5.0f, stars);
    EXPECT_NEAR(star.r, 0.067882694f, 1e-5f);
    EXPECT_NEAR(star.g, 0.083927691f, 1e-5f);
    EXPECT_NEAR(star.b, 0.12342308f, 1e-5f);
    EXPECT_NEAR(star.alpha, 0.68568373f, 1e-5f);
    // Same direction, time and star settings as case D, so the alpha must equal that case's
    // star_alpha. The tolerances are tighter because the values are tiny: 1e-5 would be more than
    // 1% of the expected blue.
    const celestial::sample band = celestial::sample_star_field({0.2f, 0.9f, 0.35f}, 5.0f, stars);
    EXPECT_NEAR(band.b, 0.00088097894f, 1e-7f);
    EXPECT_NEAR(band.alpha, 0.0048943274f, 1e-6f);
}

TEST(CelestialShading, CloudMask) {
    celestial::params p;
    // With the default parameters the cloud layer is fully transparent.
    EXPECT_EQ(celestial::sample_cloud_layer({0.3f, 0.8f, 0.2f}, 0.0f, p).alpha, 0.0f);
    p.cloud_coverage = 1.0f;
    p.cloud_softness = 0.25f;
    // Full coverage: any noise value of 0.25 or more is fully covered.
    int covered = 0;
    // Sixteen steps of 0.4 radians end at 6.0, just short of a full turn (6.28), so the directions
    // go once round the horizon without repeating.
    for (int i = 0; i < 16; ++i) {
        const celestial::sample s = celestial::sample_cloud_layer({std::sin(i * 0.4f), 0.5f, std::cos(i * 0.4f)}, 0, p);
        EXPECT_GE(s.alpha, 0.0f);
        EXPECT_LE(s.alpha, 1.0f);
        EXPECT_FLOAT_EQ(s.luminance, s.alpha);
        // The comparison adds 0 or 1. The count must end above zero, or the range checks could
        // pass with a mask that never becomes solid.
        covered += s.alpha == 1.0f;
    }
    EXPECT_GT(covered, 0);
}

TEST(CelestialShading, StarFieldStaysInRange) {
    celestial::params p;
    p.star_density = 1;
    p.galactic_intensity = 3;
    int stars = 0;
    // The heading advances 0.1 radians per step, about six turns in all, while the height follows
    // a different rate, so later turns cross other parts of the sky. The directions are not unit
    // length, so the sampler has to normalise them.
    for (int i = 0; i < 400; ++i) {
        const celestial::sample s =
            celestial::sample_star_field({std::sin(i * 0.1f), std::cos(i * 0.37f), std::cos(i * 0.1f)}, 1.0f, p);
        EXPECT_GE(s.alpha, 0.0f);
        EXPECT_LE(s.alpha, 1.0f);
        EXPECT_EQ(s.alpha, s.star_alpha);
        // These are the Rec. 709 luminance weights, which add up to 1, so white has luminance 1.
        EXPECT_FLOAT_EQ(s.luminance, 0.2126f * s.r + 0.7152f * s.g + 0.0722f * s.b);
        stars += s.alpha > 0.5f;
    }
    // At least one bright star must turn up, otherwise an empty field would satisfy the range
    // checks above.
    EXPECT_GT(stars, 0);
}

}  // namespace
}  // namespace velmar::gamedev::engine

#include "engine/assets/celestial_scene_params.h"

namespace velmar::gamedev::engine {
namespace {

// Bit patterns of every field, so -0 against +0 or a changed last bit shows.
std::vector<std::uint32_t> bits_of(const celestial::sample& s) {
    std::vector<std::uint32_t> out;
    for (const float v : {s.r, s.g, s.b, s.luminance, s.alpha, s.daylight, s.star_alpha}) {
        // Comparing floats with == would call -0 and +0 equal and a NaN different from itself;
        // comparing the raw bits avoids both.
        out.push_back(std::bit_cast<std::uint32_t>(v));
    }
    return out;
}

TEST(CelestialShading, PreparedSamplersGiveTheSameBits) {
    // Pixel loops sanitise and prepare once; the results must be the bits of the one-call samplers,
    // with unnormalised directions, a galaxy on, off and at -0, and out-of-range values.
    std::vector<celestial::params> cases(4);
    cases[0].galactic_intensity = 0.0f;
    cases[0].cloud_coverage = 0.4f;
    cases[1].galactic_intensity = 1.5f;
    cases[1].galactic_axis = {0.3f, 2.0f, 0.1f};
    cases[1].sun_direction = {3.0f, 1.0f, -2.0f};
    cases[1].time_of_day = 19.0f;
    cases[1].star_density = 0.9f;
    // -0 compares equal to 0, so the band counts as off, yet the sign could still leak into a
    // product and change the result's bits.
    cases[2].galactic_intensity = -0.0f;
    cases[2].sun_size = 40.0f;
    cases[2].moon_size = 0.01f;
    cases[2].time_of_day = 23.0f;
    cases[2].mode = 2;
    cases[3].galactic_intensity = 2.0f;
    cases[3].cloud_coverage = 0.8f;
    cases[3].cloud_detail = 7.0f;
    cases[3].exposure = 3.0f;
    cases[3].time_of_day = 6.0f;
    const core::vec3 directions[] = {{0.0f, 1.0f, 0.0f}, {0.4f, 0.2f, -0.9f}, {-3.0f, 0.5f, 2.0f}, {0.0f, -1.0f, 0.01f}};
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const celestial::params& p = cases[c];
        // prepare_sky takes the raw parameters, while the samplers ending in _sanitized expect a
        // record that has been through sanitize_params. Do either once per parameter set, before
        // the loops.
        const celestial::prepared_sky prepared = celestial::prepare_sky(p);
        const celestial::params sanitized = celestial::sanitize_params(p);
        for (const core::vec3& d : directions) {
            for (const float t : {0.0f, 7.25f}) {
                EXPECT_EQ(bits_of(celestial::sample_sky(d, t, prepared)), bits_of(celestial::sample_sky(d, t, p))) << c;
                EXPECT_EQ(bits_of(celestial::sample_star_field_sanitized(d, t, sanitized)),
                          bits_of(celestial::sample_star_field(d, t, p)))
                    << c;
                EXPECT_EQ(bits_of(celestial::sample_cloud_layer_sanitized(d, t, sanitized)),
                          bits_of(celestial::sample_cloud_layer(d, t, p)))
                    << c;
            }
        }
    }
    // The galaxy shows where it is on (the skipped band is really the +0 it would be when off).
    celestial::params on = cases[1];
    celestial::params off = cases[1];
    off.galactic_intensity = 0.0f;
    // The two records differ only in galactic intensity, so a difference in the bits can come only
    // from the band.
    EXPECT_NE(bits_of(celestial::sample_star_field(on.galactic_axis, 1.0f, on)),
              bits_of(celestial::sample_star_field(on.galactic_axis, 1.0f, off)));
}

TEST(CelestialShading, ParamsFromSceneSettings) {
    scene_settings s;
    s.sky_time_of_day = 30.0f;
    s.sky_intensity = 2.0f;
    s.sky_exposure = 1.5f;
    s.sky_haze = 0.4f;
    s.sky_style_mode = 3;
    s.sky_seed = -9;
    s.sky_star_density = 0.7f;
    s.sky_galactic_intensity = 2.0f;
    s.sky_cloud_coverage = 0.3f;
    s.sky_cloud_scale = 100.0f;
    s.sky_cloud_detail = 4.0f;
    s.sky_cloud_variance = 0.5f;
    const celestial::params p = playback::celestial_params_from_scene_settings(s);
    EXPECT_EQ(p.time_of_day, 24.0f);
    // Scene intensity and exposure are multiplied into one value: 2.0 x 1.5 = 3.0.
    EXPECT_EQ(p.exposure, 3.0f);
    EXPECT_EQ(p.haze, 0.4f);
    EXPECT_EQ(p.mode, 3);
    // One scene seed feeds both stars and clouds. A negative one becomes 0, here from -9, and 12
    // passes through unchanged as checked at the end.
    EXPECT_EQ(p.star_seed, 0);
    EXPECT_EQ(p.cloud_seed, 0);
    EXPECT_EQ(p.star_density, 0.7f);
    EXPECT_EQ(p.galactic_intensity, 2.0f);
    EXPECT_EQ(p.cloud_coverage, 0.3f);
    // The conversion returns bounded values: the cloud scale of 100 comes back as 32, as the time
    // of 30 came back as 24.
    EXPECT_EQ(p.cloud_scale, 32.0f);
    EXPECT_EQ(p.cloud_detail, 4.0f);
    EXPECT_EQ(p.cloud_variance, 0.5f);
    // Untouched fields keep the record defaults, directions normalised.
    EXPECT_FLOAT_EQ(p.sun_direction.y, 0.70710677f);
    EXPECT_FLOAT_EQ(p.zenith_color.b, 0.78f);
    s.sky_seed = 12;
    EXPECT_EQ(playback::celestial_params_from_scene_settings(s).cloud_seed, 12);
}

}  // namespace
}  // namespace velmar::gamedev::engine
