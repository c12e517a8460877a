#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/pixel_data.h"
#include "core/vec3.h"
#include "renderer/geometry/mesh.h"
#include "renderer/lighting_system.h"
#include "renderer/prepared_triangle_work.h"

namespace velmar::gamedev::renderer {

struct render_perf_breakdown;

// Index range [begin, end) of one item of a parallel pass.
struct index_range {
    int begin = 0;
    int end = 0;
};

// A blended instance's triangle and its mean camera depth, for back-to-front ordering.
struct triangle_order_key {
    std::uint64_t index = 0;
    float depth = 0.0f;
};

// A blended instance's valid triangles far to near by mean camera depth (NaN last); every
// driver orders them here so blended meshes composite the same way.
void order_blended_triangles(const mesh& m, const vertex_pcu* camera_vertices, int vertex_count,
                             std::vector<triangle_order_key>& order);

// Culling and raster times of one triangle pass or range, summed into a breakdown in range order.
struct pass_times {
    double culling_ms = 0.0;
    double raster_ms = 0.0;
};

// One range of a parallel triangle pass: its commands, the triangles its cull pass kept (with a
// breakdown), how many it drew and its times.
struct triangle_range_work {
    std::vector<prepared_triangle_work> commands;
    std::vector<std::uint32_t> kept;
    std::uint32_t emitted = 0;
    pass_times times;
};

// Per-thread working memory of the instance renderer. It lives as long as its thread and
// only grows, so a steady scene renders without allocating.
struct instance_scratch {
    std::vector<PreparedLight> lights;
    std::vector<vertex_pcu> world_vertices;
    std::vector<vertex_pcu> camera_vertices;
    std::vector<index_range> ranges;
    std::vector<triangle_order_key> triangle_order;
    // Light lists that lit commands point at when an instance dropped some of the frame's
    // lights; slots [0, light_lists_used) belong to frames being drawn on this thread.
    std::deque<std::vector<PreparedLight>> light_lists;
    std::size_t light_lists_used = 0;
    // Triangles a timed serial pass kept for emitting, and the ranges of a parallel pass.
    std::vector<std::uint32_t> kept_triangles;
    std::vector<triangle_range_work> range_work;
    // Set while this thread prepares whole instances as one item of a parallel pass: their own
    // vertex and triangle passes then stay on this thread.
    bool serial_passes = false;
    std::uint64_t peak_bytes = 0;
};

// The calling thread's scratch, created on first use; while use_instance_scratch has set one on
// this thread, that one.
instance_scratch& thread_instance_scratch();
// Makes thread_instance_scratch() return `scratch` on this thread (null: the thread's own again);
// returns the one set before. An item of a parallel pass works in its own scratch, so its room does
// not depend on which pool thread takes it: a steady frame then allocates nothing on any thread.
instance_scratch* use_instance_scratch(instance_scratch* scratch);

// Current size of the scratch as the statistics count it; raises peak_bytes and, when perf
// is given, its scratch_bytes and scratch_peak_bytes.
std::uint64_t record_scratch_statistics(instance_scratch& scratch, render_perf_breakdown* perf);

// Cuts item_count items into at most `parts` contiguous ranges, the first ones one longer;
// empty ranges are left out. Fills and returns the calling thread's `ranges`.
const std::vector<index_range>& split_into_ranges(int item_count, int parts);

// Whether the light can reach the box: always for directional and unbounded lights and for
// invalid boxes, else when the box's sphere is within the light's range.
bool light_affects_bounds(const PreparedLight& light, const aabb& box);

// Three 0..1 factors from an equirectangular look-up image in direction d, smoothed over a
// 3 x 3 bilinear kernel; (1, 1, 1) without an image.
core::vec3 sample_phong_lut(const core::pixel_data* image, const core::vec3& direction);

// Scales the vertex's red, green and blue by the look-up image in its world normal's direction.
void apply_fake_phong(vertex_pcu& v, const core::pixel_data* image, float strength);

}  // namespace velmar::gamedev::renderer
