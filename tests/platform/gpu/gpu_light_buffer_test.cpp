/*
 * Pins down how scene lights are turned into entries for the GPU's light list, using CPU-side
 * calls alone, so no device is needed. One function picks how many entries to reserve for a light
 * count; the other rewrites a caller's vector from the scene's lights and a table of shadow slots
 * indexed by light. The expected values show which float of each four-float row holds which light
 * property.
 */
#include "platform/gpu/gpu_light_buffer.h"

#include <gtest/gtest.h>

namespace velmar::gamedev::runtime {
namespace {

// Three lights reserve 4 entries and five reserve 8, while an exact power such as 4 stays as it
// is. Zero lights still reserve one, in step with the single entry packed for an empty scene.
TEST(GpuLightBuffer, CapacityIsOneBelowTwoLightsElseThePowerOfTwoAbove) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {1000, 1024}};
    for (const auto& [lights, capacity] : cases) EXPECT_EQ(gpu_light_buffer_capacity(lights), capacity) << lights;
}

TEST(GpuLightBuffer, EntriesCarryEveryFieldAndTheShadowSlot) {
    renderer::scene s;
    renderer::scene_light spot;
    spot.type = 2;
    spot.position = {1, 2, 3};
    spot.direction = {0, 0, -2};
    spot.color = {255, 51, 0, 7};
    spot.intensity = 1.5f;
    spot.radius = 4.0f;
    spot.decay = 2.0f;
    spot.inner_angle = 0.2f;
    spot.outer_angle = 0.4f;
    spot.ambient = 0.3f;
    spot.shininess = 16.0f;
    spot.wrap = 0.5f;
    spot.casts_shadows = true;
    renderer::scene_light point;  // type 0, radius 0: far distance and probe spread at their floors
    point.casts_shadows = true;
    renderer::scene_light odd;  // an unknown type lights as a point light
    odd.type = 7;
    odd.radius = 100.0f;
    s.lights = {spot, point, odd};

    std::vector<gpu_light_data> out;
    pack_gpu_lights(s, {-1, 2}, out);  // the table is shorter than the list: the third light has no slot
    ASSERT_EQ(out.size(), 3u);
    const gpu_light_data& a = out[0];
    EXPECT_EQ(a.position_type[3], 2.0f);
    EXPECT_EQ(a.position_type[2], 3.0f);
    // The direction goes in at its given length: z stays -2 and is not normalised here.
    EXPECT_EQ(a.direction_radius[2], -2.0f);
    EXPECT_EQ(a.direction_radius[3], 4.0f);
    // Colour bytes are scaled to 0..1, so 51 / 255 gives 0.2.
    EXPECT_FLOAT_EQ(a.color_intensity[1], 0.2f);
    EXPECT_EQ(a.color_intensity[3], 1.5f);
    EXPECT_EQ(a.params[0], 0.2f);
    EXPECT_EQ(a.params[1], 0.4f);
    EXPECT_EQ(a.params[2], 0.3f);
    EXPECT_EQ(a.params[3], 16.0f);
    EXPECT_EQ(a.params2[0], 0.5f);
    EXPECT_EQ(a.params2[1], 2.0f);
    EXPECT_EQ(a.params2[2], 1.0f);
    EXPECT_EQ(a.shadow[0], -1.0f);
    EXPECT_EQ(a.shadow[1], 6.0f);
    EXPECT_FLOAT_EQ(a.shadow[2], 0.05f);
    EXPECT_EQ(a.shadow[3], 0.0f);

    const gpu_light_data& b = out[1];
    EXPECT_EQ(b.shadow[0], 2.0f);
    EXPECT_EQ(b.shadow[1], 0.25f);
    EXPECT_FLOAT_EQ(b.shadow[2], 0.03f);
    EXPECT_EQ(b.shadow[3], 1.0f);

    const gpu_light_data& c = out[2];
    // Type 7 is stored as 0, the point light's type.
    EXPECT_EQ(c.position_type[3], 0.0f);
    EXPECT_EQ(c.shadow[0], -1.0f);
    EXPECT_FLOAT_EQ(c.shadow[2], 0.12f);
}

TEST(GpuLightBuffer, AnEmptySceneStillUploadsOneZeroEntry) {
    renderer::scene s;
    // The vector arrives with five entries and a stale 9, so packing must both shrink it and clear
    // what it keeps.
    std::vector<gpu_light_data> out(5);
    out[0].position_type[0] = 9.0f;
    pack_gpu_lights(s, {}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].position_type[0], 0.0f);
    EXPECT_EQ(out[0].shadow[3], 0.0f);
}

}  // namespace
}  // namespace velmar::gamedev::runtime
