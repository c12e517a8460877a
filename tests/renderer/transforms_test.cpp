#include <gtest/gtest.h>

#include <cmath>

#include "renderer/camera.h"
#include "renderer/mesh_instance.h"
#include "renderer/transform.h"

namespace r = velmar::gamedev::renderer;
namespace core = velmar::gamedev::core;

namespace {

void expect_near(const core::vec3& got, const core::vec3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

constexpr float half_pi = 1.5707964f;

}  // namespace

TEST(TransformPoint, ScalesRotatesThenTranslates) {
    struct Case {
        r::transform t;
        core::vec3 p, want;
    } cases[] = {
        {{{1, 0, 0}, {0, 0, 0}, {2, 2, 2}}, {1, 1, 1}, {3, 2, 2}},
        {{{0, 0, 0}, {0, half_pi, 0}, {1, 1, 1}}, {1, 0, 0}, {0, 0, 1}},
        {{{0, 0, 0}, {half_pi, 0, 0}, {1, 1, 1}}, {0, 1, 0}, {0, 0, 1}},
        {{{0, 0, 0}, {0, 0, half_pi}, {1, 1, 1}}, {1, 0, 0}, {0, 1, 0}},
        // X first, then Y: (0, 1, 0) goes to (0, 0, 1), then about Y to (-1, 0, 0).
        {{{0, 0, 0}, {half_pi, half_pi, 0}, {1, 1, 1}}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) expect_near(r::transform_point(c.p, c.t), c.want);
}

TEST(WorldToCamera, LooksAlongTargetDirection) {
    r::camera cam;
    cam.position = {0, 0, -5};
    cam.target = {0, 0, 0};
    expect_near(r::world_to_camera({0, 0, 0}, cam), {0, 0, 5});
    expect_near(r::world_to_camera({1, 0, 0}, cam), {1, 0, 5});
    expect_near(r::world_to_camera({0, 1, 0}, cam), {0, 1, 5});
}

TEST(WorldToCamera, StraightDownUsesZAsReferenceUp) {
    r::camera cam;
    cam.position = {0, 10, 0};
    cam.target = {0, 0, 0};
    const core::vec3 below = r::world_to_camera({0, 3, 0}, cam);
    expect_near(below, {0, 0, 7});
    const core::vec3 side = r::world_to_camera({1, 0, 2}, cam);
    EXPECT_TRUE(std::isfinite(side.x) && std::isfinite(side.y) && std::isfinite(side.z));
    EXPECT_NEAR(side.z, 10.0f, 1e-5f);
}

TEST(WorldToCamera, TargetAtPositionMapsEverythingToOrigin) {
    r::camera cam;
    cam.position = {1, 2, 3};
    cam.target = {1, 2, 3};
    expect_near(r::world_to_camera({7, -4, 9}, cam), {0, 0, 0});
}

TEST(WorldToCamera, ExtraAnglesTurnTheView) {
    r::camera cam;  // at the origin looking down +z
    cam.yaw = half_pi;
    // Turning the forward axis about up by +90 degrees: +x world now straight ahead or behind.
    const core::vec3 p = r::world_to_camera({1, 0, 0}, cam);
    EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);

    r::camera rolled;
    rolled.roll = half_pi;
    const core::vec3 q = r::world_to_camera({0, 1, 0}, rolled);
    EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-5f);

    r::camera tiny;
    tiny.pitch = 0.0000005f;  // below the threshold: ignored
    expect_near(r::world_to_camera({0, 1, 2}, tiny), {0, 1, 2}, 0.0f);
}

// Rodrigues turns (v cos + k x v sin) worked by hand for quarter turns; the
// sign of each angle and the order yaw, pitch, roll all show in the result.
TEST(WorldToCamera, QuarterTurnsHaveTheirSignAndOrder) {
    struct Case {
        const char* what;
        float yaw, pitch, roll;
        core::vec3 world, want;
    } cases[] = {
        // Yaw about up (0, 1, 0): forward (0, 0, 1) turns to (1, 0, 0), right to (0, 0, -1).
        {"yaw", half_pi, 0, 0, {1, 0, 0}, {0, 0, 1}},
        {"yaw", half_pi, 0, 0, {0, 0, -1}, {1, 0, 0}},
        // Pitch about right (1, 0, 0): forward turns to (0, -1, 0), up to (0, 0, 1).
        {"pitch", 0, half_pi, 0, {0, -1, 0}, {0, 0, 1}},
        {"pitch", 0, half_pi, 0, {0, 0, 1}, {0, 1, 0}},
        // Roll about forward: up turns to (-1, 0, 0); right follows as cross(up, forward) = (0, 1, 0).
        {"roll", 0, 0, half_pi, {0, 1, 0}, {1, 0, 0}},
        {"roll", 0, 0, half_pi, {-1, 0, 0}, {0, 1, 0}},
        // Yaw first, then pitch about the turned right axis (0, 0, -1).
        {"yaw+pitch", half_pi, half_pi, 0, {0, -1, 0}, {0, 0, 1}},
        {"yaw+pitch", half_pi, half_pi, 0, {1, 0, 0}, {0, 1, 0}},
        {"yaw+pitch", half_pi, half_pi, 0, {0, 0, -1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        r::camera cam;  // at the origin looking down +z
        cam.yaw = c.yaw;
        cam.pitch = c.pitch;
        cam.roll = c.roll;
        SCOPED_TRACE(c.what);
        expect_near(r::world_to_camera(c.world, cam), c.want);
    }
}

TEST(MeshInstanceBounds, PlacedVerticesSpanTheWorldBox) {
    r::mesh m;
    for (core::vec3 p : {core::vec3{-1, -1, -1}, core::vec3{1, 1, 1}, core::vec3{0, 2, 0}}) {
        r::vertex_pcu v;
        v.position = p;
        m.vertices.push_back(v);
    }
    r::mesh_instance inst;
    inst.transform.position = {10, 0, 0};
    inst.transform.scale = {2, 1, 1};
    inst.update_world_bounds(m);
    expect_near(inst.world_bounds.min, {8, -1, -1});
    expect_near(inst.world_bounds.max, {12, 2, 1});
    expect_near(inst.world_bounds.size, {4, 3, 2});
    expect_near(inst.world_bounds.center, {10, 0.5f, 0});
}

TEST(MeshInstanceBounds, EmptyMeshGivesAllZeroBox) {
    r::mesh_instance inst;
    inst.world_bounds.min = {5, 5, 5};
    inst.update_world_bounds(r::mesh{});
    for (const core::vec3& v : {inst.world_bounds.min, inst.world_bounds.max, inst.world_bounds.size,
                                inst.world_bounds.center}) {
        expect_near(v, {0, 0, 0}, 0.0f);
    }
}
