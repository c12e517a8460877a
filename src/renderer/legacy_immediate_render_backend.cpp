/*
 * Passes prepared triangles straight to the rasteriser, holding nothing but the borrowed frame
 * context and a running count between begin_frame and end_frame.
 */
#include "renderer/legacy_immediate_render_backend.h"

#include "renderer/drawable_target.h"
#include "renderer/triangle_shading.h"

namespace velmar::gamedev::renderer {

void legacy_immediate_render_backend::begin_frame(const render_backend_context& ctx) {
    context = &ctx;
    stats = {};
}

void legacy_immediate_render_backend::reserve(std::size_t, std::size_t) {}

void legacy_immediate_render_backend::submit(const prepared_triangle_work& command) {
    if (context == nullptr || context->target == nullptr || context->camera == nullptr) return;
    const core::render_target& target = *context->target;
    if (!drawable_target(target)) return;
    draw_prepared_triangle(target, *context->camera, command, target.viewport, context->perf);
    ++stats.triangles_rendered;
}

scene_stats legacy_immediate_render_backend::end_frame() {
    // Dropping the context makes a later submit return early, while the counts stay until the next
    // begin_frame.
    context = nullptr;
    return stats;
}

}  // namespace velmar::gamedev::renderer
