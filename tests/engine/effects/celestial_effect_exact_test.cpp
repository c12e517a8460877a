// The star, cloud and aurora effects skip the star field's empty cells, take the cloud noise in
// lanes and work out per-column terms once: every pixel must still be the one a plain loop of the
// samplers gives, over drifts, densities, a galactic band, times and every vector path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/channel_byte.h"
#include "core/hardware_threads.h"
#include "core/owned_pixels.h"
#include "effect_render_util.h"
#include "engine/assets/celestial_shading.h"
#include "engine/effects/celestial_effect_params.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;

// Maps picture coordinates to a unit direction on the sky sphere. The horizontal coordinate wraps,
// so 1.25 and 0.25 give the same longitude, while the vertical one is clamped and stops at the
// poles: 0 looks straight up, 1 straight down. The middle (0.5, 0.5) gives (0, 0, 1) and (0.75,
// 0.5) gives about (1, 0, 0).
core::vec3 layer_direction(float a, float b) {
    const float lambda = (a - std::floor(a) - 0.5f) * two_pi;
    const float phi = (0.5f - celestial::clamp01(b)) * pi;
    const float cp = std::cos(phi);
    return celestial::normalize_direction({std::sin(lambda) * cp, std::sin(phi), std::cos(lambda) * cp});
}

