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
    // Builds the grid over the target and bins the queued commands; on a pool frame the blended
    // ones too and the drawing order (busiest_first), binned on `pool` when given.
    void bin_frame(bool parallel, core::worker_pool* pool, int threads);
    // Paints the background of busiest_first[item] (when the frame has one) and draws its commands.
    void draw_pool_tile(int item) const;
    // The frame's tile and command counters into its breakdown (when it has one).
    void record_frame_statistics(bool parallel, int threads) const;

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
    // One item per tile of the target: the tiles in the order the pool job of end_frame takes them.
    int staged_items() const override;
    int staged_threads() const override;
    void stage() override;
    void draw_staged(int item) override;

private:
    int worker_count = 0;
    bool staged = false;        // stage() ran this frame
    bool staged_drawn = false;  // and found commands to draw
    clock::time_point stage_start{};
    clock::time_point stage_end{};
};

// Pool threads wanted for tile jobs: the given count, else min(hardware - 1, 8), else 0.
int tile_pool_threads(int worker_count);

}  // namespace velmar::gamedev::renderer
