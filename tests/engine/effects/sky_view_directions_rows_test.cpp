// A tile's rows of sky view rays made at once, the columns' share of each ray worked out once for
// all of them, against each row made alone, bit for bit, on every vector path: counts that end
// inside a register, one to four rows, either sample step, a turned camera and sky.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/effects/cubemap_sky_row.h"
#include "engine/effects/sky_view_basis.h"
#include "renderer/camera.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

sky_view_rays rays_of(const renderer::camera& camera, float rotation_degrees, int width, int height) {
    const sky_view_basis basis = make_sky_view_basis(camera);
    const sky_view_tangents tangents = make_sky_view_tangents(camera.fov, width, height);
    return {basis.right,      basis.forward, basis.up, tangents.horizontal, tangents.vertical, width,
            axis_rotation_of({0.0f, 1.0f, 0.0f}, rotation_degrees * 3.14159265f / 180.0f)};
}

TEST(SkyViewDirectionsRows, EachRowAsItsOwnRowOnEveryPath) {
    struct view_case {
        const char* name;
        core::vec3 target;
        float roll, fov, rotation;
        int width, height;
    };
    const view_case views[] = {
        {"straight ahead", {0.0f, 0.0f, 1.0f}, 0.0f, 60.0f, 0.0f, 1920, 1080},
        {"turned and rolled under a turned sky", {0.3f, 0.4f, -1.0f}, 0.9f, 95.0f, 37.0f, 641, 360},
    };
    struct rows_case {
        int first;
        int step;
        int count;
        int rows;
    };
    // A tile's 16 samples in four rows; counts that end inside a register; the most columns.
    const rows_case pieces[] = {{0, 2, 16, 4},  {64, 2, 16, 3}, {6, 1, 1, 4},   {101, 1, 7, 2},
                                {30, 2, 8, 1},  {2, 2, 9, 4},   {17, 1, 17, 3}, {0, 2, 33, 2},
                                {96, 2, 64, 1}, {1, 1, 64, 4}};
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path : {renderer::vector_path::sse, renderer::vector_path::avx2,
                                             renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        for (const view_case& v : views) {
            renderer::camera camera;
            camera.target = v.target;
            camera.roll = v.roll;
            camera.fov = v.fov;
            const sky_view_rays rays = rays_of(camera, v.rotation, v.width, v.height);
            for (const rows_case& piece : pieces) {
                std::vector<float> sy;
                for (int r = 0; r < piece.rows; ++r) sy.push_back(0.93f - 0.61f * static_cast<float>(r));
                const std::size_t n = static_cast<std::size_t>(piece.rows * piece.count);
                // One more float than the rows, to see nothing is written past them.
                std::vector<float> x(n + 1, 7.0f), y(n + 1, 7.0f), z(n + 1, 7.0f);
                sky_view_directions_rows(rays, sy.data(), piece.rows, piece.first, piece.step, piece.count, x.data(),
                                         y.data(), z.data());
                EXPECT_EQ(x[n] + y[n] + z[n], 21.0f) << v.name << ", " << piece.rows << " rows of " << piece.count;
                std::vector<float> ox(static_cast<std::size_t>(piece.count)), oy(ox), oz(ox);
                for (int r = 0; r < piece.rows; ++r) {
                    sky_view_directions(rays, sy[static_cast<std::size_t>(r)], piece.first, piece.step, piece.count,
                                        ox.data(), oy.data(), oz.data());
                    for (int k = 0; k < piece.count; ++k) {
                        const std::size_t at = static_cast<std::size_t>(r * piece.count + k);
                        const std::size_t own = static_cast<std::size_t>(k);
                        for (const auto& [got, want, axis] : {std::tuple{x[at], ox[own], 'x'},
                                                              std::tuple{y[at], oy[own], 'y'},
                                                              std::tuple{z[at], oz[own], 'z'}}) {
                            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
                                << axis << " of sample " << k << " of row " << r << " of " << piece.rows << ", "
                                << piece.count << " from " << piece.first << " step " << piece.step << ", " << v.name
                                << ", path " << static_cast<int>(path) << ": " << got << " against " << want;
                        }
                    }
                }
            }
        }
    }
    renderer::force_vector_path(before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
