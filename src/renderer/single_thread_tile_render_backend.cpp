/*
 * Splits the drawable part of the viewport into tiles, bins the queued commands by tile and draws
 * each tile with its rectangle as the clip. A serial frame walks the active tiles on the calling
 * thread, then draws the blended commands over the whole viewport; a parallel frame bins those too
 * and lets the pool work through the tiles. The parallel back end can also be staged: stage()
 * bins, draw_staged() draws one item, and end_frame() then only records and closes the frame. The
 * grid is filled before drawing starts, and drawing only reads it.
 */
#include "renderer/single_thread_tile_render_backend.h"

#include <algorithm>
#include <cstdint>

#include "core/hardware_threads.h"
#include "core/worker_pool.h"
#include "renderer/drawable_target.h"
#include "renderer/triangle_shading.h"

namespace velmar::gamedev::renderer {

namespace {

// The grid of the last tile back end destroyed on this thread; its bins keep their room.
thread_local tile_grid spare_grid;

// The viewport cut to the colour image: tiles beyond it could never be drawn,
// and a viewport far larger than its image must not size a huge grid.
core::viewport_rect drawable_area(const core::render_target& target) {
    // Worked in 64 bits because x + width can pass the int range. With x = -10, width = 100 and an
    // image 64 wide, the area runs from 0 to 64.
    const std::int64_t x0 = std::max<std::int64_t>(target.viewport.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(target.viewport.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(target.viewport.x) + target.viewport.width,
                                                   target.color->width);
    const std::int64_t y1 = std::min<std::int64_t>(
        static_cast<std::int64_t>(target.viewport.y) + target.viewport.height, target.color->height);
    // A viewport wholly outside the image would give a zero or negative size here; callers get an
    // empty area instead.
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// Bins hold positions in the command lists, not pointers, so the lists must stay unchanged from
// binning until the last tile is drawn. A triangle that crosses tiles is drawn once in each, cut
// to that tile's rectangle.
void draw_tile(const tile_grid& grid, int tile_index, const render_command_lists& lists,
               const core::render_target& target, const camera& cam, render_perf_breakdown* perf) {
    const tile_bin& bin = grid.tiles[static_cast<std::size_t>(tile_index)];
    const core::viewport_rect clip{bin.x, bin.y, bin.width, bin.height};
    for (std::size_t index : bin.commands) draw_prepared_triangle(target, cam, *lists.opaque[index], clip, perf);
    for (std::size_t index : bin.blended) draw_prepared_triangle(target, cam, *lists.blended[index], clip, perf);
}

}  // namespace

// Pool threads besides the calling one. A positive request is taken as it is; otherwise one
// hardware thread is left for the caller and the rest capped at 8: 4 hardware threads give 3, 16
// give 8, and 1 gives 0.
int tile_pool_threads(int worker_count) {
    if (worker_count > 0) return worker_count;
    const int hardware = core::hardware_thread_count();
    return hardware > 1 ? std::min(hardware - 1, 8) : 0;
}

// Takes over the room kept in spare_grid, so a back end made anew need not grow its bins from
// nothing. Tile sides are at least 1 because staged_items() and paints_background() divide by or
// into them.
single_thread_tile_render_backend::single_thread_tile_render_backend(int min_opaque, int min_blended, int min_tile,
                                                                     int tile_w, int tile_h)
    : queued_render_backend(min_opaque, min_blended),
      tile_width(std::max(tile_w, 1)),
      tile_height(std::max(tile_h, 1)),
      min_tile_capacity(std::max(min_tile, 0)) {
    grid.tiles = std::move(spare_grid.tiles);
    grid.active_tiles = std::move(spare_grid.active_tiles);
    grid.busiest_first = std::move(spare_grid.busiest_first);
    grid.order_keys = std::move(spare_grid.order_keys);
    grid.part_bins = std::move(spare_grid.part_bins);
    grid.job_growth = std::move(spare_grid.job_growth);
}

// Hands the room back only where it is no smaller than what is kept. The two groups are compared
// apart: 40 tiles and no part bins against a spare of 10 tiles and 8 part bins leave a spare with
// 40 tiles and 8 part bins.
single_thread_tile_render_backend::~single_thread_tile_render_backend() {
    if (grid.tiles.size() >= spare_grid.tiles.size()) {
        spare_grid.tiles = std::move(grid.tiles);
        spare_grid.active_tiles = std::move(grid.active_tiles);
        spare_grid.busiest_first = std::move(grid.busiest_first);
        spare_grid.order_keys = std::move(grid.order_keys);
    }
    if (grid.part_bins.size() >= spare_grid.part_bins.size()) {
        spare_grid.part_bins = std::move(grid.part_bins);
        spare_grid.job_growth = std::move(grid.job_growth);
    }
}

scene_stats single_thread_tile_render_backend::end_frame() { return draw_tiled_frame(false, 0); }

// A null pool keeps the binning on the calling thread. With a pool, threads + 1 counts the caller
// as well.
void single_thread_tile_render_backend::bin_frame(bool parallel, core::worker_pool* pool, int threads) {
    const frame_background* background = context != nullptr ? context->background : nullptr;
    const core::render_target& target = *context->target;
    const std::size_t capacity = std::max(lists.opaque.size(), static_cast<std::size_t>(min_tile_capacity));
    // Blended commands are binned only on a pool frame.
    grid.build(drawable_area(target), tile_width, tile_height, clamp_count(static_cast<std::uint64_t>(capacity)),
               parallel ? clamp_count(static_cast<std::uint64_t>(lists.blended.size())) : 0);
    // A serial frame stops here: its blended commands are drawn after all tiles, and its loop
    // follows active_tiles, so it needs no job order.
    if (!parallel) {
        bin_commands_into_tiles(grid, lists);
        return;
    }
    if (pool != nullptr) {
        bin_commands_into_tiles(grid, lists, *pool, threads + 1);
    } else {
        bin_commands_into_tiles(grid, lists);
    }
    // The blended commands are drawn in the tiles too, after each tile's opaque ones.
    grid.bin_growth += bin_blended_into_tiles(grid, lists);
    // Starting with the costly tiles shortens the wait at the end: two threads taking jobs of 6,
    // 2, 2 and 2 in that order finish at 6, but with the 6 last they finish at 8.
    grid.order_busiest_first();
    // With a background every tile is a job, those without commands last: painting them
    // fills the time the threads would otherwise wait for the slowest tile.
    if (background != nullptr) grid.append_idle_tiles();
}

// Runs on several threads at once, one tile per item. The item is a position in busiest_first, not
// a tile index. The background must go down first, or it would cover the tile's triangles.
void single_thread_tile_render_backend::draw_pool_tile(int item) const {
    const int tile = grid.busiest_first[static_cast<std::size_t>(item)];
    const frame_background* background = context->background;
    if (background != nullptr) {
        const tile_bin& bin = grid.tiles[static_cast<std::size_t>(tile)];
        background->paint({bin.x, bin.y, bin.width, bin.height});
    }
    draw_tile(grid, tile, lists, *context->target, *context->camera, context->perf);
}

void single_thread_tile_render_backend::record_frame_statistics(bool parallel, int threads) const {
    render_perf_breakdown* perf = context->perf;
    if (perf == nullptr) return;
    // Taken from active_tiles because busiest_first, the pool's job list, may also hold tiles
    // without commands.
    const int active = static_cast<int>(grid.active_tiles.size());
    add_count(perf->tile_jobs, static_cast<std::uint64_t>(active));
    add_count(perf->opaque_commands, lists.opaque.size());
    add_count(perf->active_tiles, static_cast<std::uint64_t>(active));
    std::size_t largest = 0;
    std::size_t bin_capacity = 0;
    for (const tile_bin& bin : grid.tiles) {
        largest = std::max(largest, bin.commands.size());
        bin_capacity += bin.commands.capacity();
    }
    // A peak rather than a sum: frames with 40 and then 25 leave 40. Only opaque commands are
    // counted in it.
    perf->max_commands_per_tile = std::max(perf->max_commands_per_tile, clamp_count(static_cast<std::uint64_t>(largest)));
    grid.record_tile_statistics(tile_width, tile_height, *perf);
    record_command_statistics(*perf);
    add_count(perf->bin_references, static_cast<std::uint64_t>(grid.bin_references));
    add_count(perf->bin_capacity, bin_capacity);
    perf->peak_bin_references = std::max(perf->peak_bin_references, grid.peak_bin_references);
    add_count(perf->bin_growth, static_cast<std::uint64_t>(grid.bin_growth));
    // Each frame's growth goes to exactly one of the two counters, so together they add up to what
    // bin_growth receives here.
    add_count(drawn_once ? perf->bin_growth_steady : perf->bin_growth_warm, static_cast<std::uint64_t>(grid.bin_growth));
    add_count(perf->transparent_commands, lists.blended.size());
    for (const prepared_triangle_work* cmd : lists.opaque) record_command_shading_statistics(*cmd, *perf);

    if (parallel) {
        add_count(perf->threaded_triangles, lists.opaque.size() + lists.blended.size());
        add_count(perf->parallel_jobs, static_cast<std::uint64_t>(active));
        // No more threads can be busy than there are tiles: 8 pool threads and the caller on 5
        // active tiles count as 5.
        perf->max_workers = std::max(perf->max_workers, std::min(std::max(threads + 1, 1), active));
        std::uint64_t shadowed = 0;
        for (const auto* list : {&lists.opaque, &lists.blended}) {
            for (const prepared_triangle_work* cmd : *list) {
                if (cmd->per_pixel_lighting && cmd->scene != nullptr && cmd->scene->shadows) ++shadowed;
            }
        }
        add_count(perf->shadow_threaded_triangles, shadowed);
        // One shadowed command is enough to count all the frame's active tiles.
        if (shadowed > 0) add_count(perf->shadow_jobs, static_cast<std::uint64_t>(active));
    }
}

scene_stats single_thread_tile_render_backend::draw_tiled_frame(bool parallel, int workers) {
    // Set only on a pool frame whose tiles keep the background's alignment.
    const frame_background* background = context != nullptr ? context->background : nullptr;
    if (!ready_to_draw()) {
        // Nothing to draw over it: the background alone, in bands.
        if (background != nullptr) paint_frame_background(*background, *context->target, tile_pool_threads(workers));
        return finish_frame(false);
    }
    const core::render_target& target = *context->target;
    const camera& cam = *context->camera;
    render_perf_breakdown* perf = context->perf;

    const clock::time_point t0 = clock::now();
    int threads = 0;
    core::worker_pool* pool = nullptr;
    if (parallel) {
        threads = tile_pool_threads(workers);
        pool = &core::worker_pool::instance();
        // Must come before bin_frame, which already shares the binning out over these threads.
        pool->ensure_threads(threads);
    }
    bin_frame(parallel, pool, threads);
    const clock::time_point t1 = clock::now();
    if (perf != nullptr) {
        perf->backend_setup_ms += elapsed_ms(t0, t1);
        record_frame_statistics(parallel, threads);
    }

    // Read afresh so that the time spent on statistics falls in neither the setup nor the raster
    // figure.
    const clock::time_point t2 = clock::now();
    if (parallel) {
        core::parallel_for_stats pool_stats;
        const int jobs = static_cast<int>(grid.busiest_first.size());
        // One reference captured: the job fits std::function's own storage, no allocation.
        pool->parallel_for(jobs, [this](int i) { draw_pool_tile(i); }, &pool_stats);
        if (perf != nullptr) {
            // Clamped before the cast, since a negative count would turn into a huge unsigned one.
            add_count(perf->pool_jobs, static_cast<std::uint64_t>(std::max(pool_stats.items, 0)));
            add_count(perf->pool_caller_items, static_cast<std::uint64_t>(std::max(pool_stats.caller_items, 0)));
            add_count(perf->pool_worker_items, static_cast<std::uint64_t>(std::max(pool_stats.worker_items, 0)));
            perf->pool_wall_ms += pool_stats.elapsed_ms;
        }
    } else {
        for (int tile : grid.active_tiles) draw_tile(grid, tile, lists, target, cam, perf);
    }
    const clock::time_point t3 = clock::now();
    if (!parallel) {
        for (const prepared_triangle_work* cmd : lists.blended) draw_prepared_triangle(target, cam, *cmd, target.viewport, perf);
    }
    const clock::time_point t4 = clock::now();

    if (perf != nullptr) {
        perf->backend_raster_ms += elapsed_ms(t2, t4);
        // On a pool frame the blended commands are drawn inside the tile jobs, so they have no
        // time span of their own.
        if (!parallel && !lists.blended.empty()) perf->transparent_pass_ms += elapsed_ms(t3, t4);
    }
    return finish_frame(true);
}

// A negative worker count becomes 0, which tile_pool_threads() reads as a choice by hardware.
parallel_tile_render_backend::parallel_tile_render_backend(int min_opaque, int min_blended, int min_tile, int tile_w,
                                                           int tile_h, int workers)
    : single_thread_tile_render_backend(min_opaque, min_blended, min_tile, tile_w, tile_h),
      worker_count(std::max(workers, 0)) {}

// After stage() the tiles have been drawn through draw_staged(), so those calls must be finished
// by now. Clearing the flag lets the next frame take the ordinary path unless it is staged again.
scene_stats parallel_tile_render_backend::end_frame() {
    if (!staged) return draw_tiled_frame(true, worker_count);
    staged = false;
    render_perf_breakdown* perf = context != nullptr ? context->perf : nullptr;
    if (!staged_drawn) return finish_frame(false);
    if (perf != nullptr) {
        perf->backend_setup_ms += elapsed_ms(stage_start, stage_end);
        // Wall time since stage() ended, including whatever else the caller ran in between.
        perf->backend_raster_ms += elapsed_ms(stage_end, clock::now());
        record_frame_statistics(true, tile_pool_threads(worker_count));
    }
    return finish_frame(true);
}

// Needs only the context, not a built grid. Sizes are rounded up to whole tiles: 1920 x 1080 in 64
// x 64 tiles gives 30 x 17 = 510. The cap keeps the product within an int.
int parallel_tile_render_backend::staged_items() const {
    if (context == nullptr || context->target == nullptr || context->camera == nullptr ||
        !drawable_target(*context->target)) {
        return 0;
    }
    const core::viewport_rect area = drawable_area(*context->target);
    const std::int64_t columns = (static_cast<std::int64_t>(area.width) + tile_width - 1) / tile_width;
    const std::int64_t rows = (static_cast<std::int64_t>(area.height) + tile_height - 1) / tile_height;
    return static_cast<int>(std::min<std::int64_t>(columns * rows, 1 << 30));
}

int parallel_tile_render_backend::staged_threads() const { return tile_pool_threads(worker_count); }

void parallel_tile_render_backend::stage() {
    staged = true;
    stage_start = clock::now();
    staged_drawn = ready_to_draw();
    // Drops the last frame's jobs, which draw_staged() would otherwise repeat when neither branch
    // below runs.
    grid.busiest_first.clear();
    if (staged_drawn) {
        // Inside the caller's job: the binning runs on this thread alone.
        bin_frame(true, nullptr, 0);
    } else if (staged_items() > 0) {
        // Nothing queued: each item paints its tile of the background, if there is one.
        grid.build(drawable_area(*context->target), tile_width, tile_height, 0, 0);
        if (context->background != nullptr) grid.append_idle_tiles();
    }
    stage_end = clock::now();
}

void parallel_tile_render_backend::draw_staged(int item) {
    // staged_items() counts every tile of the area, while the list may hold fewer: with 510 items
    // and 200 listed, items 200 to 509 return here.
    if (item < 0 || static_cast<std::size_t>(item) >= grid.busiest_first.size()) return;
    draw_pool_tile(item);
}

// True only when the tiles can stand in for a full background pass: the area must cover the whole
// image, or its margins would stay unpainted, and tile edges must fall on the background's
// alignment. With an alignment of 8, tiles 64 wide pass and tiles 60 wide do not.
bool parallel_tile_render_backend::paints_background(const frame_background& background,
                                                     const core::render_target& target) const {
    if (!drawable_target(target)) return false;
    const core::viewport_rect area = drawable_area(target);
    const int align = background.alignment();
    // The test for at least 1 comes first, so neither remainder divides by zero.
    return align >= 1 && area.x == 0 && area.y == 0 && area.width == target.color->width &&
           area.height == target.color->height && tile_width % align == 0 && tile_height % align == 0;
}

}  // namespace velmar::gamedev::renderer
