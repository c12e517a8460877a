/*
 * Exercises mesh and its free helpers on a few hand-placed vertices: rotation, bounds, normals,
 * material assignment, bending, twirling, centring and copying. A typical test builds a mesh with
 * at() or single_triangle(), makes one call, then reads back positions, normals and the bounds.
 * The tests also pin down which calls refresh the derived state (bounds, base_position,
 * base_normal) and which leave it stale. Results that depend on pi go through expect_near, while
 * the others are compared exactly.
 */
#include "renderer/geometry/mesh.h"

#include <gtest/gtest.h>

#include "renderer/geometry/vec3_expect.h"

#include <cmath>
#include <numbers>

#include "core/pixel_data.h"

namespace velmar::gamedev::renderer {
namespace {

using core::vec3;

using testing::expect_near;

// Sets only the position; the other fields keep their defaults, so a test that depends on a normal
// must set it.
vertex_pcu at(float x, float y, float z) {
    vertex_pcu v;
    v.position = {x, y, z};
    return v;
}

// One triangle in the z = 0 plane, wound counter-clockwise seen from +z.
mesh single_triangle() {
    // The bounds are not refreshed here, and ComputeLeavesBaseNormalAndBounds relies on them still
    // being zero.
    mesh m;
    m.vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    triangle t;
    t.indices[0] = 0;
    t.indices[1] = 1;
    t.indices[2] = 2;
    m.triangles.push_back(t);
    return m;
}

TEST(RotateAboutAxis, QuarterTurnAndParallelVector) {
    const float half_pi = std::numbers::pi_v<float> / 2;
    // Fixes the sense of rotation: a positive angle about +z takes +x to +y.
    expect_near(rotate_about_axis({1, 0, 0}, {0, 0, 1}, half_pi), {0, 1, 0});
    // A vector along the axis keeps its length of 3 as well as its direction, whatever the angle.
    expect_near(rotate_about_axis({0, 0, 3}, {0, 0, 1}, 1.234f), {0, 0, 3});
}

TEST(Bounds, EmptyOneVertexAndInvertedBoxes) {
    mesh m;
    m.update_bounds();
    EXPECT_EQ(m.bounds.min, (vec3{0, 0, 0}));
    EXPECT_EQ(m.bounds.max, (vec3{0, 0, 0}));

    m.vertices = {at(1, 2, 3)};
    m.update_bounds();
    EXPECT_EQ(m.bounds.min, (vec3{1, 2, 3}));
    EXPECT_EQ(m.bounds.max, (vec3{1, 2, 3}));
    EXPECT_EQ(m.bounds.center, (vec3{1, 2, 3}));
    EXPECT_EQ(m.bounds.size, (vec3{0, 0, 0}));

    // Only x is inverted (1 > 0), yet the whole box must collapse to zero. The nines are stale
    // values, so a centre that was not rewritten would show.
    aabb inverted{{1, 0, 0}, {0, 5, 5}, {9, 9, 9}, {9, 9, 9}};
    inverted.update_extent_and_center();
    EXPECT_EQ(inverted.min, (vec3{0, 0, 0}));
    EXPECT_EQ(inverted.center, (vec3{0, 0, 0}));
}

TEST(Bounds, NanCoordinateIsIgnored) {
    mesh m;
    // NaN drops out per coordinate, not per vertex: x comes from the second vertex alone, but the
    // first still supplies y = 1 and z = 1 to the maximum.
    m.vertices = {at(std::nanf(""), 1, 1), at(2, -1, 0)};
    m.update_bounds();
    EXPECT_EQ(m.bounds.min, (vec3{2, -1, 0}));
    EXPECT_EQ(m.bounds.max, (vec3{2, 1, 1}));
}

TEST(Normals, RecalculateGivesUnitFaceNormalAndFallbacks) {
    mesh m = single_triangle();
    m.vertices.push_back(at(5, 5, 5));  // used by no triangle
    m.recalculate_normals();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.vertices[i].normal, (vec3{0, 0, 1}));
        EXPECT_EQ(m.vertices[i].base_normal, (vec3{0, 0, 1}));
    }
    EXPECT_EQ(m.vertices[3].normal, (vec3{0, 1, 0}));
    // Nothing had computed the bounds before, so this value shows that recalculate_normals
    // refreshes them too, counting the unused vertex.
    EXPECT_EQ(m.bounds.max, (vec3{5, 5, 5}));
}

