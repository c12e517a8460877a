#pragma once

#include <cstdint>

namespace velmar::gamedev::renderer {

// Per-frame timing and counter record a caller may hand to the renderer.
// Times are milliseconds; counters are clamped to INT32_MAX before they are added.
struct render_perf_breakdown {
    double lighting_ms = 0.0;
    double culling_ms = 0.0;
    double geometry_ms = 0.0;
    double raster_ms = 0.0;
    int tile_jobs = 0;
    int threaded_triangles = 0;
    int threaded_vertices = 0;
    int parallel_jobs = 0;
    int vertex_jobs = 0;
    int max_workers = 1;
    double backend_setup_ms = 0.0;
    double backend_raster_ms = 0.0;
    int shader_commands = 0;
    int callback_commands = 0;
    int env_commands = 0;
    int bump_commands = 0;
    int bump_cache_hits = 0;
    int bump_cache_misses = 0;
    int transparent_commands = 0;
    int transparent_instances = 0;
    double transparent_pass_ms = 0.0;
    int fallbacks = 0;
    int fallback_no_backend = 0;
    int fallback_transparent = 0;
    int fallback_per_pixel = 0;
    int fallback_lit_shader = 0;
    int fallback_other = 0;
    int pool_jobs = 0;
    int pool_caller_items = 0;
    int pool_worker_items = 0;
    double pool_wall_ms = 0.0;
    int shadow_rays = 0;
    int shadow_extra_rays = 0;
    int shadow_commands = 0;
    int shadow_map_jobs = 0;
    int shadow_threaded_triangles = 0;
    int shadow_jobs = 0;
    int lights_culled_by_bounds = 0;
    int opaque_commands = 0;
    int tile_columns = 0;
    int tile_rows = 0;
    int tile_width = 0;
    int tile_height = 0;
    int active_tiles = 0;
    int max_commands_per_tile = 0;
    int tile_occupancy[5] = {0, 0, 0, 0, 0};  // tiles with 0, 1, 2-4, 5-16, 17+ commands
    int command_capacity = 0;
    int command_count = 0;
    int peak_commands = 0;
    int command_growth = 0;
    int command_growth_warm = 0;
    int command_growth_steady = 0;
    int bin_capacity = 0;
    int bin_references = 0;
    int peak_bin_references = 0;
    int bin_growth = 0;
    int bin_growth_warm = 0;
    int bin_growth_steady = 0;
    int scratch_bytes = 0;
    int scratch_peak_bytes = 0;

    // Every field to zero, then max_workers to 1.
    void reset();
    // Adds another render's times and counts (saturating); maxima, peaks,
    // capacities and the tile shape keep the larger value.
    void add(const render_perf_breakdown& other);
};

// Counts are summed in 64 bits and clamped before they reach an int field.
int clamp_count(std::int64_t value);
int clamp_count(std::uint64_t value);

// field += value with value clamped to INT32_MAX first; the sum saturates too.
void add_count(int& field, std::uint64_t value);

}  // namespace velmar::gamedev::renderer
