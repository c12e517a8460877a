/*
 * Merges layer-drawing counters into a running total and formats such a total as text for the
 * statistics page. Drawing code fills one record per operation, callers fold the records together
 * with +=, and the line builder then reads the finished sum. Neither function keeps state, so
 * records can be merged in any grouping before they are shown.
 */
#include "engine/effects/framebuffer_layer_render_stats.h"

#include <algorithm>

#include <fmt/format.h>

namespace velmar::gamedev::engine::playback {

// Works field by field, so a field added to the struct needs its own line here or its total stays
// at the left-hand value.
framebuffer_layer_render_stats& framebuffer_layer_render_stats::operator+=(const framebuffer_layer_render_stats& o) {
    layers_sampled += o.layers_sampled;
    image_layers += o.image_layers;
    procedural_layers += o.procedural_layers;
    missing_textures += o.missing_textures;
    missing_effects += o.missing_effects;
    cache_hits += o.cache_hits;
    cache_misses += o.cache_misses;
    parallel_jobs += o.parallel_jobs;
    parallel_caller_items += o.parallel_caller_items;
    parallel_worker_items += o.parallel_worker_items;
    procedural_pixels += o.procedural_pixels;
    // Keeps a peak and not a sum: merging 4096 into 1024 gives 4096, not 5120.
    scratch_bytes = std::max(scratch_bytes, o.scratch_bytes);
    dirty_pixels += o.dirty_pixels;
    blended_pixels += o.blended_pixels;
    skipped_pixels += o.skipped_pixels;
    image_blend_ms += o.image_blend_ms;
    effect_generation_ms += o.effect_generation_ms;
    parallel_wall_ms += o.parallel_wall_ms;
    gpu_layers += o.gpu_layers;
    gpu_passes += o.gpu_passes;
    gpu_uploads += o.gpu_uploads;
    gpu_readbacks += o.gpu_readbacks;
    gpu_ms += o.gpu_ms;
    return *this;
}

// The strings come back in display order. Times are rounded to two decimals, so 1.234 ms shows as
// 1.23.
std::vector<std::string> framebuffer_layer_stats_lines(const framebuffer_layer_render_stats& s) {
    return {
        fmt::format("    - fb layers: sampled {} image {} procedural {} pixels {}", s.layers_sampled, s.image_layers,
                    s.procedural_layers, s.procedural_pixels),
        fmt::format("      missing tex {} missing fx {} scratch {} B", s.missing_textures, s.missing_effects,
                    s.scratch_bytes),
        fmt::format("      cache h/m {}/{} dirty {} blended {}", s.cache_hits, s.cache_misses, s.dirty_pixels,
                    s.blended_pixels),
        fmt::format("      image blend {:.2f} ms effect gen {:.2f} ms", s.image_blend_ms, s.effect_generation_ms),
        fmt::format("      gpu layers {} passes {} upload/readback {}/{} time {:.2f} ms", s.gpu_layers, s.gpu_passes,
                    s.gpu_uploads, s.gpu_readbacks, s.gpu_ms),
        fmt::format("      parallel jobs {} caller {} workers {} wall {:.2f} ms", s.parallel_jobs,
                    s.parallel_caller_items, s.parallel_worker_items, s.parallel_wall_ms),
    };
}

}  // namespace velmar::gamedev::engine::playback
