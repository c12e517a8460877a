#include "renderer/tile_grid.h"

#include <algorithm>
#include <cstdint>

#include "renderer/render_command_lists.h"
#include "renderer/render_perf_breakdown.h"

namespace velmar::gamedev::renderer {

namespace {

int tiles_across(int extent, int tile) {
    if (extent < 1) return 0;
    // 64-bit so a huge viewport cannot overflow the rounding term.
    return static_cast<int>((static_cast<std::int64_t>(extent) + tile - 1) / tile);
}

}  // namespace

void tile_grid::build(const core::viewport_rect& viewport, int tile_w, int tile_h, int capacity) {
    origin_x = viewport.x;
    origin_y = viewport.y;
    width = viewport.width;
    height = viewport.height;
    tile_width = std::max(tile_w, 1);
    tile_height = std::max(tile_h, 1);
    bin_references = 0;
    bin_growth = 0;
    columns = tiles_across(width, tile_width);
    rows = tiles_across(height, tile_height);

    const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    active_tiles.clear();
    active_tiles.reserve(count);
    tiles.resize(count);

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            tile_bin& bin = tiles[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * columns];
            bin.commands.clear();
            bin.x = c * tile_width + origin_x;
            bin.y = r * tile_height + origin_y;
            bin.width = std::min(origin_x + width - bin.x, tile_width);
            bin.height = std::min(origin_y + height - bin.y, tile_height);
        }
    }

    if (capacity > 0 && count > 0) {
        const std::size_t per_tile =
            std::max<std::size_t>(1, (static_cast<std::size_t>(capacity) + count - 1) / count);
        for (tile_bin& bin : tiles) {
            if (bin.commands.capacity() < per_tile) {
                bin.commands.reserve(per_tile);
                ++bin_growth;
            }
        }
    }
}

void bin_commands_into_tiles(tile_grid& grid, const render_command_lists& lists) {
    if (grid.columns < 1 || grid.rows < 1 || grid.tiles.empty()) return;
    const int right = grid.origin_x + grid.width - 1;
    const int bottom = grid.origin_y + grid.height - 1;
    const auto& opaque = lists.opaque;
    for (std::size_t i = 0; i < opaque.size(); ++i) {
        const prepared_triangle_work& cmd = opaque[i];
        const int x0 = std::max(cmd.min_x, grid.origin_x);
        const int x1 = std::min(cmd.max_x, right);
        const int y0 = std::max(cmd.min_y, grid.origin_y);
        const int y1 = std::min(cmd.max_y, bottom);
        if (x1 < x0 || y1 < y0) continue;
        const int c0 = std::clamp((x0 - grid.origin_x) / grid.tile_width, 0, grid.columns - 1);
        const int c1 = std::clamp((x1 - grid.origin_x) / grid.tile_width, 0, grid.columns - 1);
        const int r0 = std::clamp((y0 - grid.origin_y) / grid.tile_height, 0, grid.rows - 1);
        const int r1 = std::clamp((y1 - grid.origin_y) / grid.tile_height, 0, grid.rows - 1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const int t = c + r * grid.columns;
                tile_bin& bin = grid.tiles[static_cast<std::size_t>(t)];
                if (bin.commands.empty()) grid.active_tiles.push_back(t);
                const std::size_t before = bin.commands.capacity();
                bin.commands.push_back(i);
                if (bin.commands.capacity() > before) ++grid.bin_growth;
                if (grid.bin_references < INT32_MAX) ++grid.bin_references;
                grid.peak_bin_references = std::max(grid.peak_bin_references, grid.bin_references);
            }
        }
    }
    std::sort(grid.active_tiles.begin(), grid.active_tiles.end());
}

void tile_grid::record_tile_statistics(int tile_w, int tile_h, render_perf_breakdown& perf) const {
    perf.tile_columns = std::max(perf.tile_columns, columns);
    perf.tile_rows = std::max(perf.tile_rows, rows);
    perf.tile_width = tile_w;
    perf.tile_height = tile_h;
    for (const tile_bin& bin : tiles) {
        const std::size_t n = bin.commands.size();
        const int cls = n == 0 ? 0 : n == 1 ? 1 : n <= 4 ? 2 : n <= 16 ? 3 : 4;
        add_count(perf.tile_occupancy[cls], 1);
    }
}

}  // namespace velmar::gamedev::renderer
