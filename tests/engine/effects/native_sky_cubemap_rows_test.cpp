// The cube-map sky drawn a row of lanes at a time against the one-pixel formula (view ray, sky
// turn, sample_cubemap, gain), byte for byte, on every vector path: faces of different sizes, a
// turned camera and sky, a gain that saturates, widths that end inside a vector.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/channel_byte.h"
#include "effects_test_util.h"
#include "engine/effects/native_sky.h"
#include "engine/effects/sky_view_basis.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

// The bytes of pixel (x, y) as one pixel of the cube-map sky.
rgb_bytes one_pixel(const renderer::camera& camera, const scene_settings& s, const native_sky_cubemap& cube, int width,
                    int height, int x, int y) {
    // Basis, tangents, turn and gain are rebuilt for each pixel, so the expected value depends on
    // nothing carried over from a neighbour.
    const sky_view_basis basis = make_sky_view_basis(camera);
    const sky_view_tangents tangents = make_sky_view_tangents(camera.fov, width, height);
    const axis_rotation turn = axis_rotation_of({0.0f, 1.0f, 0.0f}, s.sky_rotation_degrees * 3.14159265f / 180.0f);
    // A negative product becomes 0, and so does a NaN, since fmax returns its other operand.
    const float gain = std::fmax(s.sky_intensity * s.sky_exposure, 0.0f);
    // Pixel centres are mapped to -1..1, with y flipped because rows run downwards while basis.up
    // points up. In a 16x9 image, pixel (0, 0) gives sx = -0.9375 and sy = 0.889, and row 4 gives
    // sy = 0.
    const float sy = 1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / static_cast<float>(height);
    const float sx = (static_cast<float>(x) + 0.5f) * 2.0f / static_cast<float>(width) - 1.0f;
    const core::vec3 ray = sky_normalise_or(
        basis.right * (sx * tangents.horizontal) + basis.forward + basis.up * (sy * tangents.vertical), basis.forward);
    // The sky is turned by rotating the ray before the lookup, so the faces stay as they are.
    const rgb_bytes c = sample_cubemap(cube, rotate_by(turn, ray));
    return {core::channel_byte(static_cast<float>(c.r) * gain), core::channel_byte(static_cast<float>(c.g) * gain),
            core::channel_byte(static_cast<float>(c.b) * gain)};
}

// The comparison is exact, so regrouping the float arithmetic in one_pixel can change a byte and
// fail the test.
TEST(NativeSkyCubemapRows, EveryPixelAsTheOnePixelFormulaOnEveryPath) {
    // Faces of six sizes, six faces of one size, and one image on every face.
    const int sizes[6][2] = {{5, 3}, {4, 4}, {7, 2}, {1, 1}, {6, 5}, {3, 8}};
    // This vector owns the images and the cubes hold only raw pointers, so it must outlive them.
    // The pointers are taken after the last emplace_back.
    std::vector<core::owned_pixels> faces;
    for (int k = 0; k < 6; ++k) faces.emplace_back(sizes[k][0], sizes[k][1]);
    for (int k = 0; k < 6; ++k) faces.emplace_back(9, 6);
    // The pattern argument runs from 3 to 14, a different one for each face, because the six 9x6
    // faces cannot be told apart by size.
    for (std::size_t k = 0; k < faces.size(); ++k) {
        test::fill_pattern(*faces[k].get(), static_cast<std::uint32_t>(k + 3));
    }
    native_sky_cubemap cubes[3];
    for (int k = 0; k < 6; ++k) {
        cubes[0].faces[k] = faces[static_cast<std::size_t>(k)].get();
        cubes[1].faces[k] = faces[static_cast<std::size_t>(k + 6)].get();
        cubes[2].faces[k] = faces[6].get();
    }

    struct view_case {
        const char* name;
        core::vec3 target;
        // The view rows fill these floats by position, so reordering them would still compile but
        // change the views.
        float yaw, pitch, roll, fov, rotation, intensity;
    };
    const view_case views[] = {
        {"straight ahead", {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f, 60.0f, 0.0f, 1.0f},
        {"turned, rolled, bright", {0.3f, 0.4f, -1.0f}, 0.7f, -0.4f, 0.9f, 95.0f, 37.0f, 1.7f},
        {"straight up, wide, dim", {0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 170.0f, -120.0f, 0.6f},
        {"straight down", {0.0f, -1.0f, 0.001f}, 2.0f, 0.1f, -2.5f, 40.0f, 200.0f, 1.0f},
    };
    // The forced path outlasts this test's loop, so the current one is kept to be put back at the
    // end.
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path : {renderer::vector_path::sse, renderer::vector_path::avx2,
                                             renderer::vector_path::avx512}) {
        // A path that cannot be forced is skipped rather than failed.
        if (!renderer::force_vector_path(path)) continue;
        for (const view_case& v : views) {
            for (const native_sky_cubemap& cube : cubes) {
                renderer::camera camera;
                camera.target = v.target;
                camera.yaw = v.yaw;
                camera.pitch = v.pitch;
                camera.roll = v.roll;
                camera.fov = v.fov;
                // sky_exposure keeps its default, which one_pixel reads from the same settings.
                scene_settings s;
                s.sky_enabled = true;
                s.sky_source = "cubemap";
                s.sky_rotation_degrees = v.rotation;
                s.sky_intensity = v.intensity;
                // With 4, 8 or 16 float lanes, width 37 leaves 1, 5 or 5 pixels over, 16 divides
                // evenly, and 3 is narrower than any vector.
                for (const auto& [width, height] : {std::pair{37, 23}, std::pair{16, 9}, std::pair{3, 40}}) {
                    core::owned_pixels target(width, height);
                    draw_native_sky(target.get(), camera, s, 0.0, nullptr, &cube);
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            const rgb_bytes want = one_pixel(camera, s, cube, width, height, x, y);
                            const std::uint8_t* p = test::pixel(*target.get(), x, y);
                            EXPECT_EQ((rgb_bytes{p[0], p[1], p[2]}), want)
                                << v.name << " at " << width << "x" << height << ", pixel " << x << "," << y
                                << " on path " << static_cast<int>(path);
                            // Alpha is checked apart because rgb_bytes holds only the three
                            // colours.
                            EXPECT_EQ(p[3], 255);
                        }
                    }
                }
            }
        }
    }
    // The checks above are EXPECT, not ASSERT, so a mismatch does not return early and skip this
    // restore.
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