TEST(Normals, DegenerateAndOutOfRangeTrianglesAreSkipped) {
    mesh m;
    // The points lie on one line, so the cross product of the edges is zero. With index 7 also out
    // of range, no face contributes and each vertex gets the +y fallback.
    m.vertices = {at(0, 0, 0), at(1, 1, 1), at(2, 2, 2)};
    triangle flat;
    flat.indices[0] = 0;
    flat.indices[1] = 1;
    flat.indices[2] = 2;
    triangle broken;
    broken.indices[0] = 0;
    broken.indices[1] = 1;
    broken.indices[2] = 7;
    m.triangles = {flat, broken};
    m.recalculate_normals();
    for (const vertex_pcu& v : m.vertices) {
        EXPECT_EQ(v.normal, (vec3{0, 1, 0}));
        EXPECT_EQ(v.base_normal, (vec3{0, 1, 0}));
    }
}

TEST(Normals, ComputeLeavesBaseNormalAndBounds) {
    mesh m = single_triangle();
    triangle dangling;
    dangling.indices[2] = 1000;  // skipped, never read
    m.triangles.push_back(dangling);
    // A marker value: unlike recalculate_normals, this call must not write base_normal.
    m.vertices[0].base_normal = {9, 9, 9};
    m.compute_vertex_normals();
    EXPECT_EQ(m.vertices[0].normal, (vec3{0, 0, 1}));
    EXPECT_EQ(m.vertices[0].base_normal, (vec3{9, 9, 9}));
    // Still the default box although the vertices reach 1, so callers needing bounds must update
    // them separately.
    EXPECT_EQ(m.bounds.max, (vec3{0, 0, 0}));
}

TEST(AssignTriangleMaterial, CopiesCornersAndSkipsInvalidEntries) {
    mesh m = single_triangle();
    triangle dangling;
    dangling.indices[0] = 0;
    dangling.indices[1] = 1;
    dangling.indices[2] = 9;
    m.triangles.push_back(dangling);

    // Entry 5 is past the two triangles and entry 1 has a corner index of 9, so neither adds
    // vertices or changes a slot.
    m.assign_triangle_material({5, 1}, 2, {10, 20, 30, 40});
    EXPECT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.triangles[1].material_slot, 0);

    m.assign_triangle_material({0}, 3, {10, 20, 30, 40});
    // The three corners are appended as copies at 3 to 5 and the triangle is pointed at them,
    // which keeps the new colour off vertices shared with other triangles.
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.triangles[0].indices[0], 3u);
    EXPECT_EQ(m.triangles[0].indices[1], 4u);
    EXPECT_EQ(m.triangles[0].indices[2], 5u);
    EXPECT_EQ(m.triangles[0].material_slot, 3);
    EXPECT_EQ(m.vertices[4].color, (color_u8{10, 20, 30, 40}));
    EXPECT_EQ(m.vertices[4].position, (vec3{1, 0, 0}));
    EXPECT_EQ(m.vertices[1].color, (color_u8{}));  // the original stays for other users
}

TEST(Bend, RefusesAndNoOps) {
    mesh m = single_triangle();
    const mesh before = m;
    EXPECT_FALSE(m.bend({0, 0, 0}, {0, 0, 0}, 1.0f));
    EXPECT_FALSE(m.bend({0, 0, 0}, {1, 0, 0}, std::nanf("")));
    EXPECT_FALSE(m.bend({0, 0, 0}, {INFINITY, 0, 0}, 1.0f));
    // Zero curvature is a valid request that changes nothing, so it reports success, unlike the
    // zero, NaN and infinite arguments above. The loop below covers all four calls.
    EXPECT_TRUE(m.bend({0, 0, 0}, {1, 0, 0}, 0.0f));
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        EXPECT_EQ(m.vertices[i].position, before.vertices[i].position);
        EXPECT_EQ(m.vertices[i].normal, before.vertices[i].normal);
    }
}

