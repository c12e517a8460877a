/*
 * Draws the queued frame on the calling thread, each command clipped to the whole viewport.
 * Blended commands come second because they mix with the colours already there. Times and counts
 * are gathered only when the context carries a perf record.
 */
#include "renderer/single_thread_command_render_backend.h"

#include "renderer/triangle_shading.h"

namespace velmar::gamedev::renderer {

single_thread_command_render_backend::single_thread_command_render_backend(int min_opaque, int min_blended)
    : queued_render_backend(min_opaque, min_blended) {}

scene_stats single_thread_command_render_backend::end_frame() {
    // The unguarded dereferences below depend on this check.
    if (!ready_to_draw()) return finish_frame(false);
    const core::render_target& target = *context->target;
    const camera& cam = *context->camera;
    render_perf_breakdown* perf = context->perf;

    const clock::time_point t0 = clock::now();
    for (const prepared_triangle_work* cmd : lists.opaque) draw_prepared_triangle(target, cam, *cmd, target.viewport, perf);
    const clock::time_point t1 = clock::now();
    for (const prepared_triangle_work* cmd : lists.blended) draw_prepared_triangle(target, cam, *cmd, target.viewport, perf);
    const clock::time_point t2 = clock::now();

    if (perf != nullptr) {
        // Spans both passes, so the transparent time is part of it: 5 ms opaque and 2 ms blended
        // add 7 here and 2 there.
        perf->backend_raster_ms += elapsed_ms(t0, t2);
        if (!lists.blended.empty()) perf->transparent_pass_ms += elapsed_ms(t1, t2);
        add_count(perf->opaque_commands, lists.opaque.size());
        add_count(perf->transparent_commands, lists.blended.size());
        record_command_statistics(*perf);
        for (const prepared_triangle_work* cmd : lists.opaque) record_command_shading_statistics(*cmd, *perf);
    }
    return finish_frame(true);
}

}  // namespace velmar::gamedev::renderer
