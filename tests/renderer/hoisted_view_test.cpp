/*
 * Checks that view, projection and rotation values computed once and reused give the same floats,
 * bit for bit, as the forms that take the whole camera, view or transform on each call. A shared
 * table of points runs through both forms over ordinary, extreme and NaN inputs. Agreement alone
 * would miss a change made to both forms at once, so one test also repeats the projection
 * arithmetic by hand and another compares against stored results.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/vec3.h"
#include "renderer/camera.h"
#include "renderer/transform.h"

namespace r = velmar::gamedev::renderer;
namespace core = velmar::gamedev::core;

namespace {

// Bit patterns, so NaN results and signed zeros must match too.
void expect_same_bits(const core::vec3& got, const core::vec3& want) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.x), std::bit_cast<std::uint32_t>(want.x));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.y), std::bit_cast<std::uint32_t>(want.y));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.z), std::bit_cast<std::uint32_t>(want.z));
}

const core::vec3 points[] = {
    {0, 0, 0},          {1, 2, 3},         {-7.25f, 0.1f, 19.0f}, {1e-7f, -1e-7f, 0.0001f}, {3e4f, -2e4f, 1e5f},
    {0.3f, 0.7f, -5.0f}, {-0.0f, 0.0f, 2.0f}, {123.456f, -78.9f, 0.05f},
};

}  // namespace

// Per-vertex loops reuse one basis; every point must come out exactly as from the per-call form.
TEST(HoistedView, CameraBasisMatchesPerCallBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Element 0 keeps the default camera, and the entries below change one or two fields of it,
    // except element 5, which sets them together.
    r::camera cams[12];
    cams[1].position = {1, 2, 3};
    cams[1].target = {4, -1, 9};
    cams[2].yaw = 0.7f;
    cams[3].pitch = -1.3f;
    cams[4].roll = 3.0f;
    cams[5] = {{-3, 5, 2}, {0.5f, 0.25f, -8}, 2.5f, -0.4f, 1.1f, 60.0f, 0.1f};
    cams[6].target = {0, 10, 0};  // straight up: the other up axis
    cams[7].target = {0.0001f, -10, 0};
    cams[8].yaw = 0.0000005f;  // below the rotation threshold
    cams[9].pitch = 100.0f;    // many turns
    cams[10].target = cams[10].position;  // no direction at all
    cams[11].roll = nan;
    for (const r::camera& cam : cams) {
        const r::camera_basis basis = r::make_camera_basis(cam);
        // The basis is built once per camera and used for the whole table, as a vertex loop would,
        // while the second call starts again from the camera.
        for (const core::vec3& p : points) expect_same_bits(r::world_to_camera(p, basis), r::world_to_camera(p, cam));
    }
}

TEST(HoistedView, ScreenProjectionMatchesPerCallBitForBit) {
    struct View {
        int width, height;
        float fov;
    } views[] = {
        {1280, 720, 60.0f},     // degrees
        {64, 64, 3.14159f},     // radians: the rule is strictly above
        {64, 64, 3.1416f},      // just above: degrees
        {16, 48, 1.0471976f},   // radians
        {640, 480, 0.9f},       {1, 1, 179.0f}, {333, 17, 0.0001f}, {100, 100, 3.2f},
    };
    for (const View& v : views) {
        const core::screen_projection projection = core::make_screen_projection(v.width, v.height, v.fov);
        for (const core::vec3& p : points) {
            const core::vec3 per_call = core::project_to_screen(p, v.width, v.height, v.fov);
            // This compares the two forms with each other; the block below then ties the per-call
            // form to a written-out formula.
            expect_same_bits(core::project_to_screen(p, projection), per_call);

            // The float order both forms must keep: aspect divided out before z.
            const float w = static_cast<float>(v.width);
            const float h = static_cast<float>(v.height);
            // A field of view above 3.14159 is read as degrees: 60 becomes about 1.0472 radians,
            // while 3.14159 itself stays as it is.
            const float fov = v.fov > 3.14159f ? v.fov * 0.0174533f : v.fov;
            const float f = 1.0f / std::tan(fov * 0.5f);
            // Depth is raised to at least 0.0001 before the division, and the raised value is also
            // what comes back as z, so a point at z = -5 returns 0.0001.
            const float z = p.z < 0.0001f ? 0.0001f : p.z;
            // For 1280 x 720 at 60 degrees, f is about 1.732, so the point (1, 2, 3) lands near x
            // = 847.8 and y = -55.7. Regrouping the divisions can change the last bit and fail the
            // comparison.
            expect_same_bits(per_call, {(f * p.x / (w / h) / z + 1.0f) * 0.5f * w, (1.0f - f * p.y / z) * 0.5f * h, z});
        }
    }
}

// Values the per-call forms gave before the per-view parts were split out; any change in
// the float order shows here, in both forms.
TEST(HoistedView, KeepsThePinnedBits) {
    r::camera turned{{-3, 5, 2}, {0.5f, 0.25f, -8}, 2.5f, -0.4f, 1.1f, 60.0f, 0.1f};
    r::camera down;
    down.target = {0.0001f, -10, 0};
    r::camera spun;
    spun.pitch = 100.0f;
    const core::vec3 a{-7.25f, 0.1f, 19.0f};
    const core::vec3 b{123.456f, -78.9f, 0.05f};
    struct Case {
        const r::camera* cam;
        // The expected values are hexadecimal float literals, which spell out the exact binary
        // value, so no decimal rounding comes between the pinned result and the comparison.
        core::vec3 p, want;
    } cases[] = {
        {&turned, a, {-0x1.169068p+3f, -0x1.e7051cp+3f, 0x1.3754e8p+2f}},
        {&turned, b, {0x1.41647cp+4f, -0x1.75bbf6p+5f, -0x1.1dfe8cp+7f}},
        {&down, a, {-0x1.cffffcp+2f, 0x1.3p+4f, -0x1.99e5ap-4f}},
        {&down, b, {0x1.edd224p+6f, 0x1.99999ap-5f, 0x1.3b9adep+6f}},
        {&spun, a, {-0x1.dp+2f, -0x1.311c64p+3f, 0x1.06f482p+4f}},
        {&spun, b, {0x1.edd2f2p+6f, -0x1.103fc6p+6f, -0x1.3f45e8p+5f}},
    };
    // The camera looking almost straight down shows what the numbers mean: world z becomes camera
    // y, so 19 comes back as 0x1.3p+4, and depth is close to minus world y.
    for (const Case& c : cases) {
        expect_same_bits(r::world_to_camera(c.p, *c.cam), c.want);
        expect_same_bits(r::world_to_camera(c.p, r::make_camera_basis(*c.cam)), c.want);
    }
    // Scale, rotation and translation are all different from their neutral values here, so a
    // changed order of the three steps would change the pinned bits.
    const r::transform placed{{1.5f, -2, 0.25f}, {0.3f, -1.2f, 2.9f}, {2, 0.5f, -3}};
    const core::vec3 moved{0x1.9e9c04p+5f, -0x1.fcc5e8p+4f, -0x1.7d90f8p+2f};
    expect_same_bits(r::transform_point(a, placed), moved);
    expect_same_bits(r::transform_point(a, placed, r::make_rotation_terms(placed.rotation)), moved);
    const r::transform spun_far{{0, 0, 0}, {100.0f, -250.5f, 7.0f}, {1, 1, 1}};
    const core::vec3 turned_far{0x1.55e714p+6f, -0x1.f734fp+3f, 0x1.d7d13ep+6f};
    expect_same_bits(r::transform_point(b, spun_far), turned_far);
    expect_same_bits(r::transform_point(b, spun_far, r::make_rotation_terms(spun_far.rotation)), turned_far);

    const core::vec3 degrees{0x1.81cb0ep+5f, 0x1.b79748p+2f, 0x1.3p+4f};
    expect_same_bits(core::project_to_screen(a, 333, 17, 3.1416f), degrees);
    expect_same_bits(core::project_to_screen(a, core::make_screen_projection(333, 17, 3.1416f)), degrees);
    const core::vec3 radians{0x1.2b94p+20f, 0x1.7eef4p+19f, 0x1.99999ap-5f};
    expect_same_bits(core::project_to_screen(b, 640, 480, 0.9f), radians);
    expect_same_bits(core::project_to_screen(b, core::make_screen_projection(640, 480, 0.9f)), radians);
}

// Vertex loops reuse one set of rotation terms per instance.
TEST(HoistedView, RotationTermsMatchPerCallBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const core::vec3 rotations[] = {
        {0, 0, 0}, {0.3f, -1.2f, 2.9f}, {1.5707964f, 3.1415927f, -1.5707964f}, {100.0f, -250.5f, 7.0f},
        {1e-7f, 0, -1e-7f}, {nan, 0.5f, 0.5f},
    };
    for (const core::vec3& rotation : rotations) {
        // The transform takes the same rotation the terms were built from; the two must agree,
        // because the overload with terms receives both.
        const r::transform t{{1.5f, -2, 0.25f}, rotation, {2, 0.5f, -3}};
        const r::rotation_terms terms = r::make_rotation_terms(rotation);
        for (const core::vec3& p : points) {
            expect_same_bits(r::transform_point(p, t, terms), r::transform_point(p, t));
            // The turn goes about X, then Y, then Z. Rotations do not commute, so the combined
            // form has to keep this order as well as the rounding of the three separate calls.
            const core::vec3 per_call =
                core::rotate_z(core::rotate_y(core::rotate_x(p, rotation.x), rotation.y), rotation.z);
            expect_same_bits(r::rotate_xyz(p, terms), per_call);
        }
    }
}