TEST(Bend, XAxisCurvesTowardPlusY) {
    const float k = 0.5f;
    const vec3 center{1, 2, 3};
    mesh m;
    // The distance along x is pi / (2 * 0.5) = pi, so the bend angle is 0.5 * pi, a quarter circle
    // of radius 1 / k = 2. The point therefore ends at the centre plus (2, 2, 0), which is (3, 4,
    // 3).
    m.vertices = {at(center.x + std::numbers::pi_v<float> / (2 * k), center.y, center.z)};
    ASSERT_TRUE(m.bend(center, {1, 0, 0}, k));
    expect_near(m.vertices[0].position, {center.x + 1 / k, center.y + 1 / k, center.z}, 1e-4f);
    // The bent shape becomes the new base pose.
    EXPECT_EQ(m.vertices[0].base_position, m.vertices[0].position);
}

TEST(Bend, LongDirectionActsAsUnitAndUsesXReference) {
    // Direction along y: the reference switches to x, so b = (0, 0, -1), n = (1, 0, 0).
    mesh a;
    mesh b;
    a.vertices = b.vertices = {at(0.3f, 1.0f, 0.2f), at(-0.4f, 2.0f, 0.1f)};
    ASSERT_TRUE(a.bend({0, 0, 0}, {0, 2, 0}, 0.7f));
    ASSERT_TRUE(b.bend({0, 0, 0}, {0, 1, 0}, 0.7f));
    // Exact equality holds only if the direction is normalised before distances are measured along
    // it; a length of 2 would otherwise alter the bend.
    for (std::size_t i = 0; i < a.vertices.size(); ++i) EXPECT_EQ(a.vertices[i].position, b.vertices[i].position);

    mesh c;
    // A quarter circle of radius 1: one unit along y and one toward n, giving (1, 1, 0).
    c.vertices = {at(0, std::numbers::pi_v<float> / 2, 0)};
    ASSERT_TRUE(c.bend({0, 0, 0}, {0, 1, 0}, 1.0f));
    expect_near(c.vertices[0].position, {1, 1, 0});
}

TEST(Twirl, KeepsAxisAndTurnsByAxialDistance) {
    mesh m;
    // The last argument of twirl is an angle per unit of distance along the axis, so both points,
    // at height 2, turn equally; the one on the axis has no radius to swing.
    m.vertices = {at(0, 2, 0), at(1, 2, 0)};
    ASSERT_TRUE(m.twirl({0, 0, 0}, {0, 1, 0}, std::numbers::pi_v<float> / 4));
    expect_near(m.vertices[0].position, {0, 2, 0});
    // s = 2, angle = pi/2 about +y: (1, 0, 0) goes to (0, 0, -1).
    expect_near(m.vertices[1].position, {0, 2, -1});
    EXPECT_FALSE(m.twirl({0, 0, 0}, {0, 0, 0}, 1.0f));
}

TEST(CenterAtOrigin, MovesBoxCentreToOrigin) {
    mesh empty;
    EXPECT_FALSE(empty.center_at_origin());

    mesh m;
    // The box centre is (1, 2, 3), and subtracting it gives (-1, -2, -3) and (1, 2, 3). The bounds
    // were never updated beforehand, so the call cannot depend on the caller having done it.
    m.vertices = {at(0, 0, 0), at(2, 4, 6)};
    m.vertices[0].normal = {0, 0, 1};
    ASSERT_TRUE(m.center_at_origin());
    EXPECT_EQ(m.vertices[0].position, (vec3{-1, -2, -3}));
    EXPECT_EQ(m.vertices[1].base_position, (vec3{1, 2, 3}));
    EXPECT_EQ(m.vertices[0].normal, (vec3{0, 0, 1}));
    EXPECT_EQ(m.bounds.center, (vec3{0, 0, 0}));
}

TEST(MeshValue, DefaultsAndCopiesShareTexturePixels) {
    mesh m;
    EXPECT_EQ(m.shading_model, 0);
    EXPECT_EQ(m.fake_phong_intensity, 1.0f);
    EXPECT_TRUE(m.fake_phong_per_pixel);
    EXPECT_EQ(m.texture, nullptr);

    auto pixels = std::make_shared<core::pixel_data>();
    m.texture_owner = pixels;
    m.texture = pixels.get();
    const mesh copy = m;
    EXPECT_EQ(copy.texture, pixels.get());
    // The three owners are pixels, m.texture_owner and copy.texture_owner. The raw texture pointer
    // adds no count, so a mesh keeps its pixels alive only through texture_owner.
    EXPECT_EQ(pixels.use_count(), 3);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
