// The lit spans on every vector path the processor has must give, pixel for pixel, the bytes
// of the one-pixel path (normal, evaluate_lighting, apply_lighting_to), awkward pixels included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "core/owned_pixels.h"
#include "render_test_target.h"
#include "renderer/camera.h"
#include "renderer/lighting_evaluate.h"
#include "renderer/lit_span.h"
#include "renderer/material_state.h"
#include "renderer/normalize_or.h"
#include "renderer/scene.h"
#include "renderer/triangle_shading.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::renderer {
namespace {

// Builds the light list by hand, already in prepared form, so directions are unit vectors and
// `to_light` and `direction` are set as opposites here. Fields not assigned keep the defaults of
// `PreparedLight`. The five lights mix positioned, spot and directional ones, with and without a
// highlight, so lanes of one register take different branches under one light. Several tests share
// the list, so a change to a value here changes what all of them cover.
std::vector<PreparedLight> awkward_lights() {
    std::vector<PreparedLight> lights(5);
    PreparedLight& point = lights[0];  // ranged, with ambient and a highlight
    point.position = {0.5f, 2.0f, 1.0f};
    point.color = {1.0f, 0.8f, 0.6f};
    point.intensity = 1.3f;
    point.radius = 1.0f;
    point.decay = 3.0f;
    point.range = 4.0f;
    point.ambient = 0.2f;
    point.shininess = 40.0f;
    point.wrap = 0.3f;
    // In the first test corner 0 of the surface is also at (0, 0, 0). A pixel with weights (1, 0,
    // 0) then has a zero-length vector to this light, the case where a direction cannot be had by
    // plain division.
    PreparedLight& spot = lights[1];  // sits on a corner of the triangle
    spot.is_spot = true;
    spot.position = {0.0f, 0.0f, 0.0f};
    spot.direction = core::normalize(core::vec3{0.2f, -1.0f, 0.1f});
    spot.color = {0.3f, 0.5f, 1.0f};
    spot.intensity = 2.0f;
    spot.cos_inner = 0.95f;
    spot.cos_outer = 0.6f;
    spot.shininess = 300.0f;
    PreparedLight& sun = lights[2];
    sun.is_directional = true;
    sun.direction = core::normalize(core::vec3{-0.3f, -1.0f, 0.4f});
    sun.to_light = -sun.direction;
    sun.color = {0.9f, 0.9f, 0.7f};
    sun.intensity = 0.8f;
    sun.shininess = 8.0f;
    PreparedLight& dull = lights[3];  // no highlight, overbright
    dull.position = {-1.0f, 1.0f, -2.0f};
    dull.color = {1.0f, 1.0f, 1.0f};
    dull.intensity = 5.0f;
    PreparedLight& faded = lights[4];  // directional, three quarters through its fall-off everywhere
    faded.is_directional = true;
    faded.to_light = core::normalize(core::vec3{0.5f, 1.0f, 0.2f});
    faded.direction = -faded.to_light;
    faded.color = {0.4f, 0.7f, 0.5f};
    faded.intensity = 1.5f;
    faded.radius = -0.5f;
    faded.decay = 2.0f;
    faded.range = 1.5f;
    faded.ambient = 0.3f;
    faded.shininess = 20.0f;
    return lights;
}

// Screen triangles for the span walk: whole and partial groups of pixels, far corners, a
// translucent corner.
struct triangle_case {
    // `x`, `y` and `z` serve twice in `lit_triangle`: as the screen position with its depth, and
    // scaled down as the world position. `alpha` goes to corner 1 alone; the other two corners
    // stay at 255, so 128 gives an alpha that changes across the face.
    const char* name;
    float x[3], y[3], z[3];
    std::uint8_t alpha;
};
// The targets drawn to are 37 by 23 pixels, so the first and fourth triangles have corners well
// outside them. The third lies between 5 and 6 on both axes, around the point (5.5, 5.5), which
// leaves no room for a full group of pixels. The depths stay between 0.5 and 4, which matters for
// the depth values the targets start with.
const triangle_case span_triangles[] = {
    {"covers the target", {-5.0f, 60.0f, 10.0f}, {-3.0f, 2.0f, 40.0f}, {1.0f, 2.0f, 3.0f}, 255},
    {"sliver", {0.2f, 36.7f, 36.9f}, {0.3f, 21.9f, 22.4f}, {1.5f, 1.5f, 1.5f}, 255},
    {"inside one pixel", {5.1f, 5.9f, 5.3f}, {5.1f, 5.2f, 5.8f}, {1.0f, 1.0f, 1.0f}, 255},
    {"corners far outside", {-1e6f, 1e6f, 3.0f}, {-1e6f, 5.0f, 1e6f}, {2.0f, 0.5f, 4.0f}, 255},
    {"translucent corner", {1.0f, 35.0f, 18.0f}, {21.0f, 20.0f, 1.0f}, {0.8f, 2.5f, 1.2f}, 128},
};

// A per-pixel lit command of one of the triangles: world corners, normals, colours and texture
// coordinates that differ corner by corner; no lighting system yet.
prepared_triangle_work lit_triangle(const triangle_case& tc, const scene& s, const std::vector<PreparedLight>* lights) {
    // The command keeps plain pointers to the scene and the light list, so both must outlive it.
    prepared_triangle_work cmd;
    for (int k = 0; k < 3; ++k) {
        vertex_pcu& v = cmd.vertices[k];
        v.position = {tc.x[k], tc.y[k], tc.z[k]};
        // World positions follow the screen ones at a twentieth of the size, with depth turned
        // into negative z. Corner 0 of the first triangle, (-5, -3, 1), becomes (-0.25, -0.15,
        // -1). The test cameras stand at z = 3, so a greater depth is also farther away in the
        // world.
        v.base_position = {tc.x[k] / 20.0f, tc.y[k] / 20.0f, -tc.z[k]};
        // Gives (-0.2, 1.0, 0.5), (0.1, 0.6, 0.5) and (0.4, 0.2, 0.5). None has unit length, so
        // the interpolated normal must be normalised at the pixels.
        v.base_normal = {0.3f * static_cast<float>(k) - 0.2f, 1.0f - 0.4f * static_cast<float>(k), 0.5f};
        // Red runs 60, 150, 240 and blue 250, 150, 50 over the corners, all within a byte, so the
        // casts lose nothing.
        v.color = {static_cast<std::uint8_t>(60 + 90 * k), 200, static_cast<std::uint8_t>(250 - 100 * k),
                   k == 1 ? tc.alpha : static_cast<std::uint8_t>(255)};
        // Gives (-0.3, 1.9), (0.4, 1.1) and (1.1, 0.3), so texture lookups also meet coordinates
        // below 0 and above 1.
        v.uv = {0.7f * static_cast<float>(k) - 0.3f, 1.9f - 0.8f * static_cast<float>(k)};
    }
    cmd.per_pixel_lighting = true;
    cmd.scene = &s;
    cmd.lights = lights;
    // Left null here; the tests that draw the command point it at their own `LightingSystem`
    // first.
    cmd.lighting = nullptr;
    return cmd;
}

// One pixel's interpolation input: an attribute with corner values v0, v1, v2 comes out as (p[0] *
// v0 + p[1] * v1 + p[2] * v2) * d. The weights need not add up to 1, nor even be finite.
struct span_case {
    const char* name;
    float p[3];
    float d;
};

// One pixel of a span lit the one-pixel way (normal, evaluate_lighting, apply_lighting_to), at
// perspective weights `p` and `d` over the setup's corners (no shadow lookup).
struct one_pixel {
    color_u8 color;
    // The largest of the red, green and blue sums of ambient and diffuse light. The highlight is
    // not part of it, so it does not depend on the specular mode.
    float level;           // the light level surface shading is handed
    core::vec3 unit_normal;  // the normal made a unit vector twice, as the look-up image takes it
};
// The reference the span results are held to, worked out from the same setup and weights. The
// order of the operations counts: floats round at each step, so a rearranged sum could differ in
// its last bit and fail the exact comparisons.
one_pixel one_pixel_lighting(const lit_span_setup& setup, const float* p, float d) {
    const core::vec3 up{0.0f, 0.0f, 1.0f};
    // The weighted sum is formed first and multiplied by `d` once at the end. Multiplying each
    // term by `d` would be equal on paper but could round differently.
    auto weigh = [&](const float* v) { return (p[0] * v[0] + p[1] * v[1] + p[2] * v[2]) * d; };
    const core::vec3 position{weigh(setup.wx), weigh(setup.wy), weigh(setup.wz)};
    // A normal too short to normalise is replaced by `up`, (0, 0, 1). That is what the pixels of a
    // zero-normal corner are lit with.
    const core::vec3 normal = normalize_or({weigh(setup.nx), weigh(setup.ny), weigh(setup.nz)}, up);
    one_pixel out;
    // The surface colour is turned into bytes before the light is applied, so the lighting works
    // on rounded channels. Lighting the unrounded floats and converting once at the end could give
    // other bytes.
    out.color = {to_channel(weigh(setup.r)), to_channel(weigh(setup.g)), to_channel(weigh(setup.b)),
                 to_channel(weigh(setup.a))};
    const lighting_result light = evaluate_lighting(*setup.sc, setup.lights, setup.light_count, normal, position,
                                                    setup.eye, nullptr, nullptr);
    apply_lighting_to(out.color, light, setup.specular_mode);
    out.level = std::max({light.ambient.x + light.diffuse.x, light.ambient.y + light.diffuse.y,
                          light.ambient.z + light.diffuse.z});
    // `normal` has been normalised already, but a second pass can still move the last bit, because
    // the first result is rounded and may be just off unit length. Dropping this step would break
    // the exact comparison with `ux`, `uy` and `uz`.
    out.unit_normal = normalize_or(normal, up);
    return out;
}

// The span's three corners: world positions and colours.
void set_corners(lit_span_setup& setup, const float (&wx)[3], const float (&wy)[3], const float (&wz)[3],
                 const float (&r)[3], const float (&g)[3], const float (&b)[3], const float (&a)[3]) {
    // Normals are not set here: each test fills `nx`, `ny` and `nz` itself, and the normals test
    // does so again for each of its cases. Colours are floats on the 0 to 255 scale.
    for (int k = 0; k < 3; ++k) {
        setup.wx[k] = wx[k];
        setup.wy[k] = wy[k];
        setup.wz[k] = wz[k];
        setup.r[k] = r[k];
        setup.g[k] = g[k];
        setup.b[k] = b[k];
        setup.a[k] = a[k];
    }
}

TEST(LitSpan, EveryVectorPathMatchesThePixelByPixelLighting) {
    scene s;
    s.active_lighting = true;
    s.ambient = {0.1f, 0.05f, 0.2f};
    const std::vector<PreparedLight> lights = awkward_lights();
    const core::vec3 eye{0.3f, 0.4f, 3.0f};

    // Holds pointers to the scene and into the light vector, so neither may go away, nor the
    // vector grow, while the setup is in use.
    lit_span_setup setup;
    setup.sc = &s;
    setup.lights = lights.data();
    setup.light_count = lights.size();
    setup.eye = eye;
    // Corner 0 at the spot light, corner 2 with a zero normal; one corner faces away.
    const float wx[3] = {0.0f, 1.0f, 0.0f}, wy[3] = {0.0f, 0.0f, 1.0f}, wz[3] = {0.0f, 0.5f, 0.0f};
    // Read down the columns, the corner normals are (0, 1, 0), (0.1, 0, -1) and (0, 0, 0). Weights
    // on corner 2 alone therefore give a normal with no direction.
    const float nx[3] = {0.0f, 0.1f, 0.0f}, ny[3] = {1.0f, 0.0f, 0.0f}, nz[3] = {0.0f, -1.0f, 0.0f};
    const float r[3] = {255.0f, 10.0f, 128.0f}, g[3] = {0.0f, 200.0f, 64.0f}, b[3] = {30.0f, 30.0f, 255.0f};
    const float a[3] = {255.0f, 128.0f, 0.0f};
    set_corners(setup, wx, wy, wz, r, g, b, a);
    for (int k = 0; k < 3; ++k) {
        setup.nx[k] = nx[k];
        setup.ny[k] = ny[k];
        setup.nz[k] = nz[k];
    }

    // A NaN compares false with everything, so a vector minimum or maximum may pick another
    // operand than the scalar code does. The level check below also fails if both sides are NaN,
    // since NaN does not equal itself; the level must therefore come out as a number for these
    // inputs too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Some cases leave the ordinary range on purpose. With weights (0, 4, -3) red is 10 * 4 - 128
    // * 3 = -344 and green 200 * 4 - 64 * 3 = 608, beyond both ends of a byte. In "huge", the
    // products pass the largest float and become infinite. In "at the eye", all weights are zero,
    // so the position is the origin and the normal falls back to `up`.
    const span_case cases[] = {
        {"corner at the spot light", {1.0f, 0.0f, 0.0f}, 1.0f},
        {"zero-normal corner", {0.0f, 0.0f, 1.0f}, 1.0f},
        {"middle", {0.33f, 0.33f, 0.34f}, 1.0f},
        {"perspective weights", {0.6f, 1.1f, 0.9f}, 0.4f},
        {"normals cancel", {0.0f, 0.5f, 0.5f}, 1.0f},
        {"outside the range", {0.0f, 4.0f, -3.0f}, 1.0f},
        {"at the eye", {0.0f, 0.0f, 0.0f}, 0.0f},
        {"not a number", {nan, 0.2f, 0.3f}, 1.0f},
        {"huge", {1e30f, -1e30f, 1e30f}, 1e10f},
        {"behind the surface", {0.1f, 0.85f, 0.05f}, 1.0f},
    };
    const int case_count = static_cast<int>(std::size(cases));

    // The path in force is shared by the whole process, so each test here notes it and puts it
    // back at its end. The checks are EXPECT macros, which do not leave the function on a
    // mismatch, so the restoring call is still reached.
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        // A refused path means the processor lacks it. It is passed over without a failure, so on
        // a smaller machine the test covers fewer paths.
        if (!force_vector_path(path)) continue;
        for (int mode : {0, 1, 2}) {
            setup.specular_mode = mode;
            // Every case in every lane of spans of 1 to lit_span_lanes pixels.
            for (int count = 1; count <= lit_span_lanes; ++count) {
                // Starting the table at each case in turn brings each case into each lane, beside
                // differing neighbours. With ten cases, start 5 puts case (5 + 7) % 10 = 2,
                // "middle", in lane 7. A value leaking from one lane to the next would then show.
                for (int first = 0; first < case_count; ++first) {
                    // A new span for each run, so no result of an earlier run can stand in for one
                    // not written. Only the first `count` lanes are filled and checked.
                    lit_span span;
                    span.count = count;
                    for (int i = 0; i < count; ++i) {
                        const span_case& c = cases[(first + i) % case_count];
                        span.p0[i] = c.p[0];
                        span.p1[i] = c.p[1];
                        span.p2[i] = c.p[2];
                        span.d[i] = c.d;
                    }
                    shade_lit_span(setup, span);
                    for (int i = 0; i < count; ++i) {
                        const span_case& c = cases[(first + i) % case_count];
                        // The expected value comes from the case table and not from the span, so
                        // it does not depend on what shading does to the span's inputs.
                        const one_pixel want = one_pixel_lighting(setup, c.p, c.d);
                        const std::uint8_t got[4] = {span.r[i], span.g[i], span.b[i], span.a[i]};
                        const std::uint8_t expected[4] = {want.color.r, want.color.g, want.color.b, want.color.a};
                        for (int ch = 0; ch < 4; ++ch) {
                            EXPECT_EQ(got[ch], expected[ch])
                                << c.name << ", channel " << ch << ", lane " << i << " of " << count
                                << ", specular mode " << mode << ", path " << static_cast<int>(path);
                        }
                        // The light level surface shading is handed.
                        EXPECT_EQ(span.level[i], want.level)
                            << c.name << ", lane " << i << " of " << count << ", path " << static_cast<int>(path);
                    }
                }
            }
        }
    }
    force_vector_path(before);
}

