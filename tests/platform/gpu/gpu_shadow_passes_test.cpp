/*
 * Checks the calculations that precede the shadow passes, on plain scene data and without a GPU
 * device. The scenes carry mesh bounds but no triangles, since the results depend on bounds,
 * transforms and lights. The cases follow the order of the work: map sizes, which point lights get
 * a cube slot, the box fitted around the scene for a directional light, and the bases of the six
 * cube faces. Expected values are worked out by hand from small round inputs, so a changed margin
 * or bound shows up as a changed number.
 */
#include "platform/gpu/gpu_shadow_passes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmar::gamedev::runtime {
namespace {

renderer::scene shadow_scene() {
    renderer::scene s;
    s.active_lighting = true;
    s.shadows = true;
    s.shadow_type = 1;
    return s;
}

renderer::scene_light light_of(int type, bool shadows) {
    renderer::scene_light l;
    l.type = type;
    l.casts_shadows = shadows;
    return l;
}

// Sets the bounds as given, without ordering them, so a lo above hi makes the invalid box that
// some cases need.
renderer::mesh box_mesh(core::vec3 lo, core::vec3 hi) {
    renderer::mesh m;
    m.bounds.min = lo;
    m.bounds.max = hi;
    return m;
}

TEST(GpuShadowPasses, MapSidesClampTheSceneSize) {
    struct size_case {
        int scene, directional, face;
    };
    // 200 tells the two ranges apart: it is below the directional minimum but a valid face side. A
    // negative size ends at both minimums.
    const size_case cases[] = {{100, 256, 128}, {8192, 4096, 1024}, {200, 256, 200}, {1024, 1024, 1024}, {-5, 256, 128}};
    for (const size_case& c : cases) {
        EXPECT_EQ(gpu_directional_map_side(c.scene), c.directional) << c.scene;
        EXPECT_EQ(gpu_point_face_side(c.scene), c.face) << c.scene;
    }
}

TEST(GpuShadowPasses, FiveShadowedPointLightsGiveFourSlotsInLightOrder) {
    renderer::scene s = shadow_scene();
    // Lights 0, 3, 5, 6 and 7 are shadowed point lights. Light 1 is directional, 2 casts no shadow
    // and 4 is of another type; 7 comes fifth and gets no slot.
    s.lights = {light_of(0, true), light_of(1, true), light_of(0, false), light_of(0, true), light_of(2, true),
                light_of(0, true), light_of(0, true), light_of(0, true)};
    const std::vector<int> slots = gpu_point_shadow_lights(s);
    EXPECT_EQ(slots, (std::vector<int>{0, 3, 5, 6}));
    // The table is the inverse of the slot list: light 5 is third in the list, so entry 5 holds
    // slot 2, and lights without a slot hold -1.
    EXPECT_EQ(gpu_point_shadow_slot_table(s.lights.size(), slots), (std::vector<int>{0, -1, -1, 1, -1, 2, 3, -1}));
    EXPECT_EQ(gpu_point_shadow_slot_table(3, {}), (std::vector<int>{-1, -1, -1}));
}

TEST(GpuShadowPasses, NoShadowDataUnlessLightingShadowsAndMapModeAreOn) {
    // Each round breaks just one of the three conditions and leaves lights and geometry valid, so
    // an empty result can only come from that condition.
    for (int off = 0; off < 3; ++off) {
        renderer::scene s = shadow_scene();
        if (off == 0) s.active_lighting = false;
        if (off == 1) s.shadows = false;
        if (off == 2) s.shadow_type = 2;
        s.lights = {light_of(0, true), light_of(1, true)};
        s.meshes = {box_mesh({-1, -1, -1}, {1, 1, 1})};
        s.instances.resize(1);
        EXPECT_TRUE(gpu_point_shadow_lights(s).empty()) << off;
        EXPECT_FALSE(fit_gpu_directional_shadow(s).valid) << off;
    }
}

TEST(GpuShadowPasses, DirectionalBoxWrapsEveryPlacedMeshWithItsMargins) {
    renderer::scene s = shadow_scene();
    renderer::scene_light sun = light_of(1, true);
    // The length of 3 checks that the direction is normalised, as the fitted forward must come out
    // with z = 1.
    sun.direction = {0, 0, 3};  // forward +z: right = +x... up = +y
    s.lights = {light_of(1, false), sun};
    s.meshes = {box_mesh({-1, -1, -1}, {1, 1, 1}), box_mesh({1, 0, 0}, {0, 1, 1})};  // the second box is invalid
    s.instances.resize(3);
    s.instances[0].transform.position = {10, 0, 0};
    s.instances[1].transform.position = {0, 0, 5};
    s.instances[1].transform.scale = {1, 2, 1};
    s.instances[2].mesh_index = 1;
    const gpu_directional_shadow_fit fit = fit_gpu_directional_shadow(s);
    ASSERT_TRUE(fit.valid);
    // The index refers to the scene's light list; light 0 is directional too but casts no shadow,
    // so it is passed over.
    EXPECT_EQ(fit.light_index, 1);
    EXPECT_NEAR(fit.forward.z, 1.0f, 1e-6f);
    EXPECT_NEAR(fit.right.x, 1.0f, 1e-6f);
    EXPECT_NEAR(fit.up.y, 1.0f, 1e-6f);
    // right spans -1..11 (extent 12, margin 0.48); up -2..2 (4, floor 0.25); forward -1..6 (7, floor 0.5).
    EXPECT_NEAR(fit.min_right, -1.48f, 1e-5f);
    // A range includes the margin on both sides: 12 + 2 * 0.48 = 12.96. Where the floor applies,
    // up gives 4 + 2 * 0.25 = 4.5 and forward 7 + 2 * 0.5 = 8.
    EXPECT_NEAR(fit.range_right, 12.96f, 1e-5f);
    EXPECT_NEAR(fit.min_up, -2.25f, 1e-5f);
    EXPECT_NEAR(fit.range_up, 4.5f, 1e-5f);
    EXPECT_NEAR(fit.min_forward, -1.5f, 1e-5f);
    EXPECT_NEAR(fit.range_forward, 8.0f, 1e-5f);
}

TEST(GpuShadowPasses, StraightDownLightUsesWorldZAsUp) {
    renderer::scene s = shadow_scene();
    renderer::scene_light sun = light_of(1, true);
    // This direction is parallel to world Y, whose cross product with it would be zero, so another
    // up axis is needed.
    sun.direction = {0, -1, 0};
    s.lights = {sun};
    s.meshes = {box_mesh({0, 0, 0}, {0, 0, 0})};  // a point: ranges fall to their floors
    s.instances.resize(1);
    const gpu_directional_shadow_fit fit = fit_gpu_directional_shadow(s);
    ASSERT_TRUE(fit.valid);
    EXPECT_NEAR(fit.right.x, 1.0f, 1e-6f);  // cross((0,0,1), (0,-1,0))
    EXPECT_NEAR(fit.up.z, 1.0f, 1e-6f);
    // With no extent, only the margins remain: 2 * 0.25 across and 2 * 0.5 along the light.
    EXPECT_EQ(fit.range_right, 0.5f);
    EXPECT_EQ(fit.range_forward, 1.0f);
}

TEST(GpuShadowPasses, NoDirectionalMapWithoutAContributingInstanceOrDirection) {
    renderer::scene s = shadow_scene();
    renderer::scene_light sun = light_of(1, true);
    sun.direction = {0, -1, 0};
    s.lights = {sun};
    // Instance 0 uses a box whose min x exceeds its max x, and instance 1 names a mesh that does
    // not exist, so neither adds to the fit.
    s.meshes = {box_mesh({1, 1, 1}, {0, 2, 2})};
    s.instances.resize(2);
    s.instances[1].mesh_index = 4;  // past the mesh list
    EXPECT_FALSE(fit_gpu_directional_shadow(s).valid);

    // One usable instance is enough; the other still points past the list.
    s.meshes[0] = box_mesh({0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(fit_gpu_directional_shadow(s).valid);
    // A zero vector has no direction to build a basis from.
    s.lights[0].direction = {0, 0, 0};
    EXPECT_FALSE(fit_gpu_directional_shadow(s).valid);
}

TEST(GpuShadowPasses, CubeFacesAreRightHandedBasesOfTheirAxes) {
    const auto& faces = gpu_cube_faces();
    const core::vec3 expected_forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        const gpu_cube_face& face = faces[static_cast<std::size_t>(f)];
        EXPECT_EQ(face.forward.x, expected_forward[f].x);
        EXPECT_EQ(face.forward.y, expected_forward[f].y);
        EXPECT_EQ(face.forward.z, expected_forward[f].z);
        EXPECT_NEAR(core::length(face.right), 1.0f, 1e-6f) << f;
        EXPECT_NEAR(core::dot(face.right, face.up), 0.0f, 1e-6f) << f;
        EXPECT_NEAR(core::dot(face.right, face.forward), 0.0f, 1e-6f) << f;
        // The product must equal right itself; a mirrored basis would give -1 here.
        const core::vec3 r = core::cross(face.up, face.forward);
        EXPECT_NEAR(core::dot(r, face.right), 1.0f, 1e-6f) << f;
    }
}

}  // namespace
}  // namespace velmar::gamedev::runtime
