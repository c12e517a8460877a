#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/worker_pool.h"

namespace velmar::gamedev::engine::playback {

// What a layer-drawing operation did; callers add the records of a frame.
struct framebuffer_layer_render_stats {
    std::int32_t layers_sampled = 0;
    std::int32_t image_layers = 0;
    std::int32_t procedural_layers = 0;
    std::int32_t missing_textures = 0;
    std::int32_t missing_effects = 0;
    std::int32_t cache_hits = 0;
    std::int32_t cache_misses = 0;
    std::int32_t parallel_jobs = 0;
    std::int32_t parallel_caller_items = 0;
    std::int32_t parallel_worker_items = 0;
    std::int64_t procedural_pixels = 0;
    std::uint64_t scratch_bytes = 0;
    std::uint64_t dirty_pixels = 0;
    std::uint64_t blended_pixels = 0;
    std::uint64_t skipped_pixels = 0;
    double image_blend_ms = 0.0;
    double effect_generation_ms = 0.0;
    double parallel_wall_ms = 0.0;
    std::int32_t gpu_layers = 0;
    std::int32_t gpu_passes = 0;
    std::int32_t gpu_uploads = 0;
    std::int32_t gpu_readbacks = 0;
    double gpu_ms = 0.0;

    // Sums every field except scratch_bytes, which keeps the larger value.
    framebuffer_layer_render_stats& operator+=(const framebuffer_layer_render_stats& other);

    // Adds a parallel loop's items, caller and worker shares and wall time.
    void add_parallel_loop(const core::parallel_for_stats& loop) {
        parallel_jobs += loop.items;
        parallel_caller_items += loop.caller_items;
        parallel_worker_items += loop.worker_items;
        parallel_wall_ms += loop.elapsed_ms;
    }
};

// The statistics page's six lines for the record (skipped_pixels not shown).
std::vector<std::string> framebuffer_layer_stats_lines(const framebuffer_layer_render_stats& stats);

}  // namespace velmar::gamedev::engine::playback