// Lights that reach no pixel of a register (behind the surface, or a spot turned away) pass over
// its highlight, shadow and diffuse work. Between lights that do reach it, and in the slots of their
// powers those lit before them filled, the spans still give the one-pixel bytes.
TEST(LitSpan, LightsThatReachNoPixelOfARegisterLeaveItsBytesAsTheOnePixelPath) {
    // The order of the lights is the point of this test: two that reach the face, two that do not,
    // then two more that do. Moving `below` and `away` to the end would leave nothing lit after
    // them, and a slip in the bookkeeping for skipped lights could go unseen.
    scene s;
    s.active_lighting = true;
    s.ambient = {0.1f, 0.05f, 0.2f};
    std::vector<PreparedLight> lights(6);
    PreparedLight& above = lights[0];
    above.position = {0.5f, 2.0f, 1.0f};
    above.color = {1.0f, 0.8f, 0.6f};
    above.intensity = 1.3f;
    above.shininess = 40.0f;
    above.ambient = 0.2f;
    PreparedLight& sun = lights[1];
    sun.is_directional = true;
    sun.to_light = core::normalize(core::vec3{0.3f, 1.0f, 0.2f});
    sun.direction = -sun.to_light;
    sun.color = {0.9f, 0.9f, 0.7f};
    sun.intensity = 0.8f;
    sun.shininess = 8.0f;
    PreparedLight& below = lights[2];  // behind every pixel's surface
    // Five units under a face whose normals point up, so the cosine with the normal is negative at
    // each pixel. Its ambient share is not zero, so whatever the one-pixel path does with that
    // share must appear in the spans as well.
    below.position = {0.2f, -5.0f, 0.1f};
    below.color = {0.2f, 1.0f, 0.4f};
    below.intensity = 3.0f;
    below.shininess = 12.0f;
    below.ambient = 0.3f;
    PreparedLight& away = lights[3];  // a spot above, turned away from every pixel
    away.is_spot = true;
    away.position = {0.0f, 2.0f, 0.0f};
    // The spot hangs two units above the face and points straight up, while the pixels lie below
    // it. The cosine between its axis and the way to a pixel is negative, far under `cos_outer` at
    // 0.6.
    away.direction = {0.0f, 1.0f, 0.0f};
    away.color = {1.0f, 0.2f, 0.2f};
    away.intensity = 2.0f;
    away.cos_inner = 0.95f;
    away.cos_outer = 0.6f;
    away.shininess = 300.0f;
    PreparedLight& side = lights[4];
    side.position = {-2.0f, 1.0f, 0.5f};
    side.color = {0.4f, 0.7f, 1.0f};
    side.intensity = 1.1f;
    side.shininess = 20.0f;
    PreparedLight& dull = lights[5];  // no highlight
    dull.position = {1.0f, 1.0f, -1.0f};
    dull.color = {1.0f, 1.0f, 1.0f};
    dull.intensity = 0.7f;

    lit_span_setup setup;
    setup.sc = &s;
    setup.lights = lights.data();
    setup.light_count = lights.size();
    // Above the face, on the side its normals point to, so highlights can be seen.
    setup.eye = {0.3f, 3.0f, 0.4f};
    // A face in the plane y = 0 facing the eye.
    const float wx[3] = {-1.0f, 1.0f, 0.0f}, wy[3] = {0.0f, 0.0f, 0.0f}, wz[3] = {-1.0f, -1.0f, 1.0f};
    const float r[3] = {255.0f, 10.0f, 128.0f}, g[3] = {90.0f, 200.0f, 64.0f}, b[3] = {30.0f, 30.0f, 255.0f};
    const float a[3] = {255.0f, 250.0f, 255.0f};
    set_corners(setup, wx, wy, wz, r, g, b, a);
    // The normals lean a little and differ in length: (-0.1, 1, 0), (0, 0.9, 0) and (0.1, 1.1, 0).
    // Each y is positive, which keeps the interpolated normals pointing up as long as the weights
    // are positive too.
    const float ny[3] = {1.0f, 0.9f, 1.1f};
    for (int k = 0; k < 3; ++k) {
        setup.nx[k] = 0.1f * static_cast<float>(k - 1);
        setup.ny[k] = ny[k];
        setup.nz[k] = 0.0f;
    }

    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        for (int mode : {0, 1, 2}) {
            setup.specular_mode = mode;
            // An SSE register holds four floats, an AVX2 one eight and an AVX-512 one sixteen.
            // Counts of 8, 16 and 24 fill registers of eight, while 1, 5 and 13 end in a partly
            // filled one.
            for (int count : {1, 5, 8, 13, 16, 24, lit_span_lanes}) {
                lit_span span;
                span.count = count;
                for (int i = 0; i < count; ++i) {
                    // `t` stays below 1, so the weights keep above 0.1 and the pixels stay in
                    // front of the face. Lane 0 has (0.1, 0.7, 0.2). The third weight steps
                    // through 0.2, 0.3 and 0.4, so neighbouring lanes do not simply follow a
                    // straight line.
                    const float t = static_cast<float>(i) / static_cast<float>(lit_span_lanes);
                    span.p0[i] = 0.1f + 0.8f * t;
                    span.p1[i] = 0.7f - 0.6f * t;
                    span.p2[i] = 0.2f + 0.1f * static_cast<float>(i % 3);
                    span.d[i] = 1.0f;
                }
                shade_lit_span(setup, span);
                for (int i = 0; i < count; ++i) {
                    // The weights are read back after shading, so this comparison relies on
                    // `shade_lit_span` leaving `p0`, `p1` and `p2` as they were.
                    const float p[3] = {span.p0[i], span.p1[i], span.p2[i]};
                    const one_pixel want = one_pixel_lighting(setup, p, 1.0f);
                    const std::string where = "lane " + std::to_string(i) + " of " + std::to_string(count) +
                                              ", specular mode " + std::to_string(mode) + ", path " +
                                              std::to_string(static_cast<int>(path));
                    EXPECT_EQ(span.r[i], want.color.r) << where;
                    EXPECT_EQ(span.g[i], want.color.g) << where;
                    EXPECT_EQ(span.b[i], want.color.b) << where;
                    EXPECT_EQ(span.a[i], want.color.a) << where;
                    EXPECT_EQ(span.level[i], want.level) << where;
                }
            }
        }
    }
    force_vector_path(before);
}

