/*
 * Checks the constants that describe a frame and an instance to the GPU scene program, and the
 * test that decides whether a scene can be shaded there at all. The frame fill takes camera, fog
 * and light count; the instance fill then adds shading stage and material rows to the same struct.
 * The tests read the floats back on the CPU and need no device. Several cases fix the fallbacks
 * that keep the GPU in line with the software renderer.
 */
#include "platform/gpu/gpu_scene_shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/owned_pixels.h"
#include "renderer/lighting_system.h"

namespace velmar::gamedev::runtime {
namespace {

renderer::scene one_mesh_scene(int model) {
    renderer::scene s;
    s.meshes.resize(1);
    s.meshes[0].shading_model = model;
    s.instances.resize(1);
    return s;
}

TEST(GpuSceneShading, FrameRowsComeFromCameraAndScene) {
    renderer::scene s = one_mesh_scene(0);
    s.active_lighting = true;
    s.lights.resize(3);
    s.ambient = {0.1f, 0.2f, 0.3f};
    s.fog_enabled = true;
    s.fog_color = {10, 20, 30};
    renderer::camera cam;
    cam.position = {0, 0, -5};
    cam.target = {0, 0, 0};
    cam.fov = 90.0f;  // degrees
    // Below the smallest near distance, so the fill is expected to raise it to 0.001.
    cam.near = 0.0001f;
    gpu_scene_constants c;
    c.shadow_ranges[3] = 1.0f;  // a stale shadow row is cleared by the frame fill
    fill_gpu_scene_frame(c, cam, s, 320, 180);
    // A field of view of 90 degrees gives 1 / tan(45°) = 1: the row holds the projection scale,
    // not the angle.
    EXPECT_NEAR(c.camera_position_fov[3], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c.camera_right_aspect[3], 320.0f / 180.0f);
    EXPECT_EQ(c.camera_up_near[3], 0.001f);
    EXPECT_EQ(c.camera_forward_far[2], 1.0f);
    EXPECT_EQ(c.camera_forward_far[3], 10000.0f);
    EXPECT_EQ(c.scene_ambient_light_count[3], 3.0f);
    // Fog colour stays in byte units, 0 to 255, while the ambient colour was given as fractions.
    EXPECT_EQ(c.fog_color_enabled[1], 20.0f);
    EXPECT_EQ(c.fog_color_enabled[3], 1.0f);
    EXPECT_EQ(c.shadow_ranges[3], 0.0f);

    s.active_lighting = false;
    // Small values count as radians, so this gives 1 / tan(0.5), about 1.83, rather than the scale
    // for one degree.
    cam.fov = 1.0f;  // radians
    // A height of zero is treated as one, so the aspect is 10 / 1 instead of a division by zero.
    fill_gpu_scene_frame(c, cam, s, 10, 0);
    // The scene still holds three lights; switching lighting off is what makes the count zero.
    EXPECT_EQ(c.scene_ambient_light_count[3], 0.0f);
    EXPECT_NEAR(c.camera_position_fov[3], 1.0f / std::tan(0.5f), 1e-5f);
    EXPECT_EQ(c.camera_right_aspect[3], 10.0f);
}

// Where the lights are folded in, per shading model and instance flags, as the software decides.
TEST(GpuSceneShading, LightingStageFollowsTheSoftwarePlan) {
    struct stage_case {
        int model;
        bool per_pixel, unlit, lighting, shadows, caster_in_reach;
        int specular_mode, stage;
        float lit;
    };
    // Unlit instances and scenes without lighting take the per-pixel stage with the lit flag at 0.
    // Shadows move model 3 from vertex to pixel lighting, but just when a caster reaches the
    // instance.
    const stage_case cases[] = {
        {1, false, false, true, false, false, 0, gpu_light_per_face, 1},
        {2, false, false, true, false, false, 1, gpu_light_per_vertex, 1},
        {3, false, false, true, false, false, 2, gpu_light_per_vertex, 1},
        {4, false, false, true, false, false, 2, gpu_light_per_pixel, 1},
        {3, true, false, true, false, false, 2, gpu_light_per_pixel, 1},
        {3, false, true, true, false, false, 2, gpu_light_per_pixel, 0},
        {3, false, false, false, false, false, 2, gpu_light_per_pixel, 0},
        {3, false, false, true, true, true, 2, gpu_light_per_pixel, 1},
        {3, false, false, true, true, false, 2, gpu_light_per_vertex, 1},
        {0, false, false, true, false, false, 2, gpu_light_per_vertex, 1},  // the scene default, 3
    };
    for (const stage_case& k : cases) {
        renderer::scene s = one_mesh_scene(k.model);
        s.active_lighting = k.lighting;
        renderer::scene_light l;
        l.casts_shadows = true;
        l.radius = 1.0f;
        // The instance's box spans -1 to 1, so a caster at the origin is inside it and one at x =
        // 100 with radius 1 is out of reach.
        l.position = k.caster_in_reach ? core::vec3{0, 0, 0} : core::vec3{100, 0, 0};
        s.lights = {l};
        renderer::mesh_instance& inst = s.instances[0];
        inst.per_pixel_shading = k.per_pixel;
        inst.unlit = k.unlit;
        inst.world_bounds.min = {-1, -1, -1};
        inst.world_bounds.max = {1, 1, 1};
        inst.world_bounds.size = {2, 2, 2};
        const std::vector<renderer::PreparedLight> prepared = renderer::LightingSystem{}.prepare_lights(s);
        gpu_scene_constants c{};
        fill_gpu_scene_instance(c, s, prepared, inst, k.shadows);
        EXPECT_EQ(c.shading_parameters[0], static_cast<float>(k.specular_mode)) << k.model;
        EXPECT_EQ(c.shading_parameters[1], static_cast<float>(k.stage)) << k.model << " " << k.per_pixel;
        EXPECT_EQ(c.shading_parameters[2], k.lit) << k.model;
        // Without the prepared list the same plan comes out.
        gpu_scene_constants d{};
        fill_gpu_scene_instance(d, s, inst, k.shadows);
        // Both structs start zeroed, so rows the fill leaves alone compare equal and a byte
        // comparison covers the whole struct.
        EXPECT_EQ(std::memcmp(&c, &d, sizeof(c)), 0) << k.model << " " << k.per_pixel;
    }
}

TEST(GpuSceneShading, MaterialRowsOnlyClaimImagesThatExist) {
    renderer::scene s = one_mesh_scene(3);
    renderer::mesh_instance& inst = s.instances[0];
    // One below opaque, to show that alpha is divided by 255 and not rounded up to 1.
    inst.alpha = 254;
    inst.double_sided = true;
    inst.material.shader_kind = 2;
    inst.material.mix = 0.7f;
    inst.material.caustics_enabled = true;
    // The pointer is set but the image is empty, so a null check alone would wrongly switch
    // caustics on.
    inst.material.caustics_texture = std::make_shared<core::pixel_data>();  // no pixels
    gpu_scene_constants c{};
    fill_gpu_scene_instance(c, s, {}, inst, false);
    EXPECT_EQ(c.material_parameters[2], 0.0f);  // no environment image: no reflection
    EXPECT_EQ(c.material_parameters[3], 0.0f);
    EXPECT_FLOAT_EQ(c.transform_scale_alpha[3], 254.0f / 255.0f);
    EXPECT_EQ(c.shading_parameters[3], 1.0f);

    auto image = core::make_shared_pixels(2, 2);
    inst.material.env_texture = image;
    inst.material.caustics_texture = image;
    fill_gpu_scene_instance(c, s, {}, inst, false);
    EXPECT_FLOAT_EQ(c.material_parameters[2], 0.7f);
    EXPECT_EQ(c.material_parameters[3], 1.0f);
}

TEST(GpuSceneShading, ProceduralCallbacksAndFakePhongStayInSoftware) {
    renderer::scene s = one_mesh_scene(3);
    EXPECT_TRUE(gpu_can_shade(s));
    s.instances[0].shader = [](const core::fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                               std::uint8_t&) {};
    EXPECT_FALSE(gpu_can_shade(s));
    s.instances[0].material.shader_kind = 2;  // a material wins over the callback, as in software
    EXPECT_TRUE(gpu_can_shade(s));

    renderer::scene p = one_mesh_scene(4);
    // With lighting active, model 4 and a fake phong image together rule the GPU out. Changing
    // just the model to 3 below makes the same scene acceptable.
    p.active_lighting = true;
    p.fake_phong_texture_owner = core::make_shared_pixels(2, 2);
    EXPECT_FALSE(gpu_can_shade(p));
    p.meshes[0].shading_model = 3;
    EXPECT_TRUE(gpu_can_shade(p));
}

}  // namespace
}  // namespace velmar::gamedev::runtime
