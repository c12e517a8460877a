/*
 * Gives drivers without their own render_scene_over a two-step version: the background is painted
 * into the target first, so it is there even when render_scene then reports ok false.
 */
#include "renderer/render_driver.h"

#include "renderer/frame_background.h"
#include "renderer/single_thread_tile_render_backend.h"

namespace velmar::gamedev::renderer {

render_scene_result render_driver::render_scene_over(const core::render_target& target, const camera& cam,
                                                     const scene& sc, render_perf_breakdown* perf,
                                                     const frame_background& background) {
    paint_frame_background(background, target, tile_pool_threads(0));
    return render_scene(target, cam, sc, perf);
}

}  // namespace velmar::gamedev::renderer