// Normals of length exactly 1 take a shorter way through the spans (a division by 1 changes no
// float). Each lane here sits on one corner, so its normal is that corner's exactly: unit normals,
// normals one step of a float longer or shorter, normals a first normalisation leaves just off
// unit length, and ones too short to use, mixed lane by lane within a register or filling it.
TEST(LitSpan, NormalsOfUnitLengthOrNearlySoGiveTheOnePixelBytes) {
    // `specular_mode` is not set in this test, so it runs with the default of `lit_span_setup`;
    // the three modes are covered by the tests above.
    scene s;
    s.active_lighting = true;
    s.ambient = {0.1f, 0.05f, 0.2f};
    const std::vector<PreparedLight> lights = awkward_lights();
    // The nearest floats on either side of 1. Their squares, rounded to float, still differ from
    // 1, so a test of the squared length can tell them from exact unit normals.
    const float above = std::nextafter(1.0f, 2.0f), below = std::nextafter(1.0f, 0.0f);
    struct normal_case {
        const char* name;
        core::vec3 n[3];
    };
    // Each row gives the normals of corners 0, 1 and 2. Rows mix exact unit vectors with others,
    // such as (3, 4, 0) of length 5 or (0, 0, 0), so the lane patterns below can set both kinds
    // side by side in one register.
    const normal_case normals[] = {
        {"unit along the axes", {{0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}},
        {"unit and a step off", {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, above}, {below, 0.0f, 0.0f}}},
        {"unit and off the axes", {{0.0f, 1.0f, 0.0f}, {0.6f, 0.8f, 0.0f}, {0.3f, -0.5f, 0.7f}}},
        {"long and unit", {{0.0f, 0.0f, -1.0f}, {3.0f, 4.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}},
        {"short and unit", {{-1.0f, 0.0f, 0.0f}, {2e-6f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}},
        {"a step off both ways", {{0.0f, above, 0.0f}, {0.0f, 0.0f, below}, {0.0f, 1.0f, 0.0f}}},
        // A step short of unit length, and a step off it again once normalised.
        {"a step short off the axes",
         {{0.519517004f, 0.798004746f, -0.305434763f}, {0.0f, 0.0f, 1.0f}, {-0.814363778f, 0.578953028f, -0.0403098948f}}},
    };
    // Which corner each lane sits on.
    auto all_on = [](int k) { return [k](int) { return k; }; };
    // The returned function puts the given lane on corner 1 and the rest on corner 0. `lane` is
    // captured by value because the parameter is gone by the time the pattern is used.
    auto one_on_one = [](int lane) { return [lane](int i) { return i == lane ? 1 : 0; }; };
    struct lane_pattern {
        const char* name;
        // Maps a lane index, from 0, to a corner from 0 to 2. `std::function` lets one array hold
        // lambdas of different types.
        std::function<int(int)> corner;
    };
    // One odd lane among equal ones checks that a shortcut for unit normals is not taken when a
    // single lane does not qualify. Lanes 8 and 15 do not exist in a span of 8, so those two
    // patterns put all lanes on corner 0 there and differ only from a count of 16.
    const lane_pattern patterns[] = {
        {"all on corner 0", all_on(0)}, {"all on corner 1", all_on(1)}, {"all on corner 2", all_on(2)},
        {"corners in turn", [](int i) { return i % 3; }}, {"first lane off", one_on_one(0)},
        {"fifth lane off", one_on_one(5)}, {"last lane of a register off", one_on_one(7)},
        {"ninth lane off", one_on_one(8)}, {"last lane off", one_on_one(15)},
    };

    lit_span_setup setup;
    setup.sc = &s;
    setup.lights = lights.data();
    setup.light_count = lights.size();
    setup.eye = {0.3f, 0.4f, 3.0f};
    const float wx[3] = {0.2f, 1.0f, -0.4f}, wy[3] = {0.1f, -0.3f, 1.0f}, wz[3] = {0.0f, 0.5f, 0.3f};
    const float r[3] = {255.0f, 10.0f, 128.0f}, g[3] = {90.0f, 200.0f, 64.0f}, b[3] = {30.0f, 30.0f, 255.0f};
    const float a[3] = {255.0f, 255.0f, 255.0f};
    set_corners(setup, wx, wy, wz, r, g, b, a);

    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        for (const normal_case& nc : normals) {
            // Only the normals change from case to case; positions, colours and lights stay as set
            // above.
            for (int k = 0; k < 3; ++k) {
                setup.nx[k] = nc.n[k].x;
                setup.ny[k] = nc.n[k].y;
                setup.nz[k] = nc.n[k].z;
            }
            for (const lane_pattern& pattern : patterns) {
                for (int count : {8, 16, lit_span_lanes}) {
                    lit_span span;
                    span.count = count;
                    for (int i = 0; i < count; ++i) {
                        const int k = pattern.corner(i);
                        // Weights of exactly 1 and 0 with `d` = 1 hand the corner's values through
                        // without rounding. With weights that only come close, a normal meant to
                        // be exactly unit length could end up a step off.
                        span.p0[i] = k == 0 ? 1.0f : 0.0f;
                        span.p1[i] = k == 1 ? 1.0f : 0.0f;
                        span.p2[i] = k == 2 ? 1.0f : 0.0f;
                        span.d[i] = 1.0f;
                    }
                    shade_lit_span(setup, span);
                    for (int i = 0; i < count; ++i) {
                        const float p[3] = {span.p0[i], span.p1[i], span.p2[i]};
                        const one_pixel want = one_pixel_lighting(setup, p, 1.0f);
                        const std::string where = std::string(nc.name) + ", " + pattern.name + ", lane " +
                                                  std::to_string(i) + " of " + std::to_string(count) + ", path " +
                                                  std::to_string(static_cast<int>(path));
                        EXPECT_EQ(span.r[i], want.color.r) << where;
                        EXPECT_EQ(span.g[i], want.color.g) << where;
                        EXPECT_EQ(span.b[i], want.color.b) << where;
                        EXPECT_EQ(span.level[i], want.level) << where;
                        // Compared exactly, not within a tolerance: the look-up image is addressed
                        // with this vector, and a last-bit difference could select another texel.
                        EXPECT_EQ(span.ux[i], want.unit_normal.x) << where;
                        EXPECT_EQ(span.uy[i], want.unit_normal.y) << where;
                        EXPECT_EQ(span.uz[i], want.unit_normal.z) << where;
                    }
                }
            }
        }
    }
    force_vector_path(before);
}

// A lit triangle drawn through spans on each vector path against the same triangle drawn pixel by
// pixel (with a shadow lookup that always sees the light): the same colour and depth bytes, for
// whole and partial groups of pixels, tile clips of odd widths, depth tests that fail here and
// there or nowhere (then whole spans lie along one row), translucent corners and the blended pass.
TEST(LitSpan, SpanWalkOnEveryPathDrawsWhatThePixelWalkDraws) {
    // Spans get the plain light list and no shadow lookup, the pixel walk a copy with shadows
    // switched on and a lookup that returns 1. Full visibility must change nothing, so the two
    // commands have to draw the same image.
    scene s;
    s.active_lighting = true;
    s.ambient = {0.1f, 0.05f, 0.2f};
    const std::vector<PreparedLight> lights = awkward_lights();
    std::vector<PreparedLight> looked_up = lights;
    for (PreparedLight& l : looked_up) l.casts_shadows = true;
    camera cam;
    cam.position = {0.3f, 0.4f, 3.0f};

    // Each is x, y, width, height. The widths 1, 7 and 9 do not divide into groups of four or
    // eight, and the starts at 3, 5 and 9 are off such groups too. The last clip ends at 30 + 7 =
    // 37, the right edge of the target.
    const core::viewport_rect clips[] = {{0, 0, 37, 23}, {3, 2, 1, 20}, {5, 1, 7, 9}, {9, 4, 9, 13}, {30, 0, 7, 23}};

    auto command = [&](const triangle_case& tc, const std::vector<PreparedLight>* list) {
        return lit_triangle(tc, s, list);
    };
    // Depths that some pixels of every triangle fail (with holes) or none, and colours a blend shows.
    auto fresh_target = [](int w, int h, bool holes) {
        // Called twice for each comparison, so both walks start from identical colour and depth.
        // The contents depend on the arguments alone.
        render_test::target t(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // With holes, one pixel in five of each row holds depth 0.9, shifted from row to
                // row: x = 0, 5, 10 in row 0 and x = 1, 6, 11 in row 1. Most triangle depths are
                // greater than 0.9 and fail there, which breaks a row into short runs. The value
                // 1e9 lies behind all the triangles.
                t.depth.values[static_cast<std::size_t>(y) * w + x] = holes && (x * 7 + y * 3) % 5 == 0 ? 0.9f : 1e9f;
                std::uint8_t* p = t.color->pixels + (static_cast<std::size_t>(y) * w + x) * 4;
                // At most 36 * 6 = 216 and, for the next channel, 22 * 11 = 242, so nothing wraps
                // and each pixel starts with its own colour. A blend that reads the wrong
                // background pixel then shows.
                p[0] = static_cast<std::uint8_t>(x * 6);
                p[1] = static_cast<std::uint8_t>(y * 11);
                p[2] = 90;
                p[3] = 255;
            }
        }
        return t;
    };

    LightingSystem lighting;
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        for (const triangle_case& tc : span_triangles) {
            for (const core::viewport_rect& clip : clips) {
                // The two low bits pick the combination: 0 is opaque with holes, 1 blended with
                // holes, 2 opaque without holes and 3 blended without holes.
                for (int variant = 0; variant < 4; ++variant) {
                    const bool blended = (variant & 1) != 0;
                    const bool holes = (variant & 2) == 0;
                    render_test::target spans = fresh_target(37, 23, holes);
                    render_test::target pixels = fresh_target(37, 23, holes);
                    prepared_triangle_work cmd = command(tc, &lights);
                    cmd.lighting = &lighting;
                    cmd.blended = blended;
                    prepared_triangle_work one_by_one = command(tc, &looked_up);
                    one_by_one.lighting = &lighting;
                    one_by_one.blended = blended;
                    one_by_one.shadow_visibility = [](const void*, int, const core::vec3&, render_perf_breakdown*) {
                        return 1.0f;
                    };
                    draw_prepared_triangle(spans.rt, cam, cmd, clip, nullptr);
                    draw_prepared_triangle_lit_by_pixel(pixels.rt, cam, one_by_one, clip, nullptr);
                    EXPECT_EQ(spans.bytes(), pixels.bytes())
                        << tc.name << ", clip x " << clip.x << " width " << clip.width << ", blended " << blended
                        << ", depth holes " << holes << ", path " << static_cast<int>(path);
                    // Depth is checked apart from colour, since a pixel may have the right colour
                    // and still have stored a wrong depth that spoils a later draw.
                    EXPECT_EQ(spans.depth.values, pixels.depth.values)
                        << tc.name << ", clip x " << clip.x << " width " << clip.width << ", blended " << blended
                        << ", depth holes " << holes << ", path " << static_cast<int>(path);
                }
            }
        }
    }
    force_vector_path(before);
}

