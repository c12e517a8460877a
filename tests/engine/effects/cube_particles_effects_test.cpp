/*
 * Renders the solid and the wired cube stream into small in-memory images and checks the pixels by
 * colour, by position and by exact bytes. A test takes a layer with default settings, overrides a
 * few effect parameters, renders at a chosen time, then looks at the set of colours, the box the
 * cube covers or the whole byte array. Renders that are compared with each other go into images of
 * their own, so nothing drawn earlier can leak into the result. Most expected numbers are worked
 * out from the effect's colours and projection; the golden images pin the default look instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "effect_render_util.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::effect_layer;
using test::pixel;
using test::render_effect;

using rgb = std::tuple<int, int, int>;

// The image lives only for this call and the bytes are handed back by value, so two calls can be
// compared directly without sharing a target.
std::vector<std::uint8_t> render_bytes(const char* id, const framebuffer_layer& layer, int w, int h, double time) {
    core::owned_pixels image(w, h);
    render_effect(id, layer, *image.get(), time);
    return test::bytes_of(*image.get());
}

// Alpha and position are dropped: two pixels differing only in alpha count as one colour. A test
// that cares about opacity has to check the fourth byte itself.
std::set<rgb> colours(core::pixel_data& image) {
    std::set<rgb> out;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = pixel(image, x, y);
            out.insert({p[0], p[1], p[2]});
        }
    }
    return out;
}

// 1. Solid cubes: over the background (6, 3, 12) every face is shade * (180, 30, 75) with
// shade from 0.25 (turned away: (45, 7, 18)) to the cap 1.5 ((255, 45, 112)), reached here
// with specular 4; every pixel is opaque.
TEST(CubeParticlesEffect, FaceColoursRunFromAmbientToTheCap) {
    framebuffer_layer layer = effect_layer("cube_particles");
    set_parameter(layer.params, "effect_specular", 4.0f);
    // Colours are pooled over five times because a single frame need not show both a face turned
    // fully away and one at the cap.
    std::set<rgb> seen;
    for (double time : {0.0, 0.8, 1.9, 3.3, 5.1}) {
        core::owned_pixels image(64, 48);
        render_effect("cube_particles", layer, *image.get(), time);
        // The flat index relies on rows following each other without padding, four bytes a pixel
        // with alpha last. The assertion ends the test at the first transparent pixel instead of
        // reporting thousands.
        for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(image.get()->pixels[i * 4 + 3], 255);
        const std::set<rgb> c = colours(*image.get());
        seen.insert(c.begin(), c.end());
    }
    EXPECT_TRUE(seen.count({6, 3, 12}));
    // Shade 1.5 gives (270, 45, 112.5): red is held at 255 and blue loses its fraction. Likewise
    // shade 0.25 gives (45, 7.5, 18.75), seen as (45, 7, 18).
    EXPECT_TRUE(seen.count({255, 45, 112}));
    EXPECT_TRUE(seen.count({45, 7, 18}));
    for (const rgb& c : seen) {
        if (c == rgb{6, 3, 12}) continue;
        const auto [r, g, b] = c;
        EXPECT_TRUE(r >= 45 && g >= 7 && b >= 18 && g <= 45 && b <= 112) << r << "," << g << "," << b;
        // One shade gives all three channels.
        const float shade = static_cast<float>(g) / 30.0f;
        // Shade is taken back from green because green stays below 255 even at the cap (1.5 * 30 =
        // 45). Green lost up to one step, which is worth 75 / 30 = 2.5 steps of blue and 180 / 30
        // = 6 of red, hence the tolerances 3 and 7. For (45, 7, 18) the shade comes out as 0.233,
        // so blue is expected at 17.5 and red at 42.
        EXPECT_NEAR(b, shade * 75.0f, 3.0f) << r << "," << g << "," << b;
        // Red stops following the shade once it is clamped, from about 255 / 180 = 1.42 on. At the
        // cap the formula would ask for 270 and miss by 15.
        if (r < 255) {
            EXPECT_NEAR(r, shade * 180.0f, 7.0f) << r << "," << g << "," << b;
        }
    }
}

// 2. Time 0, one cube, no speed: it sits at the start of its stream, x = -1.4 * scale,
// lane 0 (y = -0.42 * scale), z = 2 + 0.18 * 0.25, projected with focal width * 0.8.
TEST(CubeParticlesEffect, SingleCubeSitsAtTheStreamStart) {
    framebuffer_layer layer = effect_layer("cube_particles");
    set_parameter(layer.params, "effect_count", 1);
    set_parameter(layer.params, "effect_speed", 0.0f);
    set_parameter(layer.params, "effect_scale", 0.5f);
    core::owned_pixels image(64, 48);
    render_effect("cube_particles", layer, *image.get(), 0.0);
    // The box starts inside out, so a frame with no cube leaves x1 = -1 below x0 = 64 and the
    // assertion after the loop stops the test before the box is used.
    int x0 = 64, x1 = -1, y0 = 48, y1 = -1;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* p = pixel(*image.get(), x, y);
            // An exact match is enough to tell background from cube, as the darkest face colour,
            // (45, 7, 18), is well away from it.
            if (p[0] == 6 && p[1] == 3 && p[2] == 12) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    // With these numbers z = 2.045 and f = 51.2 / 2.045, about 25.04 pixels for one unit at the
    // cube's depth.
    const float z = 2.0f + 0.18f * 0.25f;
    const float f = 64.0f * 0.8f / z;
    ASSERT_GE(x1, x0);
    // Both box ends are pixel indices that belong to the cube, so the + 1 turns them into outer
    // edges: columns 13 to 15 have their centre at 14.5. The 0.7 is 1.4 * 0.5, which puts the
    // expected centre at about 14.5; the row below uses 0.42 * 0.5 = 0.21 and expects about 18.7.
    EXPECT_NEAR((x0 + x1 + 1) / 2.0f, 32.0f - 0.7f * f, 1.0f);
    EXPECT_NEAR((y0 + y1 + 1) / 2.0f, 24.0f - 0.21f * f, 1.0f);
    // The expected side is only about 2.3 pixels, so the tolerance of 2 is a loose check on size;
    // the two centres are the stricter part.
    EXPECT_NEAR(static_cast<float>(x1 + 1 - x0), 0.85f * 0.5f * 0.22f * f, 2.0f);  // seen face on
}

// 3. Wireframes at intensity 0 are black lines blended at most at 217 over (4, 4, 12):
// a single core pixel becomes (1, 1, 2); nothing gets brighter than the background.
TEST(CubeParticlesEffect, WireframesAtIntensityZeroAreBlack) {
    framebuffer_layer layer = effect_layer("wired_cube_particles");
    set_parameter(layer.params, "effect_intensity", 0.0f);
    core::owned_pixels image(64, 48);
    render_effect("wired_cube_particles", layer, *image.get(), 1.3);
    const std::set<rgb> c = colours(*image.get());
    EXPECT_TRUE(c.count({4, 4, 12}));
    // A blend at 217 of 255 towards black leaves 38 / 255 of the background: 4 becomes 0.6 and 12
    // becomes 1.8, rounded to 1 and 2. Finding this colour also proves that lines were drawn,
    // which the upper bounds below would not notice.
    EXPECT_TRUE(c.count({1, 1, 2}));
    // Red and green start equal at 4 and black lines scale them alike, so a difference between
    // them would mean some line colour got through.
    for (const auto& [r, g, b] : c) EXPECT_TRUE(r == g && r <= 4 && b <= 12) << r << "," << g << "," << b;
}

// 4. Both streams: speed 0 freezes them (any time gives the same frame); a count of 0 or
// below is one cube; a negative speed runs the frame of the opposite time.
TEST(CubeParticlesEffect, SpeedAndCountRules) {
    for (const char* id : {"cube_particles", "wired_cube_particles"}) {
        framebuffer_layer frozen = effect_layer(id);
        set_parameter(frozen.params, "effect_speed", 0.0f);
        EXPECT_EQ(render_bytes(id, frozen, 24, 16, 0.0), render_bytes(id, frozen, 24, 16, 7.3)) << id;

        framebuffer_layer one = effect_layer(id), none = effect_layer(id), two = effect_layer(id);
        set_parameter(one.params, "effect_count", 1);
        set_parameter(none.params, "effect_count", -4);
        set_parameter(two.params, "effect_count", 2);
        EXPECT_EQ(render_bytes(id, none, 24, 16, 0.6), render_bytes(id, one, 24, 16, 0.6)) << id;
        // Without this check an effect that ignored the count altogether would pass the comparison
        // above.
        EXPECT_NE(render_bytes(id, two, 24, 16, 0.6), render_bytes(id, one, 24, 16, 0.6)) << id;

        framebuffer_layer back = effect_layer(id);
        set_parameter(back.params, "effect_speed", -1.0f);
        // The unchanged layer stands for speed 1, so speed -1 at 1.25 and speed 1 at -1.25 reach
        // the same point of the stream. A different default speed would break this line.
        EXPECT_EQ(render_bytes(id, back, 24, 16, 1.25), render_bytes(id, effect_layer(id), 24, 16, -1.25)) << id;
        // Rules out a stream that ignores the sign or looks the same in both directions.
        EXPECT_NE(render_bytes(id, back, 24, 16, 1.25), render_bytes(id, effect_layer(id), 24, 16, 1.25)) << id;
    }
}

// 5. Tiny and empty targets render without fault; the work stays on the calling thread,
// so 1, 2 and 8 reported threads give the same bytes.
TEST(CubeParticlesEffect, TinyTargetsAndThreadCounts) {
    for (const char* id : {"cube_particles", "wired_cube_particles"}) {
        const std::vector<std::uint8_t> one = render_bytes(id, effect_layer(id), 1, 1, 0.4);
        EXPECT_EQ(one[3], 255) << id;
        // A default-made image is the empty target. There is nothing to compare afterwards: the
        // check is that the call returns.
        core::pixel_data empty;
        render_effect(id, effect_layer(id), empty, 0.4);
        const auto runs = test::bytes_for_thread_counts(
            32, 24, [&](core::pixel_data& image) { render_effect(id, effect_layer(id), image, 2.2); });
        // The first run, on one thread, is the reference for the other two.
        EXPECT_EQ(runs[0], runs[1]) << id;
        EXPECT_EQ(runs[0], runs[2]) << id;
    }
}

// 6. Golden images, 16x12 at time 1.1 with the defaults: 01_solid_cube_stream and
// 02_wired_cube_stream.
TEST(CubeParticlesEffect, GoldenImages) {
    // One case per effect: the effect's id, the name of the golden picture and its expected bytes
    // as hex. At 16 by 12 pixels and four bytes a pixel that is 768 bytes, or 1536 hex digits.
    struct golden {
        const char* id;
        const char* name;
        const char* hex;
    };
    const golden cases[] = {
        {"cube_particles", "01_solid_cube_stream",
         "06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff"
         "06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff"
         "06030cff06030cff06030cff4e0d20ff4c0c1fff4c0c1fff06030cff06030cff2d0712ffb21d4aff06030cff06030cff"
         "06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cff4e0d20ffff2d70ff5e0f27ff06030cff"
         "6f122eff71122fff460b1dff460b1dff06030cff06030cff06030cff06030cff06030cff480c1eff370916ff06030cff"
         "06030cff5c0f26ff96193eff8d173aff73132fff06030cff460b1dff5f0f27ff06030cff2d0712ff580e24ff7f1535ff"
         "611028ffff2d70ffff2d70ff06030cff06030cff06030cff751330ff06030cffab1c47ffb41e4bff5e0f27ff5f0f27ff"
         "06030cfff02864ffff2b6cff801535ff781432ff06030cff06030cff06030cff06030cff991940ffcc2255ffb41e4bff"
         "b41e4bff06030cff06030cff06030cff06030cff4d0c20ff781432ff06030cff06030cff06030cff06030cff7d1434ff"
         "7d1434ff7d1434ffab1c47ff06030cff06030cff06030cff06030cff06030cff06030cff6c122dff6c122dffa31b43ff"
         "a81c46ff6c122dff6c122dff06030cff90183cff70122eff06030cff06030cff06030cff06030cff06030cffff2d70ff"
         "ff2d70ff06030cff06030cffcb2154ffcb2154ff06030cff06030cff06030cff06030cff06030cff460b1dffde255cff"
         "dd245cffe92661ff06030cff06030cff06030cff06030cff06030cff06030cff06030cff7c1433ff7c1433ff06030cff"
         "ff2d70ffff2d70ff4a0c1effdf255cff2f0713ff611028ff06030cff06030cff06030cff06030cff06030cff06030cff"
         "06030cff751331ff7c1433ff390917ffff2a6bffff2d70ff06030cff06030cff06030cff06030cff06030cff06030cff"
         "06030cff06030cff06030cff06030cff06030cff06030cff06030cff06030cffaf1d49ffff2a6bff06030cff06030cff"},
        {"wired_cube_particles", "02_wired_cube_stream",
         "04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff"
         "04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff"
         "04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff"
         "1f224aff5255b3ff867ddbff9c86c7ffa78dceff746083ffc39abdffbf97b9ff04040cff04040cffc39297ffe5acb1ff"
         "04040cff04040cff04040cff2b368dff4b61fcff4e63faff897fdeffa88ecfffa88ecfffbf99c2ffc79dc0ffc79dc0ff"
         "06060eff04040cffe5acb1ffe5acb1ff04040cff04040cff04040cff4a77f8ff4b83fcff4b83fcff656eefffa48cd0ff"
         "a78dceff6c5879ffc59bbeffc097b9ff04040cff04040cff7b5e63ffdea7acff04040cff04040cff04040cff4a80f6ff"
         "4b84fcff4b84fcff859fe1ff9aa9d2ff8e96b0ff2b2d3aff7f7a7eff2b2930ff04040cff04040cffb6a58effc9b69cff"
         "04040cff04040cff04040cff3e7cd2ff4ba6fcff4ba6fcff89a9deffa8b1cfffa8b4cfffbfbcc2ffc7c0c0ffc7c0c0ff"
         "18171eff423d3affe5cfb1ffe5cfb1ff04040cff04040cff04040cff469decff4ba7fcff4ba7fcff6eb8ebffa8d3cfff"
         "a8d4cfffc5d8c1ffc7e3c0ffc7e3c0ff1a1d21ff19161bffe5f2b1ffe5f2b1ff04040cff04040cff04040cff20446aff"
         "4ba7fcff4ca7fcff86c5deffa8d4cfffa8d4cfffbfdfc3ffc7e3c0ffc7e3c0ff3c443fff959e77ffe5f2b1ffe5f2b1ff"
         "04040cff04040cff04040cff04040cff0b1524ff69a1c1ff84bed8ff8cbbc3ffa2ccc8ff04040cff91a58fff6c7b6cff"
         "04040cff04040cffa9b486ffc4cf99ff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff"
         "04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff"
         "04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff04040cff"},
    };
    for (const golden& g : cases) {
        // Size, time and default parameters belong to the stored bytes. Changing any of them here,
        // or a default in the effect, calls for new golden data.
        core::owned_pixels image(16, 12);
        render_effect(g.id, effect_layer(g.id), *image.get(), 1.1);
        test::expect_golden(*image.get(), g.hex, g.name);
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
