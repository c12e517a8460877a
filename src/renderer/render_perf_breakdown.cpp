/*
 * Resets and merges performance records without letting a counter wrap. Merging adds times and
 * amounts of work but keeps the larger of sizes and peaks. Integer sums are formed in 64 bits and
 * pass through clamp_count before they are stored in an int.
 */
#include "renderer/render_perf_breakdown.h"

#include <limits>

namespace velmar::gamedev::renderer {

void render_perf_breakdown::reset() {
    *this = render_perf_breakdown{};
    // Since add() keeps the larger max_workers, a record reset to 1 never drops below it when
    // others are merged in.
    max_workers = 1;
}

// Times are plain sums: for instances prepared in parallel they can exceed the elapsed time. A new
// field needs its own line here, or merging drops it.
void render_perf_breakdown::add(const render_perf_breakdown& o) {
    // Widening first keeps the addition itself from overflowing: 2147483000 + 1000 gives
    // 2147484000, which is stored as 2147483647.
    const auto sum = [](int& field, int value) { field = clamp_count(static_cast<std::int64_t>(field) + value); };
    // For values that describe a render's shape or peak: two renders with 8 tile columns still
    // report 8, not 16.
    const auto larger = [](int& field, int value) { field = field > value ? field : value; };
    lighting_ms += o.lighting_ms;
    culling_ms += o.culling_ms;
    geometry_ms += o.geometry_ms;
    raster_ms += o.raster_ms;
    sum(tile_jobs, o.tile_jobs);
    sum(threaded_triangles, o.threaded_triangles);
    sum(threaded_vertices, o.threaded_vertices);
    sum(parallel_jobs, o.parallel_jobs);
    sum(vertex_jobs, o.vertex_jobs);
    larger(max_workers, o.max_workers);
    backend_setup_ms += o.backend_setup_ms;
    backend_raster_ms += o.backend_raster_ms;
    sum(shader_commands, o.shader_commands);
    sum(callback_commands, o.callback_commands);
    sum(env_commands, o.env_commands);
    sum(bump_commands, o.bump_commands);
    sum(bump_cache_hits, o.bump_cache_hits);
    sum(bump_cache_misses, o.bump_cache_misses);
    sum(transparent_commands, o.transparent_commands);
    sum(transparent_instances, o.transparent_instances);
    transparent_pass_ms += o.transparent_pass_ms;
    sum(fallbacks, o.fallbacks);
    sum(fallback_no_backend, o.fallback_no_backend);
    sum(fallback_transparent, o.fallback_transparent);
    sum(fallback_per_pixel, o.fallback_per_pixel);
    sum(fallback_lit_shader, o.fallback_lit_shader);
    sum(fallback_other, o.fallback_other);
    sum(pool_jobs, o.pool_jobs);
    sum(pool_caller_items, o.pool_caller_items);
    sum(pool_worker_items, o.pool_worker_items);
    pool_wall_ms += o.pool_wall_ms;
    sum(shadow_rays, o.shadow_rays);
    sum(shadow_extra_rays, o.shadow_extra_rays);
    sum(shadow_commands, o.shadow_commands);
    sum(shadow_map_jobs, o.shadow_map_jobs);
    sum(shadow_threaded_triangles, o.shadow_threaded_triangles);
    sum(shadow_jobs, o.shadow_jobs);
    sum(lights_culled_by_bounds, o.lights_culled_by_bounds);
    sum(opaque_commands, o.opaque_commands);
    larger(tile_columns, o.tile_columns);
    larger(tile_rows, o.tile_rows);
    larger(tile_width, o.tile_width);
    larger(tile_height, o.tile_height);
    sum(active_tiles, o.active_tiles);
    larger(max_commands_per_tile, o.max_commands_per_tile);
    for (int i = 0; i < 5; ++i) sum(tile_occupancy[i], o.tile_occupancy[i]);
    larger(command_capacity, o.command_capacity);
    sum(command_count, o.command_count);
    larger(peak_commands, o.peak_commands);
    sum(command_growth, o.command_growth);
    sum(command_growth_warm, o.command_growth_warm);
    sum(command_growth_steady, o.command_growth_steady);
    larger(bin_capacity, o.bin_capacity);
    sum(bin_references, o.bin_references);
    larger(peak_bin_references, o.peak_bin_references);
    sum(bin_growth, o.bin_growth);
    sum(bin_growth_warm, o.bin_growth_warm);
    sum(bin_growth_steady, o.bin_growth_steady);
    larger(scratch_bytes, o.scratch_bytes);
    larger(scratch_peak_bytes, o.scratch_peak_bytes);
}

int clamp_count(std::int64_t value) {
    constexpr std::int64_t hi = std::numeric_limits<int>::max();
    if (value > hi) return static_cast<int>(hi);
    // The lower limit is -hi, not the int minimum, so -2147483648 becomes -2147483647 and the
    // result can always be negated.
    if (value < -hi) return static_cast<int>(-hi);
    return static_cast<int>(value);
}

// Compares while still unsigned; a value of 2^63 or more converted to signed 64 bits first would
// turn negative.
int clamp_count(std::uint64_t value) {
    constexpr std::uint64_t hi = std::numeric_limits<int>::max();
    return static_cast<int>(value > hi ? hi : value);
}

// Clamping value before the addition bounds the sum to 64-bit range: a field of 2147483600 plus
// 100 ends at 2147483647.
void add_count(int& field, std::uint64_t value) {
    // The field itself may already sit near the limit; saturate rather than wrap.
    const std::int64_t sum = static_cast<std::int64_t>(field) + clamp_count(value);
    field = clamp_count(sum);
}

}  // namespace velmar::gamedev::renderer