// An image whose every texel differs, so a sample at the wrong place or weight shows.
std::shared_ptr<core::pixel_data> varied_image(int w, int h, int seed) {
    // Bytes step by 37 modulo 251, and the seed shifts the start. Seed 1 begins 101, 138, 175,
    // 212, and the next texel 249, 35. As 251 is prime, a channel's value comes back only after
    // 251 texels, so neighbours along a row always differ.
    auto img = core::make_shared_pixels(w, h);
    for (int i = 0; i < w * h * 4; ++i) img->pixels[i] = static_cast<std::uint8_t>((i * 37 + seed * 101) % 251);
    return img;
}

// What follows the lighting (shadow lookups, texture, bump, reflection, caustics, the look-up
// image, a fragment callback, fog), alone and together: spans on each vector path draw the bytes
// of the one-pixel walk and ask the shadow lookup exactly as often.
TEST(LitSpan, SpansMatchThePixelWalkAfterTheLighting) {
    // Here one command serves both walks, lights and lookup included, because the lookup returns
    // varied values and both walks must use them alike. Only the counter it reports to is switched
    // between the draws.
    const std::vector<PreparedLight> plain = awkward_lights();
    std::vector<PreparedLight> shadowed = plain;
    for (PreparedLight& l : shadowed) l.casts_shadows = true;
    camera cam;
    cam.position = {0.3f, 0.4f, 3.0f};

    // Light here and there, out of range and not a number, by light and position.
    const shadow_visibility_fn lookup = [](const void* c, int index, const core::vec3& p, render_perf_breakdown*) {
        // The context is a counter owned by the test. It arrives as a pointer to const, but the
        // int behind it is not const, so writing to it is allowed.
        ++*static_cast<int*>(const_cast<void*>(c));
        // Gives NaN in thin bands of depth: z = 0.28 gives 11.2, which leaves 0.2, while z = 0.5
        // gives 20, which leaves 9. Elsewhere the next line returns -0.3 to 1.3, past both ends of
        // the 0 to 1 range. The result depends on the arguments alone, so both walks get the same
        // answer for the same question.
        if (std::fmod(std::fabs(p.z) * 40.0f, 11.0f) < 1.0f) return std::numeric_limits<float>::quiet_NaN();
        return std::sin(p.x * 9.0f + p.y * 5.0f + static_cast<float>(index)) * 0.8f + 0.5f;
    };
    // Mixes the factor, texture coordinates, pixel position, world position, direction and normal
    // into the channels, so a wrong value in any of these inputs can reach the compared bytes. The
    // `fmod` keeps green and blue below 256 before the cast.
    const fragment_shader callback = [](const core::fragment_input& f, std::uint8_t& r, std::uint8_t& g,
                                        std::uint8_t& b, std::uint8_t& a) {
        r = static_cast<std::uint8_t>(static_cast<float>(r) * f.factor);
        g = static_cast<std::uint8_t>(std::fmod(std::fabs(f.u * 300.0f + f.x + f.position.y * 7.0f), 256.0f));
        b = static_cast<std::uint8_t>(std::fmod(std::fabs(f.v * 200.0f + f.y + f.direction.z * 50.0f), 256.0f));
        a = static_cast<std::uint8_t>(a - static_cast<std::uint8_t>(std::fabs(f.normal.x) * 60.0f));
    };
    material_state bump;
    bump.shader_kind = 3;
    bump.env_texture = varied_image(9, 6, 1);
    bump.mix = 0.8f;
    bump.bump_strength = 2.0f;
    // The variants are copies, so the order of these statements matters: a field set on `bump` or
    // `reflection` after a copy is taken does not reach the copy.
    material_state cached_bump = bump;
    auto heights = std::make_shared<bump_height_cache>();
    // Twenty heights for a 5 by 4 grid, while the image it sits beside is 9 by 6. As size and
    // contents both differ, relief taken from the wrong source would show.
    heights->width = 5;
    heights->height = 4;
    for (int i = 0; i < 20; ++i) heights->heights.push_back(static_cast<float>((i * 7) % 13) / 13.0f);
    cached_bump.bump_heights = heights;
    material_state bump_and_caustics = bump;
    material_state flat_bump = bump;  // one texel wide: no relief
    flat_bump.env_texture = varied_image(1, 6, 7);
    // A mix of 0 here and a negative one on `unmixed_reflection` cover the ends where the effect
    // should add nothing, which a span may handle by a shorter way.
    material_state unmixed_bump = cached_bump;
    unmixed_bump.mix = 0.0f;
    material_state reflection;
    reflection.shader_kind = 2;
    reflection.env_texture = varied_image(8, 4, 2);
    reflection.mix = 0.6f;
    reflection.caustics_enabled = true;
    reflection.caustics_texture = varied_image(6, 6, 3);
    reflection.caustics_mix = 0.7f;
    reflection.caustics_intensity = 1.5f;
    reflection.caustics_scale = 1.3f;
    reflection.caustics_phase = 0.3f;
    reflection.caustics_projection = 1;
    material_state reflection_alone = reflection;  // in the lanes
    reflection_alone.caustics_enabled = false;
    reflection_alone.env_texture = varied_image(8, 5, 8);
    material_state reflection_one_row = reflection_alone;
    reflection_one_row.env_texture = varied_image(9, 1, 9);
    material_state unmixed_reflection = reflection_alone;
    unmixed_reflection.mix = -0.5f;
    material_state blank_reflection = reflection_alone;
    blank_reflection.env_texture = std::make_shared<core::pixel_data>();
    // Set only now because it borrows the caustics texture made for `reflection`. Its projection
    // is 2 where `reflection` has 1, so the two cases project differently.
    bump_and_caustics.caustics_enabled = true;
    bump_and_caustics.caustics_texture = reflection.caustics_texture;
    bump_and_caustics.caustics_projection = 2;
    const auto texture = varied_image(7, 5, 4);
    // A look-up image over heights and one a single texel high (as the Phong table is), and one
    // without pixels, which tints white.
    const auto look_up = varied_image(16, 8, 5);
    const auto look_up_row = varied_image(256, 1, 6);
    const auto no_look_up = std::make_shared<core::pixel_data>();

    // `look_up` points to a shared pointer so that two states stay apart: null means no look-up
    // stage at all, while a pointer to an image without pixels runs the stage with nothing to
    // read. `material` points at the local states above, which must outlive the table.
    struct surface_case {
        const char* name;
        bool shadows, textured;
        const std::shared_ptr<core::pixel_data>* look_up;
        bool fog, shader;
        const material_state* material;
    };
    // The first rows mostly switch on one stage alone, so a failure names the stage. The
    // "everything" rows then run several in sequence, where each stage works on the output of the
    // one before and a fault in their order can appear.
    const surface_case surfaces[] = {
        {"shadows", true, false, nullptr, false, false, nullptr},
        {"texture", false, true, nullptr, false, false, nullptr},
        {"bump", false, false, nullptr, false, false, &bump},
        {"bump from heights", false, true, nullptr, true, false, &cached_bump},
        {"reflection and caustics", false, false, nullptr, false, false, &reflection},
        {"reflection", false, false, nullptr, false, false, &reflection_alone},
        {"reflection of a one-row image", false, true, nullptr, true, false, &reflection_one_row},
        {"reflection without mix", false, false, nullptr, false, false, &unmixed_reflection},
        {"reflection without pixels", false, false, nullptr, false, false, &blank_reflection},
        {"everything with a reflection", true, true, &look_up, true, false, &reflection_alone},
        {"bump and caustics", false, true, nullptr, false, false, &bump_and_caustics},
        {"bump without relief", false, true, nullptr, false, false, &flat_bump},
        {"bump without mix", false, false, nullptr, false, false, &unmixed_bump},
        {"look-up image", false, false, &look_up, false, false, nullptr},
        {"look-up row", false, false, &look_up_row, false, false, nullptr},
        {"look-up without pixels", false, false, &no_look_up, false, false, nullptr},
        {"callback", false, false, nullptr, false, true, nullptr},
        {"fog", false, false, nullptr, true, false, nullptr},
        {"everything", true, true, &look_up, true, false, &bump},
        {"everything with a callback", true, true, &look_up_row, true, true, nullptr},
    };
    const core::viewport_rect clips[] = {{0, 0, 37, 23}, {5, 1, 7, 9}, {30, 0, 7, 23}};

    int lookups = 0;
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        for (const surface_case& sc : surfaces) {
            scene s;
            s.active_lighting = true;
            s.ambient = {0.1f, 0.05f, 0.2f};
            s.fog_enabled = sc.fog;
            s.fog_color = {200, 90, 30};
            s.fog_start = 0.5f;
            s.fog_end = 3.0f;
            LightingSystem lighting;
            for (const triangle_case& tc : span_triangles) {
                // The command is built once per triangle and reused for all clips and both blend
                // settings, so what the loops below change must be set again on each round.
                prepared_triangle_work cmd = lit_triangle(tc, s, sc.shadows ? &shadowed : &plain);
                cmd.lighting = &lighting;
                if (sc.textured) cmd.texture_owner = texture;
                if (sc.look_up != nullptr) {
                    cmd.fake_phong = true;
                    cmd.fake_phong_intensity = 1.3f;
                    cmd.fake_phong_texture_owner = *sc.look_up;
                }
                if (sc.material != nullptr) cmd.material = sc.material;
                if (sc.shader) cmd.shader = &callback;
                for (const core::viewport_rect& clip : clips) {
                    for (bool blended : {false, true}) {
                        cmd.blended = blended;
                        render_test::target spans(37, 23, 90);
                        render_test::target pixels(37, 23, 90);
                        // Fresh counters for each pair of draws. In cases without shadows both
                        // stay 0 and their comparison holds trivially.
                        int span_calls = 0, pixel_calls = 0;
                        if (sc.shadows) {
                            cmd.shadow_visibility = lookup;
                            cmd.shadow_context = &span_calls;
                        }
                        draw_prepared_triangle(spans.rt, cam, cmd, clip, nullptr);
                        // Must come between the two draws. Without it the pixel walk would count
                        // into `span_calls`, and the counts could not be compared.
                        if (sc.shadows) cmd.shadow_context = &pixel_calls;
                        draw_prepared_triangle_lit_by_pixel(pixels.rt, cam, cmd, clip, nullptr);
                        const std::string where = std::string(sc.name) + ", " + tc.name + ", clip x " +
                                                  std::to_string(clip.x) + ", blended " + std::to_string(blended) +
                                                  ", path " + std::to_string(static_cast<int>(path));
                        EXPECT_EQ(spans.bytes(), pixels.bytes()) << where;
                        EXPECT_EQ(spans.depth.values, pixels.depth.values) << where;
                        // The same image is not enough: a span that asked for pixels it then
                        // dropped, or asked twice, would draw the right bytes at a needless cost.
                        EXPECT_EQ(span_calls, pixel_calls) << where;
                        lookups += pixel_calls;
                    }
                }
            }
        }
    }
    force_vector_path(before);
    // Guards the equal-count check against passing with nothing behind it. If neither walk asked
    // the lookup, 0 would equal 0 each time.
    EXPECT_GT(lookups, 0);
}

