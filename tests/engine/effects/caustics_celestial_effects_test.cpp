/*
 * Renders the caustics and celestial effects into small pictures and compares the resulting bytes.
 * A test builds a layer for an effect id, overrides parameters by name and renders at a fixed
 * time. The result is then held against known pixel values, a second layer that must look the
 * same, per-pixel code or a stored picture. Where two renders must be equal, some tests add a
 * check that other settings differ or that something was drawn, since a parameter without effect
 * would pass as well. Byte equality is also required between vector paths and between thread
 * counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/channel_byte.h"
#include "effect_render_util.h"
#include "engine/assets/caustics_pattern.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::effect_layer;
using test::pixel;
using test::render_effect;

// 1. Caustics mask where the pattern is 0 (intensity 0): threshold 0.1 and softness 0.12 give
// m = 0.02 / 0.24 and alpha 5 over black; a threshold at least the softness leaves pixels untouched.
TEST(CausticsEffect, MaskAtIntensityZero) {
    framebuffer_layer layer = effect_layer("effect.caustics");
    set_parameter(layer.params, "effect_intensity", 0);
    core::owned_pixels target(4, 3);
    render_effect("effect.caustics", layer, *target, 0.5);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = pixel(*target, x, y);
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
            // The smoothstep of m = 0.0833 is 0.00694 * 2.833 = 0.0197, and times 255 that is
            // 5.02, stored as 5.
            EXPECT_EQ(p[3], 5);
        }
    }
    // The lower end of the soft edge, threshold minus softness, is now 0. An intensity of 0 gives
    // m = 0, so the coverage is 0 and the blend must leave the picture as it was.
    set_parameter(layer.params, "effect_mask_threshold", 0.12f);
    core::owned_pixels untouched(4, 3);
    test::fill_pattern(*untouched, 3);
    const auto before = test::bytes_of(*untouched);
    render_effect("effect.caustics", layer, *untouched, 0.5);
    EXPECT_EQ(test::bytes_of(*untouched), before);
}

// 2. Each pixel is the pattern of the sanitised record at u = x / (w - 1) x tiles; the tint
// comes from bytes over 255 (300 clamps to 1); an opaque mask writes the colour as is.
TEST(CausticsEffect, PixelsFollowThePatternAndTint) {
    framebuffer_layer layer = effect_layer("effect.caustics");
    set_parameter(layer.params, "effect_mask_threshold", 0);
    // The soft edge now ends at an intensity of 0.001, above which the mask is fully opaque. The
    // loop below skips everything under 0.002 to stay clear of it.
    set_parameter(layer.params, "effect_edge_softness", 0.001f);
    set_parameter(layer.params, "effect_color_r", 300);
    set_parameter(layer.params, "effect_tiles_x", 2.0f);
    set_parameter(layer.params, "effect_seed", 9);
    core::owned_pixels target(5, 3);
    render_effect("effect.caustics", layer, *target, 1.25);
    // Holds the values the effect should derive from the layer. Fields not set here keep their
    // defaults, so the test also relies on the effect using those same defaults.
    caustics::params p;
    p.seed = 9;
    p.color[0] = 1.0f;
    p.color[1] = 180.0f / 255.0f;
    p.color[2] = 1.0f;
    for (int x = 0; x < 5; ++x) {
        // Five columns and two tiles give u = 0, 0.5, 1, 1.5 and 2. The row read below is the
        // middle one of three, hence v = 0.5.
        const float u = static_cast<float>(x) / 4.0f * 2.0f;
        const caustics::color_sample s = caustics::sample_color(u, 0.5f, 1.25f, p);
        if (s.intensity < 0.002f) continue;  // inside the soft edge
        const std::uint8_t* c = pixel(*target, x, 1);
        EXPECT_EQ(c[0], core::channel_byte(s.r * 255.0f)) << x;
        EXPECT_EQ(c[1], core::channel_byte(s.g * 255.0f)) << x;
        EXPECT_EQ(c[3], 255) << x;
    }
}

// 2b. The rows blended in lanes give, on every vector path, the bytes of the one-pixel code: the
// pattern at each pixel's u (and u +- split for red and blue), tinted, masked by its smoothstep and
// blended with blend_pixel over a busy picture. A soft mask and a part alpha put the coverage
// strictly between 0 and 1, and 37 columns leave the last lanes part filled.
TEST(CausticsEffect, RowsBlendAsTheOnePixelCodeOnEveryPath) {
    constexpr int width = 37;
    constexpr int height = 5;
    constexpr double time = 2.5;
    const renderer::vector_path before = renderer::active_vector_path();
    // 0 takes the branch in which all three channels share one pattern value; 0.03 makes red and
    // blue read their own.
    for (const float split : {0.0f, 0.03f}) {
        framebuffer_layer layer = effect_layer("effect.caustics");
        set_parameter(layer.params, "effect_chromatic_split", split);
        set_parameter(layer.params, "effect_mask_threshold", 0.35f);
        set_parameter(layer.params, "effect_edge_softness", 0.3f);
        set_parameter(layer.params, "effect_alpha", 0.7f);
        set_parameter(layer.params, "effect_tiles_x", 1.5f);
        set_parameter(layer.params, "effect_seed", 4);
        // Must mirror the layer above: the colour is the effect's default tint as fractions of
        // 255, and only the seed is set on both sides. Changing a parameter in one place alone
        // makes the pictures differ.
        caustics::params p;
        p.seed = 4;
        p.color[0] = 70.0f / 255.0f;
        p.color[1] = 180.0f / 255.0f;
        p.color[2] = 1.0f;
        p = caustics::sanitize_params(p);

        core::owned_pixels expected(width, height);
        // The same pattern has to lie under the expected picture and under each rendered one,
        // because partial coverage lets it show through.
        test::fill_pattern(*expected, 5);
        procedural_effect_context one_pixel;
        one_pixel.target = expected.get();
        for (int y = 0; y < height; ++y) {
            const float v = static_cast<float>(y) / static_cast<float>(height - 1);
            for (int x = 0; x < width; ++x) {
                const float u = static_cast<float>(x) / static_cast<float>(width - 1) * 1.5f;
                const float t = static_cast<float>(time);
                const float i = caustics::evaluate_pattern(u, v, t, p);
                // Red looks ahead by the split and blue looks back; green and the mask below use
                // the unshifted value i.
                const float r = split > 0.0f ? caustics::evaluate_pattern(u + split, v, t, p) : i;
                const float b = split > 0.0f ? caustics::evaluate_pattern(u - split, v, t, p) : i;
                // Threshold 0.35 and softness 0.3 make the edge run from 0.05 to 0.65. An
                // intensity of 0.35 gives m = 0.5, a smoothstep of 0.5 and, with alpha 0.7, a
                // coverage of 0.35.
                const float m = std::clamp((i - (0.35f - 0.3f)) / (2.0f * 0.3f), 0.0f, 1.0f);
                one_pixel.blend_pixel(x, y, core::channel_byte(r * p.color[0] * 255.0f),
                                      core::channel_byte(i * p.color[1] * 255.0f),
                                      core::channel_byte(b * p.color[2] * 255.0f),
                                      core::channel_byte(m * m * (3.0f - 2.0f * m) * 0.7f * 255.0f));
            }
        }
        for (const renderer::vector_path path :
             {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
            // Forcing fails for a path this machine cannot run, and the loop then goes on to the
            // next one.
            if (!renderer::force_vector_path(path)) continue;
            // A fresh target for each path: rendering again over the last result would blend
            // twice.
            core::owned_pixels target(width, height);
            test::fill_pattern(*target, 5);
            render_effect("effect.caustics", layer, *target, time);
            EXPECT_EQ(test::bytes_of(*target), test::bytes_of(*expected))
                << "split " << split << ", path " << static_cast<int>(path);
        }
    }
    renderer::force_vector_path(before);
}

// 3. Seeds: -7 renders as 0, a float 2.5 as 3, and a missing seed takes the context's.
// Two columns of a two-wide target sample u = 0 and u = 1, equal by the period.
TEST(CausticsEffect, SeedFallbacksAndPeriod) {
    // A null seed adds no seed parameter to the layer, which is how the fallback to the context's
    // seed is reached.
    const auto render_seed = [](parameter* seed, std::int32_t context_seed) {
        framebuffer_layer layer = effect_layer("effect.caustics");
        if (seed) layer.params.push_back(*seed);
        core::owned_pixels target(6, 5);
        render_effect("effect.caustics", layer, *target, 0.8, context_seed);
        return test::bytes_of(*target);
    };
    parameter minus{"effect_seed", -7};
    parameter zero{"effect_seed", 0};
    parameter half{"effect_seed", 2.5f};
    parameter three{"effect_seed", 3};
    EXPECT_EQ(render_seed(&minus, 0), render_seed(&zero, 0));
    EXPECT_EQ(render_seed(&half, 0), render_seed(&three, 0));
    EXPECT_EQ(render_seed(nullptr, 3), render_seed(&three, 0));
    // Without this check the equalities above would also hold if the seed were ignored altogether.
    EXPECT_NE(render_seed(&three, 0), render_seed(&zero, 0));

    core::owned_pixels two(2, 4);
    render_effect("effect.caustics", effect_layer("effect.caustics"), *two, 2.0);
    for (int y = 0; y < 4; ++y) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(pixel(*two, 0, y)[c], pixel(*two, 1, y)[c]) << y;
    }
}

// 4. Celestial glow: the centre pixel of an odd layer has c = 1, colour (255, 183, 89);
// alpha scales coverage; radius 0 uses 0.01, a dot at the centre only.
TEST(CelestialGlowEffect, CentreColourAndRadiusFloor) {
    core::owned_pixels target(5, 5);
    render_effect("effect.celestial_glow", effect_layer("effect.celestial_glow"), *target, 0.0);
    const std::uint8_t* c = pixel(*target, 2, 2);
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 183);
    EXPECT_EQ(c[2], 89);
    EXPECT_EQ(c[3], 255);
    EXPECT_EQ(pixel(*target, 0, 0)[3], 0);  // corner beyond the radius

    // The radius and alpha cases share one layer: the dot must reach the centre pixel, at half
    // coverage, and leave its neighbour empty.
    framebuffer_layer dot = effect_layer("effect.celestial_glow");
    set_parameter(dot.params, "effect_radius", 0);
    set_parameter(dot.params, "effect_alpha", 0.5f);
    core::owned_pixels small(5, 5);
    render_effect("effect.celestial_glow", dot, *small, 0.0);
    // Half of 255 is 127.5, stored as 127. The red byte checked next remains 255, so the colour is
    // not multiplied by the alpha.
    EXPECT_EQ(pixel(*small, 2, 2)[3], 127);
    EXPECT_EQ(pixel(*small, 2, 2)[0], 255);
    EXPECT_EQ(pixel(*small, 1, 2)[3], 0);
}

// Returns the picture's bytes, so results can be compared after the targets are gone. The seed
// argument is the context's and matters when the layer has none of its own; a seed set on the
// layer is a separate input.
std::vector<std::uint8_t> render_celestial(const char* id, const framebuffer_layer& layer, double time = 3.0,
                                           int w = 48, int h = 24, std::int32_t seed = 0) {
    core::owned_pixels target(w, h);
    render_effect(id, layer, *target, time, seed);
    return test::bytes_of(*target);
}

// 5. Fallbacks that differ from the definitions: star trails of length 0 are the starfield
// (both fall back to density 0.55); nebula coverage is raised to 0.45; seeds below 1 are 0 and a
// missing seed is the context's.
TEST(CelestialEffects, RendererFallbacksAndRaisedCoverage) {
    framebuffer_layer trails = effect_layer("effect.star_trails");
    set_parameter(trails.params, "effect_exposure", 0);
    framebuffer_layer stars = effect_layer("effect.starfield");
    // Both layers get the same density, so the comparison depends only on the trail length of 0.
    set_parameter(stars.params, "effect_density", 1.0f);
    set_parameter(trails.params, "effect_density", 1.0f);
    EXPECT_EQ(render_celestial("effect.star_trails", trails), render_celestial("effect.starfield", stars));

    // The left side leaves out density and seed and takes 4 from the context. The right side sets
    // 0.55 and 4 on the layer while the context's seed is 0, so both fallbacks are checked at
    // once.
    EXPECT_EQ(render_celestial("effect.star_trails", effect_layer("effect.star_trails"), 3.0, 48, 24, 4),
              render_celestial("effect.star_trails", [] {
                  framebuffer_layer l = effect_layer("effect.star_trails");
                  set_parameter(l.params, "effect_density", 0.55f);
                  set_parameter(l.params, "effect_seed", 4);
                  return l;
              }()));

    framebuffer_layer thin = effect_layer("effect.nebula");
    set_parameter(thin.params, "effect_coverage", 0);
    framebuffer_layer raised = effect_layer("effect.nebula");
    set_parameter(raised.params, "effect_coverage", 0.45f);
    const auto gas = render_celestial("effect.nebula", thin);
    EXPECT_EQ(gas, render_celestial("effect.nebula", raised));
    bool any = false;
    // Looks at the alpha bytes, the fourth of each pixel. Two empty pictures would be equal too,
    // so at least one pixel has to be covered.
    for (std::size_t i = 3; i < gas.size(); i += 4) any = any || gas[i] != 0;
    EXPECT_TRUE(any);
    // Nebula without coverage falls back to 0.55, not the definition's 0.58.
    framebuffer_layer fallback = effect_layer("effect.nebula");
    set_parameter(fallback.params, "effect_coverage", 0.55f);
    // The variance is written out as well, so the equality also fixes 0.65 as its fallback.
    set_parameter(fallback.params, "effect_variance", 0.65f);
    EXPECT_EQ(render_celestial("effect.nebula", effect_layer("effect.nebula")),
              render_celestial("effect.nebula", fallback));

    framebuffer_layer minus = effect_layer("effect.clouds");
    set_parameter(minus.params, "effect_seed", -3);
    framebuffer_layer zero = effect_layer("effect.clouds");
    set_parameter(zero.params, "effect_seed", 0);
    EXPECT_EQ(render_celestial("effect.clouds", minus), render_celestial("effect.clouds", zero));
}

// 6. Meteor counts clamp to 1..64; at time 0 the heads sit at their start phase and the
// picture does not depend on the speed.
TEST(MeteorShowerEffect, CountClampsAndTimeZero) {
    // Builds a layer with the given meteor count; the speed matters only to the last comparison.
    const auto count = [](std::int32_t n, float speed = 0.08f) {
        framebuffer_layer l = effect_layer("effect.meteor_shower");
        set_parameter(l.params, "effect_count", n);
        set_parameter(l.params, "effect_speed", speed);
        return l;
    };
    EXPECT_EQ(render_celestial("effect.meteor_shower", count(0)), render_celestial("effect.meteor_shower", count(1)));
    EXPECT_EQ(render_celestial("effect.meteor_shower", count(100)),
              render_celestial("effect.meteor_shower", count(64)));
    // Shows that the count changes the picture at all; otherwise the two clamping checks would
    // prove nothing.
    EXPECT_NE(render_celestial("effect.meteor_shower", count(64)), render_celestial("effect.meteor_shower", count(1)));
    // The speeds 0.08 and 3 can differ only through elapsed time, and at time 0 none has passed.
    EXPECT_EQ(render_celestial("effect.meteor_shower", count(64, 0.08f), 0.0),
              render_celestial("effect.meteor_shower", count(64, 3.0f), 0.0));
}

// 7. Small golden images guard the rest of each picture.
TEST(CausticsAndCelestial, GoldenImages) {
    // Pairs an effect id with its expected picture as hex text.
    struct golden_case {
        const char* id;
        const char* hex;
    };
    const golden_case cases[] = {
        {"effect.caustics",
         "183e59ff317eb3ff235b82ff07141c92307bafff183e59ff0105071a0e2636fe22587dff3993d1ff1d4c6cff0105071a3281b7ff0b202eed19405bff06101771378ecaff3281b7ff183e59ff317eb3ff235b82ff07141c92307bafff183e59ff"},
        {"effect.starfield",
         "000000000000000000000000000000000000000000000000181d2bf4121722be00000106000000000000010821293dff00000000000000051c2233ff333f5dff161b29e400000002000000000000000000000000000000000000000000000000"},
        {"effect.star_trails",
         "000000000000000000000000000000000000000000000000262f45f4252e43e506070a3800000001000000080a0d13ff00000000000000050a0c12ff29334cff242d42e405070a39000000000000000000000000000000000000000000000000"},
        {"effect.meteor_shower",
         "0000000000000000000000000000000000000000392c1d3900000000a47f55a40000000000000000000000000000000000000000000000003f31213f000000000000000000000000000000000000000000000000000000000000000000000000"},
        {"effect.nebula",
         "304bb3a10103070665247295af1770c48010508e6c2a82a54906294ec91574d85d1f6486253b8c7e03060e0d6028789618020d193b0622403b1440550c132e293f64efd709030b0e15204d453f62ead27b2c8ab483115392050003055b246d8a"},
        {"effect.aurora",
         "0000000000000000000000000000000000000000000000000c8d519c0c67819810be62cc0f9285bc0b6e6a9113ea75f913d67bed0003040513e576f6000000000e8a86b601110813000000000000000000000000000000000000000000000000"},
        {"effect.clouds",
         "fefefea7ffffff0fffffff72ffffffc8fefefea8ffffff5affffff7affffffffffffffcdffffffedfefefe10ffffffc5ffffff5effffff5efefefe48fefefe52fffffff7ffffff0ffefefe4efffffff9ffffffecffffff70ffffff17fefefe9f"},
        {"effect.celestial_glow",
         "000000000000000000000000000000000000000000000000000000000000000019120819191208190000000000000000000000000000000019120819191208190000000000000000000000000000000000000000000000000000000000000000"},
    };
    for (const golden_case& c : cases) {
        framebuffer_layer layer = effect_layer(c.id);
        // All effects get the same four overrides, whether or not an effect reads them. High
        // density and the full meteor count matter in a picture of only 24 pixels, where a sparse
        // effect could leave almost nothing to compare.
        set_parameter(layer.params, "effect_seed", 5);
        set_parameter(layer.params, "effect_density", 1.0f);
        set_parameter(layer.params, "effect_count", 64);
        set_parameter(layer.params, "effect_galactic", 4.0f);
        core::owned_pixels target(6, 4);
        // Size, time and the overrides above belong to the stored pictures; changing one of them
        // means that the hex strings have to be made again.
        render_effect(c.id, layer, *target, 2.0);
        // The id goes along as the label, so a failure tells which effect differs.
        test::expect_golden(*target, c.hex, c.id);
    }
}

// Splitting the work between threads must not show in the picture: a pixel may depend on its
// position and the parameters, but not on which thread drew it or where its share of the rows
// began.
TEST(CausticsAndCelestial, SameBytesWithOneTwoAndEightThreads) {
    for (const char* id : {"effect.caustics", "effect.starfield", "effect.star_trails", "effect.meteor_shower",
                           "effect.nebula", "effect.aurora", "effect.clouds", "effect.celestial_glow"}) {
        framebuffer_layer layer = effect_layer(id);
        // A split and a drift are set on every layer so that the effects which read them run that
        // code as well, instead of only the default case.
        set_parameter(layer.params, "effect_chromatic_split", 0.01f);
        set_parameter(layer.params, "effect_drift_x", 0.05f);
        // The callback renders the whole picture for each thread count in turn. The runs come back
        // in the order one, two and eight, and the later two are both compared with the first.
        const auto runs = test::bytes_for_thread_counts(
            256, 256, [&](core::pixel_data& target) { render_effect(id, layer, target, 1.5); });
        EXPECT_EQ(runs[0], runs[1]) << id;
        EXPECT_EQ(runs[0], runs[2]) << id;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
