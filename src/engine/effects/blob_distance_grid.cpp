/*
 * Measures the distance from a point to the blended blobs, and samples that distance over a cube
 * so that rays can read it cheaply. The grid builder lays out the lattice and leaves the filling
 * to the lane code. Both routes use the same floor on the blend width.
 */
#include "engine/effects/blob_distance_grid.h"

#include "engine/effects/blob_ray_lanes.h"

namespace velmar::gamedev::engine::playback {

namespace {

constexpr std::int32_t grid_side = 48;

float fusion_width(float fusion) { return fusion > 0.001f ? fusion : 0.001f; }  // NaN takes the floor too

}  // namespace

float blob_signed_distance(const core::vec3& p, const std::vector<blob>& blobs, float fusion) {
    if (blobs.empty()) return 1.0e9f;
    const float k = fusion_width(fusion);
    const auto sphere = [&p](const blob& b) { return core::length(p - core::vec3{b.x, b.y, b.z}) - b.size; };
    float d = sphere(blobs[0]);
    // The smooth minimum depends on the order of its inputs, so the grid filler has to blend in
    // list order too.
    for (std::size_t i = 1; i < blobs.size(); ++i) d = blob_smooth_min(d, sphere(blobs[i]), k);
    return d;
}

void build_blob_distance_grid(const blob_scene_bound& bound, const std::vector<blob>& blobs, float fusion,
                              blob_distance_grid& grid) {
    constexpr std::int32_t n = grid_side;
    grid.n = n;
    grid.origin_x = bound.centre.x - bound.half_extent;
    grid.origin_y = bound.centre.y - bound.half_extent;
    grid.origin_z = bound.centre.z - bound.half_extent;
    // 48 samples span 47 cells, which puts the outermost samples on the cube's faces: half_extent
    // 2.35 gives a cell of 4.7 / 47 = 0.1.
    grid.cell = 2.0f * bound.half_extent / static_cast<float>(n - 1);
    grid.samples.resize(static_cast<std::size_t>(n) * n * n);
    if (blobs.empty()) {
        for (float& s : grid.samples) s = 1.0e9f;
        return;
    }
    // x in lanes: the same operations as blob_signed_distance at each sample.
    fill_blob_grid(blobs, fusion_width(fusion), grid);
}

blob_distance_grid build_blob_distance_grid(const blob_scene_bound& bound, const std::vector<blob>& blobs,
                                            float fusion) {
    blob_distance_grid grid;
    build_blob_distance_grid(bound, blobs, fusion, grid);
    return grid;
}

}  // namespace velmar::gamedev::engine::playback