// Faces whose corners share one normal (every register of a span shares a direction, so the
// look-up tint of one span serves the next) and a face whose two flat halves meet mid-row: spans on
// each vector path draw the bytes of the one-pixel walk.
TEST(LitSpan, FlatFacesLookUpTheTintOfTheirOwnNormal) {
    // A tint kept from one span for the next is right only while the normal stays the same. The
    // faces drawn in turn change normal from one to the next, so a tint kept too long shows as a
    // wrong colour.
    const std::vector<PreparedLight> lights = awkward_lights();
    camera cam;
    cam.position = {0.3f, 0.4f, 3.0f};
    const auto look_up = varied_image(16, 8, 5);
    const core::vec3 normals[] = {{0.3f, 0.9f, 0.2f}, {-0.7f, 0.1f, 0.6f}, {0.0f, 0.0f, -1.0f}};
    const vector_path before = active_vector_path();
    for (vector_path path : {vector_path::sse, vector_path::avx2, vector_path::avx512}) {
        if (!force_vector_path(path)) continue;
        scene s;
        s.active_lighting = true;
        LightingSystem lighting;
        for (bool textured : {false, true}) {
            // Made outside the face loops, so the fifteen faces are drawn over each other on the
            // same two targets. Later faces meet the depths left by earlier ones, and a mismatch
            // on one face can go on to be reported for those after it.
            render_test::target spans(37, 23, 90);
            render_test::target pixels(37, 23, 90);
            // Counts from 1, raised before use: odd faces keep one normal, even ones get a turned
            // corner 1. With three normals per triangle the count shifts by an odd number, so each
            // normal is met both flat and split.
            int face = 0;
            for (const triangle_case& tc : span_triangles) {
                for (const core::vec3& n : normals) {
                    prepared_triangle_work cmd = lit_triangle(tc, s, &lights);
                    for (vertex_pcu& v : cmd.vertices) v.base_normal = n;
                    // Every other face split: its right-hand corner turned a little.
                    if (++face % 2 == 0) cmd.vertices[1].base_normal = {n.x + 0.25f, n.y, n.z};
                    cmd.lighting = &lighting;
                    cmd.fake_phong = true;
                    cmd.fake_phong_intensity = 1.1f;
                    cmd.fake_phong_texture_owner = look_up;
                    if (textured) cmd.texture_owner = varied_image(7, 5, 4);
                    draw_prepared_triangle(spans.rt, cam, cmd, {0, 0, 37, 23}, nullptr);
                    draw_prepared_triangle_lit_by_pixel(pixels.rt, cam, cmd, {0, 0, 37, 23}, nullptr);
                    EXPECT_EQ(spans.bytes(), pixels.bytes())
                        << tc.name << ", face " << face << ", textured " << textured << ", path "
                        << static_cast<int>(path);
                }
            }
        }
    }
    force_vector_path(before);
}

