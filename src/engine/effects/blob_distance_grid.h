#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/vec3.h"
#include "engine/effects/blob_animation.h"

namespace velmar::gamedev::engine::playback {

// The cube the 3D blobs live in; also used as a bounding sphere of radius
// half_extent around the same centre.
struct blob_scene_bound {
    core::vec3 centre{0.0f, 0.0f, 0.0f};
    float half_extent = 0.0f;
};

// The blended blob distance sampled on an n x n x n lattice (x fastest, then
// y, then z); sample (i, j, k) lies at origin + (i, j, k) * cell.
struct blob_distance_grid {
    std::int32_t n = 48;
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    float origin_z = 0.0f;
    float cell = 0.0f;
    std::vector<float> samples;

    // Trilinear read; points outside the lattice take its nearest face.
    float sample(const core::vec3& p) const {
        const float top = static_cast<float>(n - 1);
        // NaN lands on 0 and infinities on the faces: never an undefined cast.
        const auto clamp_axis = [top](float g) { return g > 0.0f ? (g < top ? g : top) : 0.0f; };
        const float gx = clamp_axis((p.x - origin_x) / cell);
        const float gy = clamp_axis((p.y - origin_y) / cell);
        const float gz = clamp_axis((p.z - origin_z) / cell);
        const auto base_of = [this](float g) {
            const std::int32_t i = static_cast<std::int32_t>(g);
            return i < n - 2 ? i : n - 2;
        };
        const std::int32_t ix = base_of(gx);
        const std::int32_t iy = base_of(gy);
        const std::int32_t iz = base_of(gz);
        const float fx = gx - static_cast<float>(ix);
        const float fy = gy - static_cast<float>(iy);
        const float fz = gz - static_cast<float>(iz);
        const std::size_t sx = 1;
        const std::size_t sy = static_cast<std::size_t>(n);
        const std::size_t sz = sy * sy;
        const float* s = samples.data() + static_cast<std::size_t>(iz) * sz + static_cast<std::size_t>(iy) * sy +
                         static_cast<std::size_t>(ix);
        const float c00 = s[0] + (s[sx] - s[0]) * fx;
        const float c10 = s[sy] + (s[sy + sx] - s[sy]) * fx;
        const float c01 = s[sz] + (s[sz + sx] - s[sz]) * fx;
        const float c11 = s[sz + sy] + (s[sz + sy + sx] - s[sz + sy]) * fx;
        const float c0 = c00 + (c10 - c00) * fy;
        const float c1 = c01 + (c11 - c01) * fy;
        return c0 + (c1 - c0) * fz;
    }

    // Whether p lies inside the lattice's cube (faces included).
    bool contains(const core::vec3& p) const {
        const float extent = static_cast<float>(n - 1) * cell;
        return !(p.x < origin_x || p.y < origin_y || p.z < origin_z || p.x > origin_x + extent ||
                 p.y > origin_y + extent || p.z > origin_z + extent);
    }
};

// Polynomial smooth minimum of two distances with width k (k > 0).
inline float blob_smooth_min(float d, float di, float k) {
    float h = (di - d) * 0.5f / k + 0.5f;
    h = h > 0.0f ? (h < 1.0f ? h : 1.0f) : 0.0f;
    return (d - di) * h + di - k * h * (1.0f - h);
}

// Distance from p to the blobs' spheres (centre x, y, z, radius size) joined
// by a polynomial smooth minimum of width `fusion` (at least 0.001). No
// blobs: 1e9, nothing within reach.
float blob_signed_distance(const core::vec3& p, const std::vector<blob>& blobs, float fusion);

// Fills `grid` (48 samples a side) over the bound's cube, reusing its storage.
void build_blob_distance_grid(const blob_scene_bound& bound, const std::vector<blob>& blobs, float fusion,
                              blob_distance_grid& grid);
blob_distance_grid build_blob_distance_grid(const blob_scene_bound& bound, const std::vector<blob>& blobs,
                                            float fusion);

// Light reaching `origin` along `direction` within max_distance: 1 unlit by
// nothing, 1 - strength where the ray touches a blob, softened by how close
// the ray passes. Leaves the march when the ray leaves the grid's cube.
inline float blob_soft_shadow(const core::vec3& origin, const core::vec3& direction, float max_distance,
                              const blob_distance_grid& grid, float strength) {
    const float s = strength > 0.0f ? (strength < 1.0f ? strength : 1.0f) : 0.0f;
    float t = 0.018f;
    float res = 1.0f;
    for (int step = 0; step < 20 && t < max_distance; ++step) {
        const core::vec3 q = origin + direction * t;
        if (!grid.contains(q)) break;
        const float d = grid.sample(q);
        if (d < 0.0025f) return 1.0f - s;
        const float r = 12.0f * d / t;
        if (r < res) res = r;
        t += d < 0.012f ? 0.012f : (d > 0.24f ? 0.24f : d);
    }
    const float lit = res > 0.0f ? (res < 1.0f ? res : 1.0f) : 0.0f;
    return (1.0f - s) + s * lit;
}

}  // namespace velmar::gamedev::engine::playback
