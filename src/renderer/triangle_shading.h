#pragma once

#include "core/render_target.h"
#include "core/viewport_rect.h"
#include "renderer/camera.h"
#include "renderer/prepared_triangle_work.h"
#include "renderer/render_perf_breakdown.h"

namespace velmar::gamedev::renderer {

// Draws one command clipped to `clip`: per-pixel lit, shaded (texture plus
// material or fragment callback) or the plain Gouraud fill. Safe to call from
// several threads at once on disjoint clip rectangles of one target; `perf`
// only reaches the command's shadow lookup.
void draw_prepared_triangle(const core::render_target& target, const camera& cam, const prepared_triangle_work& cmd,
                            const core::viewport_rect& clip, render_perf_breakdown* perf);

// The per-pixel lit path one pixel at a time, its whole shading on its own (the lighting of
// evaluate_lighting, then look-up image, texture, surface shading and fog): the bytes the
// spans of draw_prepared_triangle must give. Tests compare the two.
void draw_prepared_triangle_lit_by_pixel(const core::render_target& target, const camera& cam,
                                         const prepared_triangle_work& cmd, const core::viewport_rect& clip,
                                         render_perf_breakdown* perf);

// The shaded path alone: vertex colours lit per vertex, texture and material per pixel.
void draw_prepared_triangle_shaded(const core::render_target& target, const camera& cam,
                                   const prepared_triangle_work& cmd, const core::viewport_rect& clip);

}  // namespace velmar::gamedev::renderer
