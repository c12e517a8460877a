/*
 * Exercises the sky code from its small vector helpers up to whole frames. Axis rotation and
 * cubemap lookup are checked against hand-worked directions, then draw_native_sky is driven
 * through its choices: do nothing, hand the procedural sky to an accelerator, shade a texture, or
 * fall back to the procedural sky on the CPU. Large frames must be shaded in blocks, and the bytes
 * must not depend on the thread count. The last tests check the panorama written by
 * render_procedural_sky_equirect, first against its own rotation and then pixel by pixel against
 * sample_sky.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects_test_util.h"
#include "core/channel_byte.h"
#include "engine/assets/celestial_scene_params.h"
#include "engine/effects/native_sky.h"
#include "engine/effects/procedural_effect_accelerator.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::bytes_of;
using test::fill;
using test::pixel;

// Settings not assigned here keep their scene_settings defaults, so a test changes just what its
// assertions depend on.
scene_settings enabled_sky(const char* source) {
    scene_settings s;
    s.sky_enabled = true;
    s.sky_source = source;
    return s;
}

// Records sky requests and paints the target when it accepts.
class sky_accelerator : public procedural_effect_accelerator {
public:
    explicit sky_accelerator(bool accept) : accept(accept) {}
    bool render_effect(const std::string&, const procedural_effect_context&) override { return false; }
    bool draw_procedural_sky(core::pixel_data* target, const renderer::camera&, const scene_settings&, double) override {
        // Counted before the answer is given, so a declined request shows up in sky_calls too.
        ++sky_calls;
        // Alpha 4 marks the accelerator's work: the CPU sky leaves alpha 255, so one alpha byte
        // tells which of the two painted a pixel.
        if (accept) test::fill(*target, 1, 2, 3, 4);
        return accept;
    }
    bool supports_layer(const framebuffer_layer&) override { return false; }
    layer_batch_result draw_layers(core::pixel_data*, const std::vector<const framebuffer_layer*>&,
                                   const assets::resource_manager&, const engine::project&, double,
                                   const core::float_data*) override {
        return {};
    }
    bool apply_postprocess(core::pixel_data*, const final_postprocess_values&) override { return false; }

    bool accept;
    int sky_calls = 0;
};

TEST(RotateAroundAxis, RodriguesAndTheFallbackAxis) {
    // A quarter turn of +X about +Y gives axis x vector = (0, 1, 0) x (1, 0, 0) = (0, 0, -1),
    // which fixes the sense of rotation.
    const core::vec3 r = rotate_around_axis({1, 0, 0}, {0, 1, 0}, 1.5707964f);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 0.0f, 1e-6f);
    EXPECT_NEAR(r.z, -1.0f, 1e-6f);
    // A zero axis has no direction to normalise. The result equals the +Y case above, so the
    // fallback keeps the vector turning instead of returning NaN or the input.
    const core::vec3 z = rotate_around_axis({1, 0, 0}, {0, 0, 0}, 1.5707964f);
    EXPECT_NEAR(z.z, -1.0f, 1e-6f);
    // The axis has length 10 and must be normalised first; used as it is, the cross product term
    // alone would give x = -10 instead of -1.
    const core::vec3 long_axis = rotate_around_axis({0, 1, 0}, {0, 0, 10}, 1.5707964f);
    EXPECT_NEAR(long_axis.x, -1.0f, 1e-6f);
}

TEST(SampleCubemap, DominantAxisPicksTheFaceAndTexel) {
    // 3 x 3 faces whose texel (x, y) holds (face, x, y).
    core::owned_pixels faces[6] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}};
    native_sky_cubemap cube;
    for (int f = 0; f < 6; ++f) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                std::uint8_t* p = pixel(*faces[f], x, y);
                p[0] = static_cast<std::uint8_t>(f);
                // Texel indices 0 to 2 become 0, 100 and 200, which still fit a byte and are easy
                // to tell apart from the face number in the first channel.
                p[1] = static_cast<std::uint8_t>(x * 100);
                p[2] = static_cast<std::uint8_t>(y * 100);
                p[3] = 255;
            }
        }
        // The cube only points at the pixels, so faces has to outlive it.
        cube.faces[f] = faces[f].get();
    }
    struct cube_case {
        core::vec3 dir;
        rgb_bytes expected;
    };
    // Face numbers follow from the expected first byte: 0 is +X, 1 is -X, 3 is -Y and 5 is -Z. The
    // (0, 0, -2) case shows that directions need not have unit length, since it still lands on the
    // centre texel.
    const cube_case cases[] = {
        {{1, 0, 0}, {0, 100, 100}},   // +X at (0.5, 0.5)
        {{1, 1, 0}, {0, 100, 0}},     // tie: x wins, +X at (0.5, 0)
        {{0, -1, 0}, {3, 100, 100}},  // -Y at (0.5, 0.5)
        {{0, 0, -2}, {5, 100, 100}},  // -Z
        {{-1, 0, 0}, {1, 100, 100}},  // -X
    };
    for (const cube_case& c : cases) {
        EXPECT_EQ(sample_cubemap(cube, c.dir), c.expected) << c.dir.x << "," << c.dir.y << "," << c.dir.z;
    }
}

TEST(NativeSky, DisabledOrUnusableTargetsAreLeftAlone) {
    core::owned_pixels target(4, 4);
    fill(*target, 9, 9, 9, 9);
    scene_settings off = enabled_sky("procedural");
    off.sky_enabled = false;
    draw_native_sky(target.get(), renderer::camera{}, off, 0.0, nullptr, nullptr);
    EXPECT_EQ(pixel(*target, 1, 1)[0], 9);
    // There is nothing to assert for a null target; the test passes if the call returns.
    draw_native_sky(nullptr, renderer::camera{}, enabled_sky("procedural"), 0.0, nullptr, nullptr);
}

TEST(NativeSky, AcceleratorTakesOnlyTheProceduralSky) {
    auto accelerator = std::make_shared<sky_accelerator>(true);
    // Stays installed to the end of the test, so the textured draw further down could reach the
    // accelerator as well.
    scoped_thread_accelerator scope({accelerator, true});
    core::owned_pixels target(4, 4);
    draw_native_sky(target.get(), renderer::camera{}, enabled_sky("procedural"), 0.0, nullptr, nullptr);
    EXPECT_EQ(accelerator->sky_calls, 1);
    EXPECT_EQ(pixel(*target, 3, 3)[3], 4);  // the CPU sky did not run over it

    // With a single texel each view direction reads the same colour, so the camera has no
    // influence on the expected bytes.
    core::owned_pixels panorama(1, 1);
    fill(*panorama, 100, 150, 200, 255);
    scene_settings textured = enabled_sky("equirectangular");
    // The gain of 2 turns 100 into 200, while 150 becomes 300 and is clamped to 255. Alpha is not
    // scaled.
    textured.sky_intensity = 2.0f;
    draw_native_sky(target.get(), renderer::camera{}, textured, 0.0, panorama.get(), nullptr);
    // The count still stands at 1: a texture sky never asks the accelerator, even though this one
    // would accept.
    EXPECT_EQ(accelerator->sky_calls, 1);
    EXPECT_EQ(pixel(*target, 2, 1)[0], 200);
    EXPECT_EQ(pixel(*target, 2, 1)[1], 255);
    EXPECT_EQ(pixel(*target, 2, 1)[3], 255);

    // A declining accelerator leaves the work to the CPU path.
    auto declining = std::make_shared<sky_accelerator>(false);
    // Nested inside the first scope, this one takes precedence. Alpha 255 below also shows that
    // the accepting outer accelerator was not tried after the refusal, as it would have left 4.
    scoped_thread_accelerator inner({declining, true});
    core::owned_pixels cpu(4, 4);
    draw_native_sky(cpu.get(), renderer::camera{}, enabled_sky("procedural"), 0.0, nullptr, nullptr);
    EXPECT_EQ(declining->sky_calls, 1);
    EXPECT_EQ(pixel(*cpu, 0, 0)[3], 255);
}

TEST(NativeSky, TextureGainAtOrBelowZeroPaintsBlack) {
    core::owned_pixels panorama(2, 1);
    fill(*panorama, 100, 150, 200, 255);
    core::owned_pixels target(3, 2);
    scene_settings s = enabled_sky("equirectangular");
    s.sky_exposure = -1.0f;
    draw_native_sky(target.get(), renderer::camera{}, s, 0.0, panorama.get(), nullptr);
    // The 3 x 2 target has six pixels of four bytes, so i * 4 is the first channel of pixel i and
    // i * 4 + 3 its alpha. Black here is opaque, not transparent.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(target->pixels[i * 4], 0);
        EXPECT_EQ(target->pixels[i * 4 + 3], 255);
    }
}

TEST(NativeSky, IncompleteCubemapOrMissingPanoramaShowsTheProceduralSky) {
    core::owned_pixels reference(8, 6);
    // Drawn at time 2.0 like the fallbacks below, since the comparison covers every byte and the
    // sky takes the time as input.
    draw_native_sky(reference.get(), renderer::camera{}, enabled_sky("procedural"), 2.0, nullptr, nullptr);
    core::owned_pixels face(2, 2);
    core::owned_pixels empty;
    native_sky_cubemap cube;
    for (auto& f : cube.faces) f = face.get();
    // Five good faces are not enough: one without pixels makes the whole cubemap unusable.
    cube.faces[3] = empty.get();
    core::owned_pixels target(8, 6);
    draw_native_sky(target.get(), renderer::camera{}, enabled_sky("cubemap"), 2.0, nullptr, &cube);
    EXPECT_EQ(bytes_of(*target), bytes_of(*reference));
    draw_native_sky(target.get(), renderer::camera{}, enabled_sky("equirectangular"), 2.0, nullptr, nullptr);
    EXPECT_EQ(bytes_of(*target), bytes_of(*reference));
}

// Compares the colour of each pixel with the top-left pixel of its 2 x 2 block. Clearing the
// lowest bit finds that pixel, so (5, 3) is held against (4, 2). An odd last column or row is its
// own block edge and needs no special case; alpha is not compared.
bool blocks_are_uniform(const core::pixel_data& image) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixels + (static_cast<std::size_t>(y) * image.width + x) * 4;
            const std::uint8_t* q = image.pixels + (static_cast<std::size_t>(y & ~1) * image.width + (x & ~1)) * 4;
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) return false;
        }
    }
    return true;
}

TEST(NativeSky, LargeProceduralFramesShadeTwoByTwoBlocks) {
    renderer::camera camera;
    camera.target = {0.3f, 0.4f, 1.0f};
    scene_settings s = enabled_sky("procedural");
    s.sky_time_of_day = 17.5f;
    // 501 x 400 (>= 180000 pixels): blocks, the last column one pixel wide.
    core::owned_pixels big(501, 400);
    draw_native_sky(big.get(), camera, s, 1.0, nullptr, nullptr);
    EXPECT_TRUE(blocks_are_uniform(*big));
    // 400 x 400 (160000) shades every pixel: some block differs inside.
    core::owned_pixels small(400, 400);
    draw_native_sky(small.get(), camera, s, 1.0, nullptr, nullptr);
    EXPECT_FALSE(blocks_are_uniform(*small));
}

TEST(NativeSky, SameBytesWithOneTwoAndEightThreads) {
    renderer::camera camera;
    camera.position = {5.0f, 2.0f, -3.0f};
    // Position and target differ only in y, so the view direction is parallel to the world's up
    // axis and their cross product gives no right vector.
    camera.target = {5.0f, -10.0f, -3.0f};  // straight down: the right-vector fallback
    camera.roll = 0.3f;
    scene_settings s = enabled_sky("procedural");
    s.sky_cloud_coverage = 0.6f;
    s.sky_cloud_dome_enabled = true;
    s.sky_cloud_dome_radius = 4.0f;  // the camera lies outside: some rays miss the dome
    // 300 x 300 is 90000 pixels and is shaded pixel by pixel; 500 x 400 is 200000, above the
    // 180000 limit, and goes through the block path. Both ways of splitting the work are thus
    // compared.
    for (const auto& size : {std::pair{300, 300}, std::pair{500, 400}}) {
        const auto runs = test::bytes_for_thread_counts(size.first, size.second, [&](core::pixel_data& target) {
            draw_native_sky(&target, camera, s, 3.0, nullptr, nullptr);
        });
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_EQ(runs[0], runs[2]);
    }
}

TEST(ProceduralSkyEquirect, RotationTurnsThePanorama) {
    scene_settings s = enabled_sky("procedural");
    s.sky_time_of_day = 9.0f;
    s.sky_star_density = 0.0f;
    core::owned_pixels plain(16, 8);
    render_procedural_sky_equirect(plain.get(), s, 0.0);
    s.sky_rotation_degrees = 180.0f;
    core::owned_pixels turned(16, 8);
    render_procedural_sky_equirect(turned.get(), s, 0.0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Half a turn is half the width, 8 of 16 columns, so column 3 of the turned image
                // matches column 11 of the plain one. The tolerance of 1 absorbs rounding in the
                // rotated directions.
                EXPECT_NEAR(pixel(*turned, x, y)[c], pixel(*plain, (x + 8) % 16, y)[c], 1) << x << "," << y;
            }
            EXPECT_EQ(pixel(*turned, x, y)[3], 255);
        }
    }
    render_procedural_sky_equirect(nullptr, s, 0.0);
}

// The snapshot is drawn a row of samples at a time: each pixel is still sample_sky of its
// direction, rows longer than one run of samples included.
TEST(NativeSky, ProceduralEquirectIsSampleSkyOfEachPixel) {
    scene_settings s = enabled_sky("procedural");
    s.sky_time_of_day = 19.5f;
    s.sky_cloud_coverage = 0.5f;
    s.sky_rotation_degrees = 30.0f;
    for (const float galactic : {0.6f, 0.0f}) {
        s.sky_galactic_intensity = galactic;
        core::owned_pixels image(150, 7);
        render_procedural_sky_equirect(image.get(), s, 4.0);
        // Prepared inside the loop because it is built from s, whose galactic intensity has just
        // changed.
        const celestial::prepared_sky sky = celestial::prepare_sky(celestial_params_from_scene_settings(s));
        // Must stay the same 30 degrees as sky_rotation_degrees above, here in radians about +Y.
        const axis_rotation turn = axis_rotation_of({0.0f, 1.0f, 0.0f}, 30.0f * 3.14159265f / 180.0f);
        for (int y = 0; y < 7; ++y) {
            // Row centres run from the top down: y = 0 gives 3/7 of pi, y = 3 gives 0 at the
            // horizon, and y = 6 gives -3/7 of pi.
            const float latitude = (0.5f - (static_cast<float>(y) + 0.5f) / 7.0f) * 3.14159265f;
            for (int x = 0; x < 150; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / 150.0f;
                const float longitude = (u - std::floor(u) - 0.5f) * 2.0f * 3.14159265f;
                const float across = std::cos(latitude);
                // Longitude 0, the middle of the image, looks along +Z and positive latitude looks
                // up. The rotation is applied to this direction afterwards.
                const core::vec3 level = celestial::normalize_direction(
                    {std::sin(longitude) * across, std::sin(latitude), std::cos(longitude) * across});
                const core::vec3 d = rotate_by(turn, level);
                const celestial::sample want = celestial::sample_sky(d, 4.0f, sky);
                const std::uint8_t* p = pixel(*image, x, y);
                // Bytes are compared exactly, so the float expressions above must keep their form
                // and order; a regrouped formula could round to a neighbouring byte.
                EXPECT_EQ(p[0], core::channel_byte(want.r * 255.0f)) << x << "," << y << " galactic " << galactic;
                EXPECT_EQ(p[1], core::channel_byte(want.g * 255.0f)) << x << "," << y << " galactic " << galactic;
                EXPECT_EQ(p[2], core::channel_byte(want.b * 255.0f)) << x << "," << y << " galactic " << galactic;
            }
        }
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