// Kinds 0, 1, 3, 4, 5 and 6 one sampler call per pixel, as the effect is specified.
void reference(int kind, const framebuffer_layer& layer, core::pixel_data& target, float t) {
    const parameter_list& params = layer.params;
    const celestial::params P = celestial_effect_params(params, 0, kind == 3);
    // The samplers called below take parameters that were already sanitized, so this is done once
    // for the picture. The aurora branch reads cloud_speed from the unsanitized P instead.
    const celestial::params sanitized = celestial::sanitize_params(P);
    const float alpha = std::clamp(parameter_float(params, "effect_alpha", 1.0f), 0.0f, 1.0f);
    const float drift_x = parameter_float(params, "effect_drift_x", 0.0f);
    const float drift_y = parameter_float(params, "effect_drift_y", 0.0f);
    const float exposure = std::clamp(parameter_float(params, "effect_exposure", 0.18f), 0.0f, 1.0f);
    const float fw = static_cast<float>(target.width);
    const float fh = static_cast<float>(target.height);
    procedural_effect_context context;
    context.target = &target;
    context.layer = &layer;
    for (int y = 0; y < target.height; ++y) {
        // Coordinates are taken at pixel centres: in a picture 300 across, column 0 is sampled at
        // 0.5 / 300, about 0.0017.
        const float ny = (static_cast<float>(y) + 0.5f) / fh;
        // Vertical drift does not wrap. With a drift of -0.05 at time 41.25 the shift is about
        // -2.06, so every row clamps to 0 and looks at the upper pole.
        const float drifted_y = std::clamp(ny + t * drift_y, 0.0f, 1.0f);
        for (int x = 0; x < target.width; ++x) {
            const float nx = (static_cast<float>(x) + 0.5f) / fw;
            float r = 0.0f;
            float g = 0.0f;
            float b = 0.0f;
            float c = 0.0f;
            if (kind == 0) {
                const celestial::sample s =
                    celestial::sample_star_field_sanitized(layer_direction(nx + t * drift_x, drifted_y), t, sanitized);
                r = s.r;
                g = s.g;
                b = s.b;
                c = s.alpha;
            } else if (kind == 1) {
                // A trail is eight star samples, each an eighth of the exposure further left.
                // Colour is their plain average, but coverage is the largest of the samples after
                // fading by age, from 1.0 for the first down to 0.3 for the last. With an exposure
                // of 0.3 at 320 pixels across, the step is 12 whole columns.
                for (int i = 0; i < 8; ++i) {
                    const float fi = static_cast<float>(i);
                    const celestial::sample s = celestial::sample_star_field_sanitized(
                        layer_direction(nx - exposure * fi * 0.125f, ny), t, sanitized);
                    r += s.r * 0.125f;
                    g += s.g * 0.125f;
                    b += s.b * 0.125f;
                    c = std::max(c, (1.0f - fi / 10.0f) * s.alpha);
                }
            } else if (kind == 3) {
                const core::vec3 d = layer_direction(nx + t * drift_x, drifted_y);
                const float m = celestial::sample_cloud_layer_sanitized(d, t * 0.35f, sanitized).alpha;
                // Only the cloud sample's alpha is used; the colour comes from this wave, which
                // runs from 0 to 1. At 1 the tint is (0.80, 0.08, 0.45), at 0 it is (0.25, 0.40,
                // 0.95), each scaled by the cloud amount.
                const float w = std::sin(d.z * 3.0f + d.x * 5.0f + t * 0.08f) * 0.5f + 0.5f;
                c = m * 0.85f;
                r = (w * 0.55f + 0.25f) * m;
                g = ((1.0f - w) * 0.32f + 0.08f) * m;
                b = ((1.0f - w) * 0.5f + 0.45f) * m;
            } else if (kind == 4) {
                // The centre of the band depends on the column and the time but not on the row,
                // and stays within 0.105 of 0.48.
                const float centre = std::sin(t * P.cloud_speed * 3.0f + nx * 18.0f) * 0.08f +
                                     std::sin(nx * 41.0f - t * 0.11f) * 0.025f + 0.48f;
                // Full strength within 0.13 of the centre, falling to nothing at 0.25. The cubic
                // on the next lines smooths that ramp: a distance of 0.19 gives band 0.5, which
                // stays 0.5, while 0.25 would become about 0.16.
                const float band = celestial::clamp01((0.25f - std::fabs(ny - centre)) / 0.12f);
                const float q = std::sin(t * 0.6f + nx * 90.0f) * 0.45f + 0.55f;
                c = band * band * (3.0f - 2.0f * band) * (q * 0.45f + 0.55f);
                r = c * 0.08f;
                g = (q * 0.3f + 0.65f) * c;
                b = ((1.0f - q) * 0.45f + 0.45f) * c;
            } else if (kind == 6) {
                const float glow_x = parameter_float(params, "effect_center_x", 0.5f);
                const float glow_y = parameter_float(params, "effect_center_y", 0.5f);
                // The floor keeps the division below from being by zero. A radius of 0 becomes
                // 0.01, which is 3 pixels across a width of 300.
                const float glow_r = std::max(parameter_float(params, "effect_radius", 0.22f), 0.01f);
                // Distance is measured in fractions of the width and height, so the glow is an
                // ellipse in any picture that is not square.
                const float g0 = celestial::clamp01(1.0f - std::hypot(nx - glow_x, ny - glow_y) / glow_r);
                c = g0 * g0;
                r = c;
                g = 0.72f * c;
                b = 0.35f * c;
            } else {
                // Clouds, kind 5, use the sampler's colour and alpha as they come, at full time,
                // where the nebula slows time to 0.35 and tints the result itself.
                const celestial::sample k = celestial::sample_cloud_layer_sanitized(
                    layer_direction(nx + t * drift_x, drifted_y), t, sanitized);
                r = k.r;
                g = k.g;
                b = k.b;
                c = k.alpha;
            }
            // The layer's alpha scales the coverage only and leaves the colour bytes alone: full
            // coverage at alpha 0.7 goes in as 178.5 of 255 before conversion.
            context.blend_pixel(x, y, core::channel_byte(r * 255.0f), core::channel_byte(g * 255.0f),
                                core::channel_byte(b * 255.0f), core::channel_byte(c * alpha * 255.0f));
        }
    }
}

// One picture to compare. The kind picks the branch of the reference loop and the id picks the
// effect that is rendered, so the two have to name the same effect; a new entry with a mismatched
// pair compares unrelated pictures.
struct celestial_case {
    const char* name;
    int kind;
    const char* id;
    parameter_list params;
    // 300 x 220: the rows go to the pool; a column falls on about one star cell. At 320 pixels
    // across every fifth column starts on a cell's edge.
    int width = 300;
    int height = 220;
};

