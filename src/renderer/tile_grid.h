#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/render_target.h"

namespace velmar::gamedev::renderer {

struct render_perf_breakdown;
struct render_command_lists;
}  // namespace velmar::gamedev::renderer

namespace velmar::gamedev::core {
class worker_pool;
}  // namespace velmar::gamedev::core

namespace velmar::gamedev::renderer {

// One screen tile: its rectangle in target pixels and the opaque commands touching it.
struct tile_bin {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::size_t> commands;  // indices into the opaque list, submission order
    std::vector<std::size_t> blended;   // indices into the blended list, submission order (pool frames)
};

// Room a tile's list keeps from the start (up to the frame's command count): 64 indices, half a
// kilobyte a tile, a megabyte over a 1920x1080 frame of 32x32 tiles.
constexpr std::size_t tile_first_room = 64;

// The viewport cut into tiles. Bins survive rebuilds so their lists keep capacity.
struct tile_grid {
    int origin_x = 0;
    int origin_y = 0;
    int width = 0;
    int height = 0;
    int tile_width = 32;
    int tile_height = 32;
    int columns = 0;
    int rows = 0;
    int bin_references = 0;
    int peak_bin_references = 0;
    int bin_growth = 0;
    std::vector<tile_bin> tiles;     // row-major: (c, r) at c + r * columns
    std::vector<int> active_tiles;   // tiles holding at least one command, ascending after binning
    std::vector<int> busiest_first;  // the active tiles by command count (both lists), most first (drawing order on a pool)
    std::vector<std::uint64_t> order_keys;  // working room of order_busiest_first
    // Working room of a parallel binning: part k's list for tile t at k * tiles.size() + t,
    // and a count per job of lists that grew.
    std::vector<std::vector<std::size_t>> part_bins;
    std::vector<int> job_growth;

    // Cuts the viewport into tiles and empties their lists. Each list keeps room for its share of
    // `capacity` opaque (and `blended_capacity` blended) commands, and for at least the first
    // tile_first_room of them: busy tiles hold many times the share, and doubling from one would
    // allocate several times in every tile the first time the frames get busier.
    void build(const core::viewport_rect& viewport, int tile_w, int tile_h, int capacity, int blended_capacity = 0);
    void record_tile_statistics(int tile_w, int tile_h, render_perf_breakdown& perf) const;
    // Fills busiest_first. Workers take tiles one at a time in this order, so the longest ones
    // start early and none is left running alone at the end of the frame; among tiles of one
    // count, even columns come first, so neighbours along a row are seldom drawn at once.
    void order_busiest_first();
    // Appends the tiles without commands to busiest_first, in tile order.
    void append_idle_tiles();
};

// Sorts the opaque commands of `lists` into the tiles their pixel bounds touch.
void bin_commands_into_tiles(tile_grid& grid, const render_command_lists& lists);

// The same on the pool for a grid just built: the commands are cut into at most `parts` runs,
// each binned by one job, and every tile joins its runs' lists in run order, so the bins come
// out exactly as above.
void bin_commands_into_tiles(tile_grid& grid, const render_command_lists& lists, core::worker_pool& pool, int parts);

// Sorts the blended commands of `lists` into the `blended` lists of the tiles they touch, after
// the opaque binning, so a pool draws each tile's blended commands after its opaque ones: every
// pixel then sees the same sequence as the whole-viewport blended pass. Tiles with blended
// commands alone become active too. Returns how many lists grew.
int bin_blended_into_tiles(tile_grid& grid, const render_command_lists& lists);

}  // namespace velmar::gamedev::renderer
