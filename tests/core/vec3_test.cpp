/*
 * Pins down the vector arithmetic, the direction of the three rotations and the projection to
 * screen coordinates. Rotations and most normalised lengths are compared within 1e-6, as rounding
 * makes them inexact, while the projection and the operators must match exactly.
 */
#include "core/vec3.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace velmar::gamedev::core {
namespace {

void expect_near(const vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST(Vec3, RotationsAboutEachAxisByQuarterTurn) {
    const float q = std::numbers::pi_v<float> / 2.0f;
    // Rotation about y takes x to +z, the opposite of the right-hand rule that the x and z
    // rotations follow. Code that combines them depends on these signs.
    expect_near(rotate_y({1, 0, 0}, q), 0, 0, 1);
    expect_near(rotate_x({0, 1, 0}, q), 0, 0, 1);
    expect_near(rotate_z({1, 0, 0}, q), 0, 1, 0);
    // The other quarter turns fix the signs of the sine terms.
    expect_near(rotate_x({0, 0, 1}, q), 0, -1, 0);
    expect_near(rotate_y({0, 0, 1}, q), -1, 0, 0);
    expect_near(rotate_z({0, 1, 0}, q), -1, 0, 0);
    // Each rotation leaves its own axis alone.
    EXPECT_EQ(rotate_x({3, 0, 0}, 1.0f).x, 3.0f);
    EXPECT_EQ(rotate_y({0, 3, 0}, 1.0f).y, 3.0f);
    EXPECT_EQ(rotate_z({0, 0, 3}, 1.0f).z, 3.0f);
}

TEST(Vec3, ProjectionCentresTheViewAxisAndReadsDegreesAboveThePi) {
    const vec3 degrees = project_to_screen({0, 0, 5}, 1280, 720, 60.0f);
    // A point on the view axis lands at half the width and height, and its depth of 5 is passed
    // through as z.
    EXPECT_EQ(degrees, (vec3{640, 360, 5}));
    EXPECT_EQ(project_to_screen({0, 0, 5}, 1280, 720, 1.0471976f), (vec3{640, 360, 5}));

    // 3.2 is degrees (a narrow view, far from the centre), 3.1 radians (very wide).
    const float narrow = project_to_screen({1, 0, 5}, 100, 100, 3.2f).x;
    const float wide = project_to_screen({1, 0, 5}, 100, 100, 3.1f).x;
    EXPECT_GT(narrow, 400.0f);
    EXPECT_LT(wide, 51.0f);
}

TEST(Vec3, ProjectionClampsDepthBehindTheCamera) {
    // Zero would divide by zero and a negative depth would mirror the point, so both are raised to
    // 0.0001.
    for (float z : {0.0f, -3.0f}) {
        const vec3 p = project_to_screen({1, 1, z}, 200, 100, 60.0f);
        EXPECT_EQ(p.z, 0.0001f);
        EXPECT_EQ(p, project_to_screen({1, 1, 0.0001f}, 200, 100, 60.0f));
    }
}

TEST(Vec3, ProjectionFollowsTheWrittenOrderOfOperations) {
    const vec3 p{0.3f, -0.7f, 2.5f};
    const float aspect = 640.0f / 480.0f;
    const float f = 1.0f / std::tan(0.9f * 0.5f);
    const vec3 s = project_to_screen(p, 640, 480, 0.9f);
    // Compared exactly, so regrouping the float operations in the projection can fail here by a
    // last bit. Only x is divided by the aspect.
    EXPECT_EQ(s.x, (f * p.x / aspect / p.z + 1.0f) * 0.5f * 640.0f);
    EXPECT_EQ(s.y, (1.0f - f * p.y / p.z) * 0.5f * 480.0f);
    // y grows downwards: a point above the axis lands above the centre.
    EXPECT_LT(project_to_screen({0, 1, 5}, 640, 480, 60.0f).y, 240.0f);
}

TEST(Vec3, ProductsLengthAndNormalisation) {
    EXPECT_EQ(dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), (vec3{0, 0, 1}));
    EXPECT_EQ(cross({0, 1, 0}, {1, 0, 0}), (vec3{0, 0, -1}));
    EXPECT_EQ(length({3, 4, 12}), 13.0f);
    // A zero vector comes back as zero instead of the NaN that dividing by its length would give.
    EXPECT_EQ(normalize({0, 0, 0}), (vec3{0, 0, 0}));
    EXPECT_EQ(normalize({0, -7, 0}), (vec3{0, -1, 0}));
    // The squares are near 1e-40, where a float has lost much of its precision, yet the length
    // must still come out as 1.
    EXPECT_NEAR(length(normalize({1e-20f, 2e-20f, 0})), 1.0f, 1e-6f);
    EXPECT_NEAR(length(normalize({3, 5, 7})), 1.0f, 1e-6f);
}

TEST(Vec3, Operators) {
    vec3 a{1, 2, 3};
    EXPECT_EQ((a + vec3{1, 1, 1}), (vec3{2, 3, 4}));
    EXPECT_EQ((a - vec3{1, 1, 1}), (vec3{0, 1, 2}));
    EXPECT_EQ(a * 2.0f, (vec3{2, 4, 6}));
    EXPECT_EQ(2.0f * a, (vec3{2, 4, 6}));
    EXPECT_EQ(a / 2.0f, (vec3{0.5f, 1, 1.5f}));
    EXPECT_EQ(-a, (vec3{-1, -2, -3}));
    a += vec3{1, 1, 1};
    a *= 2.0f;
    EXPECT_EQ(a, (vec3{4, 6, 8}));
}

}  // namespace
}  // namespace velmar::gamedev::core
