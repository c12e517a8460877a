#pragma once

#include "renderer/queued_render_backend.h"
#include "renderer/tile_grid.h"

namespace velmar::gamedev::renderer {

// Queues the frame; bins opaque commands into screen tiles and draws tile by
// tile, then the blended commands over the whole viewport.
class single_thread_tile_render_backend : public queued_render_backend {
public:
    single_thread_tile_render_backend(int min_opaque, int min_blended, int min_tile, int tile_w, int tile_h);
    ~single_thread_tile_render_backend() override;
    scene_stats end_frame() override;

protected:
    // The tile frame; with `parallel` the tiles are jobs on the worker pool
    // with `workers` pool threads wanted (0 = automatic).
    scene_stats draw_tiled_frame(bool parallel, int workers);

    tile_grid grid;
    int tile_width = 32;
    int tile_height = 32;
    int min_tile_capacity = 0;
};

// As the single-thread tile back end, but the tiles are drawn in parallel on
// the worker pool; blended commands follow on the calling thread.
class parallel_tile_render_backend final : public single_thread_tile_render_backend {
public:
    parallel_tile_render_backend(int min_opaque, int min_blended, int min_tile, int tile_w, int tile_h,
                                 int workers);
    scene_stats end_frame() override;
    // A background whose alignment the tiles keep, over a viewport that is the whole colour image:
    // each tile job paints its tile's part first.
    bool paints_background(const frame_background& background, const core::render_target& target) const override;

private:
    int worker_count = 0;
};

// Pool threads wanted for tile jobs: the given count, else min(hardware - 1, 8), else 0.
int tile_pool_threads(int worker_count);

}  // namespace velmar::gamedev::renderer
