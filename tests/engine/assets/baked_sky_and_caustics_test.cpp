#include <gtest/gtest.h>

#include "engine/assets/celestial_texture.h"
#include "engine/assets/resource_manager.h"
#include "engine/assets/texture_registry.h"
#include "engine/assets/texture_test_util.h"
#include "engine/project/texture_asset.h"

namespace velmar::gamedev::engine::assets {
namespace {

using testing::bytes_of;
using testing::pixel_at;
using testing::rgb;

class BakedTextures : public ::testing::Test {
protected:
    // Runs a registry entry the way texture building does.
    const core::pixel_data& build(const char* generator, const parameter_list& params, int width, int height) {
        const texture_asset texture{"t", "t", params, 0};
        const TextureBuildContext context{&params, &manager, &texture, width, height};
        EXPECT_TRUE(texture_registry().at(generator)(context));
        return *manager.find_texture("t");
    }
    resource_manager manager;
};

TEST_F(BakedTextures, CausticsDefaultsInColourAndGrey) {
    const core::pixel_data& colour = build("texture.caustics", {}, 16, 16);
    // Tint hsv(0.53, 0.28, 1) = (0.72, 0.9496, 1); pattern values worked out from the formula.
    EXPECT_EQ(pixel_at(colour, 0, 0), rgb(77, 102, 108));
    EXPECT_EQ(pixel_at(colour, 5, 3), rgb(164, 216, 227));
    EXPECT_EQ(pixel_at(colour, 9, 12), rgb(97, 128, 134));
    // First and last columns sample u = 0 and u = 1, which the pattern maps to the same value.
    EXPECT_EQ(pixel_at(colour, 15, 15), rgb(77, 102, 108));

    const core::pixel_data& grey =
        build("texture.caustics", {{"output_mode", 1}, {"seed", 3}, {"mode", 1}, {"preview_time", 2.5f}}, 16, 16);
    EXPECT_EQ(pixel_at(grey, 4, 7), rgb(99, 99, 99));
    const auto seeded = bytes_of(grey);
    EXPECT_EQ(bytes_of(build("texture.caustics",
                             {{"output_mode", 1}, {"seed", -4}, {"mode", 1}, {"preview_time", 2.5f}}, 16, 16)),
              bytes_of(build("texture.caustics", {{"output_mode", 1}, {"seed", 0}, {"mode", 1}, {"preview_time", 2.5f}},
                             16, 16)));
    EXPECT_NE(bytes_of(build("texture.caustics", {{"output_mode", 1}, {"mode", 1}, {"preview_time", 2.5f}}, 16, 16)),
              seeded);
}

TEST_F(BakedTextures, CausticsTileSafeBlendKeepsEdgesMatching) {
    const core::pixel_data& tiled = build("texture.caustics", {{"post_twirl_angle", 90.0f}}, 24, 20);
    for (int y = 0; y < 20; ++y) ASSERT_EQ(pixel_at(tiled, 0, y), pixel_at(tiled, 23, y)) << y;
    for (int x = 0; x < 24; ++x) ASSERT_EQ(pixel_at(tiled, x, 0), pixel_at(tiled, x, 19)) << x;
    // Inside, four shifted samples mix with smoothstep weights (worked out from the blend formula).
    EXPECT_EQ(pixel_at(tiled, 5, 4), rgb(60, 79, 83));
    EXPECT_EQ(pixel_at(tiled, 18, 15), rgb(156, 206, 217));
    EXPECT_EQ(pixel_at(tiled, 3, 16), rgb(44, 58, 61));
    const core::pixel_data& free =
        build("texture.caustics", {{"post_twirl_angle", 90.0f}, {"post_warp_mode", 0}}, 24, 20);
    EXPECT_GT(testing::column_difference(free, 0, 23), 0);
}

TEST_F(BakedTextures, SkyDefaultsLookUpAtTheZenith) {
    // Top row looks straight up: the zenith colour hsv(0.61, 0.9, 0.78) = (19.9, 80.8, 198.9) in bytes.
    const core::pixel_data& sky = build("texture.sky", {}, 16, 8);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(pixel_at(sky, x, 0), rgb(19, 80, 198)) << x;
    // Away from the sun the noon sky is the zenith-horizon gradient with exponent 0.2 x 1.5 + 0.65.
    EXPECT_EQ(pixel_at(sky, 3, 5), rgb(121, 188, 243));
    EXPECT_EQ(pixel_at(sky, 12, 3), rgb(67, 131, 219));
    EXPECT_EQ(pixel_at(sky, 0, 2), rgb(42, 105, 208));
    const core::pixel_data& single = build("texture.sky", {}, 1, 1);
    EXPECT_EQ(pixel_at(single, 0, 0), rgb(19, 80, 198));
}

TEST_F(BakedTextures, SkySunSitsWhereTheLayoutSays) {
    auto brightest = [](const core::pixel_data& image) {
        int best = -1, bx = 0, by = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto p = pixel_at(image, x, y);
                const int sum = p[0] + p[1] + p[2];
                if (sum > best) best = sum, bx = x, by = y;
            }
        return std::pair{bx, by};
    };
    // Equirectangular: azimuth 0 (+Z) is the centre column, 45 degrees up a quarter of the height.
    const auto [ex, ey] = brightest(build("texture.sky", {{"sun_size", 6.0f}}, 65, 33));
    EXPECT_NEAR(ex, 32, 1);
    EXPECT_NEAR(ey, 8, 1);
    // Cube face +Z (projection 5): the sun is at the top centre of the face.
    const auto [fx, fy] = brightest(build("texture.sky", {{"sun_size", 6.0f}, {"projection", 5}}, 17, 17));
    EXPECT_NEAR(fx, 8, 1);
    EXPECT_EQ(fy, 0);
}

// Each cube face maps its corners and edge centres to the directions of its layout (+X, -X, +Y, -Y, +Z, -Z);
// 3 x 3 cloud masks at coverage 0.6 and time 1, worked out from the cloud formula.
TEST_F(BakedTextures, CubeFacesLookWhereTheLayoutSays) {
    const std::uint8_t expected[6][3] = {{100, 98, 255}, {192, 94, 255},  {192, 254, 200},
                                         {102, 255, 233}, {242, 227, 185}, {196, 196, 233}};
    for (int face = 1; face <= 6; ++face) {
        const core::pixel_data& clouds = build(
            "texture.cloud_layer", {{"cloud_coverage", 0.6f}, {"preview_time", 1.0f}, {"projection", face}}, 3, 3);
        const std::uint8_t* e = expected[face - 1];
        EXPECT_EQ(pixel_at(clouds, 0, 0), rgb(e[0], e[0], e[0])) << face;
        EXPECT_EQ(pixel_at(clouds, 2, 1), rgb(e[1], e[1], e[1])) << face;
        EXPECT_EQ(pixel_at(clouds, 1, 2), rgb(e[2], e[2], e[2])) << face;
    }
}

TEST_F(BakedTextures, CloudLayerPixels) {
    // White clouds premultiplied by the mask; mask values worked out from the cloud formula at time 1.
    const core::pixel_data& clouds =
        build("texture.cloud_layer", {{"cloud_coverage", 0.6f}, {"preview_time", 1.0f}}, 16, 8);
    EXPECT_EQ(pixel_at(clouds, 10, 5), rgb(182, 182, 182));
    EXPECT_EQ(pixel_at(clouds, 7, 3), rgb(249, 249, 249));
    EXPECT_EQ(pixel_at(clouds, 12, 1), rgb(245, 245, 245));
    EXPECT_EQ(pixel_at(clouds, 3, 2), rgb(255, 255, 255));
}

TEST_F(BakedTextures, NebulaPixels) {
    // Galactic colour hsv(0.62, 0.46, 1) times the cloud mask, no star in these cells.
    const core::pixel_data& nebula = build("texture.nebula", {{"cloud_coverage", 0.6f}, {"preview_time", 1.0f}}, 16, 8);
    EXPECT_EQ(pixel_at(nebula, 10, 5), rgb(98, 121, 182));
    EXPECT_EQ(pixel_at(nebula, 7, 3), rgb(134, 167, 249));
    const core::pixel_data& alpha =
        build("texture.nebula", {{"cloud_coverage", 0.6f}, {"preview_time", 1.0f}, {"output_mode", 2}}, 16, 8);
    EXPECT_EQ(pixel_at(alpha, 10, 5), rgb(154, 154, 154));
    EXPECT_EQ(pixel_at(alpha, 12, 1), rgb(208, 208, 208));
}

TEST_F(BakedTextures, StarfieldPixels) {
    // Hashed star cells at density 1, worked out from the star formula (time 0, no galactic band).
    const core::pixel_data& stars = build("texture.starfield", {{"star_density", 1.0f}}, 128, 64);
    EXPECT_EQ(pixel_at(stars, 94, 2), rgb(234, 222, 197));
    EXPECT_EQ(pixel_at(stars, 44, 5), rgb(164, 182, 202));
    EXPECT_EQ(pixel_at(stars, 75, 10), rgb(194, 217, 236));
    EXPECT_EQ(pixel_at(stars, 60, 30), rgb(0, 0, 0));
    const core::pixel_data& alpha = build("texture.starfield", {{"star_density", 1.0f}, {"output_mode", 2}}, 128, 64);
    EXPECT_EQ(pixel_at(alpha, 44, 5), rgb(213, 213, 213));
}

TEST_F(BakedTextures, OutputModesAndFallbacks) {
    const core::pixel_data& alpha = build("texture.sky", {{"output_mode", 2}}, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(pixel_at(alpha, x, y), rgb(255, 255, 255));

    const core::pixel_data& clear = build("texture.cloud_layer", {{"cloud_coverage", 0.0f}}, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(pixel_at(clear, x, y), rgb(0, 0, 0));

    const core::pixel_data& nebula = build("texture.nebula", {{"cloud_coverage", 0.0f}, {"output_mode", 2}}, 32, 16);
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) lit += pixel_at(nebula, x, y)[0] > 0;
    EXPECT_GT(lit, 0);

    const auto plain = bytes_of(build("texture.starfield", {}, 16, 8));
    EXPECT_EQ(bytes_of(build("texture.starfield", {{"projection", 7}}, 16, 8)), plain);
    EXPECT_EQ(bytes_of(build("texture.starfield", {{"projection", -1}}, 16, 8)), plain);
    EXPECT_EQ(bytes_of(build("texture.starfield", {{"output_mode", 3}}, 16, 8)), plain);

    const core::pixel_data& luminance = build("texture.sky", {{"output_mode", 1}}, 8, 4);
    const auto p = pixel_at(luminance, 3, 2);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
}

TEST_F(BakedTextures, CelestialParameterReading) {
    const celestial::params p = read_celestial_params({{"time_of_day", 30.0f},
                                                       {"cloud_detail", 0.5f},
                                                       {"mode", 9},
                                                       {"star_seed", -3},
                                                       {"cloud_seed", 7},
                                                       {"sun_elevation", 90},
                                                       {"cloud_color_v", 0.5f}});
    EXPECT_EQ(p.time_of_day, 24.0f);
    EXPECT_EQ(p.cloud_detail, 1.0f);
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(p.star_seed, 0);
    EXPECT_EQ(p.cloud_seed, 7);
    EXPECT_NEAR(p.sun_direction.y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.cloud_color.r, 0.5f);
    const celestial::params d = read_celestial_params({});
    EXPECT_NEAR(d.sun_direction.y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(d.sun_direction.z, 0.70710677f, 1e-6f);
    EXPECT_NEAR(d.moon_direction.z, -0.81915206f, 1e-6f);  // elevation 35 towards -Z
    EXPECT_FLOAT_EQ(d.zenith_color.b, 0.78f);
    EXPECT_FLOAT_EQ(d.sun_color.g, 0.92f);
    EXPECT_EQ(bytes_of(build("texture.sky", {{"time_of_day", 30.0f}}, 8, 4)),
              bytes_of(build("texture.sky", {{"time_of_day", 24.0f}}, 8, 4)));
}

// Every caustics parameter reaches the pattern: scale 9.5, speed 0.8, intensity 1.6, contrast 3, turbulence 1.1,
// distortion 0.9, seed 5, mode 2, time offset 0.75, tint hsv(0.2, 0.7, 0.9), baked at 1.5 s and turned 15
// degrees without the tile blend (warp mode 0). Pixels worked out from the pattern formula.
TEST_F(BakedTextures, EveryCausticsParameterReachesThePattern) {
    const parameter_list params = {{"scale", 9.5f},       {"speed", 0.8f},       {"intensity", 1.6f},
                                   {"contrast", 3},       {"turbulence", 1.1f},  {"distortion", 0.9f},
                                   {"seed", 5},           {"color_tint_v", 0.9f}, {"color_tint_s", 0.7f},
                                   {"color_tint_h", 0.2f}, {"time_offset", 0.75f}, {"mode", 2},
                                   {"post_warp_mode", 0}, {"post_rotate_angle", 15}, {"preview_time", 1.5f}};
    const core::pixel_data& colour = build("texture.caustics", params, 12, 9);
    EXPECT_EQ(pixel_at(colour, 0, 0), rgb(168, 196, 58));
    EXPECT_EQ(pixel_at(colour, 4, 3), rgb(131, 152, 45));
    EXPECT_EQ(pixel_at(colour, 11, 8), rgb(197, 229, 68));
    parameter_list grey = params;
    grey.push_back({"output_mode", 1});
    EXPECT_EQ(pixel_at(build("texture.caustics", grey, 12, 9), 4, 3), rgb(169, 169, 169));
}

// Every celestial parameter name lands in its own field (in-range values pass the sanitising unchanged).
TEST_F(BakedTextures, EveryCelestialParameterReachesItsField) {
    const celestial::params p = read_celestial_params({
        {"time_of_day", 7.5f},       {"exposure", 2.5f},          {"haze", 0.45f},
        {"sun_size", 3.5f},          {"sun_intensity", 5.5f},     {"moon_size", 2.25f},
        {"moon_intensity", 1.75f},   {"star_seed", 12},           {"star_density", 0.6f},
        {"star_intensity", 3.25f},   {"star_twinkle", 0.3f},      {"galactic_intensity", 1.5f},
        {"galactic_width", 0.4f},    {"cloud_seed", 21},          {"cloud_coverage", 0.55f},
        {"cloud_scale", 6.5f},       {"cloud_softness", 0.15f},   {"cloud_speed", -0.5f},
        {"cloud_detail", 3.0f},      {"cloud_variance", 1.25f},   {"mode", 4},
        {"sun_elevation", 0},        {"sun_azimuth", 90},         {"moon_elevation", -90},
        {"horizon_color_h", 0.0f},   {"horizon_color_s", 1.0f},   {"horizon_color_v", 0.5f},
        {"zenith_color_h", 1.0f / 3}, {"zenith_color_s", 1.0f},   {"zenith_color_v", 0.25f},
        {"galactic_color_h", 0.5f},  {"galactic_color_s", 0.0f},  {"galactic_color_v", 0.75f},
        {"cloud_color_h", 0.0f},     {"cloud_color_s", 1.0f},     {"cloud_color_v", 1.0f},
    });
    EXPECT_EQ(p.time_of_day, 7.5f);
    EXPECT_EQ(p.exposure, 2.5f);
    EXPECT_EQ(p.haze, 0.45f);
    EXPECT_EQ(p.sun_size, 3.5f);
    EXPECT_EQ(p.sun_intensity, 5.5f);
    EXPECT_EQ(p.moon_size, 2.25f);
    EXPECT_EQ(p.moon_intensity, 1.75f);
    EXPECT_EQ(p.star_seed, 12);
    EXPECT_EQ(p.star_density, 0.6f);
    EXPECT_EQ(p.star_intensity, 3.25f);
    EXPECT_EQ(p.star_twinkle, 0.3f);
    EXPECT_EQ(p.galactic_intensity, 1.5f);
    EXPECT_EQ(p.galactic_width, 0.4f);
    EXPECT_EQ(p.cloud_seed, 21);
    EXPECT_EQ(p.cloud_coverage, 0.55f);
    EXPECT_EQ(p.cloud_scale, 6.5f);
    EXPECT_EQ(p.cloud_softness, 0.15f);
    EXPECT_EQ(p.cloud_speed, -0.5f);
    EXPECT_EQ(p.cloud_detail, 3.0f);
    EXPECT_EQ(p.cloud_variance, 1.25f);
    EXPECT_EQ(p.mode, 4);
    EXPECT_NEAR(p.sun_direction.x, 1.0f, 1e-6f);  // on the horizon towards +X
    EXPECT_NEAR(p.sun_direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.moon_direction.y, -1.0f, 1e-6f);  // straight down
    EXPECT_FLOAT_EQ(p.horizon_color.r, 0.5f);
    EXPECT_FLOAT_EQ(p.horizon_color.g, 0.0f);
    EXPECT_FLOAT_EQ(p.zenith_color.g, 0.25f);
    EXPECT_FLOAT_EQ(p.zenith_color.r, 0.0f);
    EXPECT_FLOAT_EQ(p.galactic_color.r, 0.75f);
    EXPECT_FLOAT_EQ(p.galactic_color.b, 0.75f);
    EXPECT_FLOAT_EQ(p.cloud_color.r, 1.0f);
    EXPECT_FLOAT_EQ(p.cloud_color.g, 0.0f);
    // Fields no parameter sets keep the record's defaults.
    EXPECT_FLOAT_EQ(p.moon_color.r, 0.68f);
    EXPECT_FLOAT_EQ(p.sun_color.b, 0.72f);
}

}  // namespace
}  // namespace velmar::gamedev::engine::assets
