#include "renderer/render_backend.h"

#include "renderer/legacy_immediate_render_backend.h"
#include "renderer/single_thread_command_render_backend.h"
#include "renderer/single_thread_tile_render_backend.h"

namespace velmar::gamedev::renderer {

std::unique_ptr<render_backend> make_render_backend(const render_backend_settings& requested,
                                                    std::size_t estimated_commands) {
    const render_backend_settings s = normalize_render_backend_settings(requested);
    if (estimated_commands == 0) return std::make_unique<legacy_immediate_render_backend>();
    switch (s.mode) {
    case single_thread_command:
        return std::make_unique<single_thread_command_render_backend>(s.min_opaque_capacity, s.min_blended_capacity);
    case single_thread_tile:
        return std::make_unique<single_thread_tile_render_backend>(s.min_opaque_capacity, s.min_blended_capacity,
                                                                   s.min_tile_capacity, s.tile_width, s.tile_height);
    case parallel_tile:
        if (s.min_parallel_commands > 0 && estimated_commands < static_cast<std::size_t>(s.min_parallel_commands)) {
            return std::make_unique<single_thread_command_render_backend>(s.min_opaque_capacity,
                                                                          s.min_blended_capacity);
        }
        return std::make_unique<parallel_tile_render_backend>(s.min_opaque_capacity, s.min_blended_capacity,
                                                              s.min_tile_capacity, s.tile_width, s.tile_height,
                                                              s.worker_count);
    default:
        return std::make_unique<legacy_immediate_render_backend>();
    }
}

void render_backend::submit_kept(const prepared_triangle_work* commands, std::size_t count, bool) {
    for (std::size_t i = 0; i < count; ++i) submit(commands[i]);
}

void record_command_shading_statistics(const prepared_triangle_work& command, render_perf_breakdown& perf) {
    if (command.shader != nullptr) {
        add_count(perf.shader_commands, 1);
        add_count(perf.callback_commands, 1);
    }
    const material_state& m = *command.material;
    if (!m.applies()) return;
    add_count(perf.shader_commands, 1);
    switch (m.shader_kind) {
    case 1:
        add_count(perf.callback_commands, 1);
        break;
    case 2:
        add_count(perf.env_commands, 1);
        break;
    case 3:
        add_count(perf.bump_commands, 1);
        add_count(m.bump_heights && m.bump_heights->is_valid() ? perf.bump_cache_hits : perf.bump_cache_misses, 1);
        break;
    default:
        break;
    }
}

}  // namespace velmar::gamedev::renderer