// For each case and time the reference is drawn once, then the real effect is rendered for every
// supported vector path with one and with eight workers, and each result has to match that single
// reference byte for byte.
TEST(CelestialEffectExact, EveryPixelIsThePlainSamplersOne) {
    const std::vector<celestial_case> cases = {
        {"starfield", 0, "effect.starfield", {}},
        {"dense drifting stars", 0, "effect.starfield",
         {{"effect_density", 1.0f}, {"effect_drift_x", 0.37f}, {"effect_drift_y", -0.05f}, {"effect_seed", 7}}},
        {"stars with the galactic band", 0, "effect.starfield",
         {{"effect_density", 0.9f}, {"effect_galactic", 1.5f}}},
        {"star trails", 1, "effect.star_trails", {{"effect_density", 1.0f}, {"effect_exposure", 0.6f}}},
        {"star trails on cell edges", 1, "effect.star_trails", {{"effect_density", 1.0f}, {"effect_exposure", 0.3f}},
         320, 180},
        {"stars on cell edges", 0, "effect.starfield", {{"effect_density", 1.0f}, {"effect_twinkle", 0.5f}}, 320, 180},
        // Tall pictures: a dozen rows each side lie within a hundredth of a pole, the first and last
        // within a thousandth.
        {"stars near the poles", 0, "effect.starfield", {{"effect_density", 1.0f}, {"effect_twinkle", 0.5f}}, 64, 1200},
        {"star trails near the poles", 1, "effect.star_trails", {{"effect_density", 1.0f}, {"effect_exposure", 0.6f}},
         64, 1200},
        {"nebula", 3, "effect.nebula", {{"effect_drift_x", -0.02f}, {"effect_alpha", 0.7f}}},
        {"aurora", 4, "effect.aurora", {{"effect_speed", 1.3f}}},
        {"clouds", 5, "effect.clouds", {{"effect_coverage", 0.8f}, {"effect_detail", 7.0f}, {"effect_seed", 3}}},
        {"glow", 6, "effect.celestial_glow", {{"effect_center_x", 0.7f}, {"effect_center_y", 0.3f}}, 320, 180},
        {"glow at an edge", 6, "effect.celestial_glow",
         {{"effect_center_x", 1.0f}, {"effect_center_y", 0.0f}, {"effect_radius", 0.5f}, {"effect_alpha", 0.4f}}},
        {"small glow", 6, "effect.celestial_glow", {{"effect_radius", 0.0f}}},
        {"glow past the picture", 6, "effect.celestial_glow", {{"effect_radius", 2.0f}, {"effect_center_y", 0.9f}}},
    };
    // At 41.25 a drift of 0.37 has gone round more than 15 times, which exercises the horizontal
    // wrap. The NaN time has to give the same bytes as the plain loop too, so a shortcut in an
    // effect may not treat it differently.
    const float times[] = {0.0f, 3.7f, 41.25f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<renderer::vector_path> paths;
    for (const renderer::vector_path p :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        // Paths this machine cannot run are left out here, which is why the loop below can insist
        // that forcing a listed path succeeds.
        if (renderer::vector_path_supported(p)) paths.push_back(p);
    }
    const renderer::vector_path active = renderer::active_vector_path();
    for (const celestial_case& c : cases) {
        framebuffer_layer layer = test::effect_layer(c.id);
        layer.params = c.params;
        for (const float t : times) {
            core::owned_pixels expected(c.width, c.height);
            reference(c.kind, layer, *expected.get(), t);
            for (const renderer::vector_path path : paths) {
                ASSERT_TRUE(renderer::force_vector_path(path));
                for (const int workers : {1, 8}) {
                    core::set_hardware_thread_count_override(workers);
                    // Effects blend onto what the target already holds, so each run needs a
                    // picture of its own.
                    core::owned_pixels actual(c.width, c.height);
                    test::render_effect(c.id, layer, *actual.get(), t);
                    // The buffers are compared inside a boolean, so a mismatch reports the case,
                    // time, path and worker count instead of printing every byte of both pictures.
                    EXPECT_TRUE(test::bytes_of(*actual.get()) == test::bytes_of(*expected.get()))
                        << c.name << " at " << t << ", path " << static_cast<int>(path) << ", " << workers
                        << " workers";
                }
            }
        }
    }
    core::set_hardware_thread_count_override(0);
    // The sweep leaves the last path forced, so the one saved before it is put back for tests that
    // run later in the process.
    renderer::force_vector_path(active);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