// Checks the promise the other tests rest on: forcing a path returns false exactly when the
// processor lacks it, and leaves the path in force unchanged.
TEST(LitSpan, ThePathCanBeForcedOnlyWhenTheProcessorHasIt) {
    const vector_path before = active_vector_path();
    // SSE is required outright, with no skip, so at least one pass of each loop over the paths
    // above does run.
    EXPECT_TRUE(vector_path_supported(vector_path::sse));
    EXPECT_TRUE(force_vector_path(vector_path::sse));
    EXPECT_EQ(active_vector_path(), vector_path::sse);
    for (vector_path path : {vector_path::avx2, vector_path::avx512}) {
        // Sets a known starting point on each round. If the next call is refused, the active path
        // must still be SSE; without this reset it could be the path forced on the round before.
        EXPECT_TRUE(force_vector_path(vector_path::sse));
        EXPECT_EQ(force_vector_path(path), vector_path_supported(path));
        EXPECT_EQ(active_vector_path(), vector_path_supported(path) ? path : vector_path::sse);
    }
    // The AVX-512 path runs the AVX2 code: it never stands where AVX2 cannot.
    if (vector_path_supported(vector_path::avx512)) {
        EXPECT_TRUE(vector_path_supported(vector_path::avx2));
    }
    force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
