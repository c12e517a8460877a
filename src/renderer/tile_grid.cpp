#include "renderer/tile_grid.h"

#include <algorithm>
#include <cstdint>

#include "core/worker_pool.h"
#include "renderer/render_command_lists.h"
#include "renderer/render_perf_breakdown.h"

namespace velmar::gamedev::renderer {

namespace {

int tiles_across(int extent, int tile) {
    if (extent < 1) return 0;
    // 64-bit so a huge viewport cannot overflow the rounding term.
    return static_cast<int>((static_cast<std::int64_t>(extent) + tile - 1) / tile);
}

// Tiles (columns c0..c1, rows r0..r1) a command's pixel bounds touch.
struct tile_span {
    int c0 = 0;
    int c1 = -1;
    int r0 = 0;
    int r1 = -1;
};

// False when the bounds miss the grid.
bool touched_tiles(const tile_grid& grid, const prepared_triangle_work& cmd, tile_span& out) {
    const int right = grid.origin_x + grid.width - 1;
    const int bottom = grid.origin_y + grid.height - 1;
    const int x0 = std::max(cmd.min_x, grid.origin_x);
    const int x1 = std::min(cmd.max_x, right);
    const int y0 = std::max(cmd.min_y, grid.origin_y);
    const int y1 = std::min(cmd.max_y, bottom);
    if (x1 < x0 || y1 < y0) return false;
    out.c0 = std::clamp((x0 - grid.origin_x) / grid.tile_width, 0, grid.columns - 1);
    out.c1 = std::clamp((x1 - grid.origin_x) / grid.tile_width, 0, grid.columns - 1);
    out.r0 = std::clamp((y0 - grid.origin_y) / grid.tile_height, 0, grid.rows - 1);
    out.r1 = std::clamp((y1 - grid.origin_y) / grid.tile_height, 0, grid.rows - 1);
    return true;
}

// Fewest commands worth a binning job of their own. A few thousand binned on one thread left the
// others waiting while it fetched each command from the core that prepared it.
constexpr std::size_t min_commands_per_part = 1024;

struct bin_counts {
    int growth = 0;               // lists that grew
    std::uint64_t references = 0;  // indices added
};

// Appends each command's index to `member` of the tiles it touches, in list order; a tile whose
// lists were all empty becomes active.
bin_counts bin_list(tile_grid& grid, const std::vector<const prepared_triangle_work*>& list,
                    std::vector<std::size_t> tile_bin::*member) {
    bin_counts counts;
    if (grid.columns < 1 || grid.rows < 1 || grid.tiles.empty()) return counts;
    bool new_active = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        tile_span span;
        if (!touched_tiles(grid, *list[i], span)) continue;
        for (int r = span.r0; r <= span.r1; ++r) {
            for (int c = span.c0; c <= span.c1; ++c) {
                const int t = c + r * grid.columns;
                tile_bin& bin = grid.tiles[static_cast<std::size_t>(t)];
                if (bin.commands.empty() && bin.blended.empty()) new_active = true;
                std::vector<std::size_t>& indices = bin.*member;
                const std::size_t before = indices.capacity();
                indices.push_back(i);
                if (indices.capacity() > before) ++counts.growth;
                ++counts.references;
            }
        }
    }
    // One pass over the tiles lists them in order, cheaper than sorting those met in command order.
    if (new_active) {
        grid.active_tiles.clear();
        for (std::size_t t = 0; t < grid.tiles.size(); ++t) {
            if (!grid.tiles[t].commands.empty() || !grid.tiles[t].blended.empty()) {
                grid.active_tiles.push_back(static_cast<int>(t));
            }
        }
    }
    return counts;
}

}  // namespace

void tile_grid::build(const core::viewport_rect& viewport, int tile_w, int tile_h, int capacity, int blended_capacity) {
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
            bin.blended.clear();
            bin.x = c * tile_width + origin_x;
            bin.y = r * tile_height + origin_y;
            bin.width = std::min(origin_x + width - bin.x, tile_width);
            bin.height = std::min(origin_y + height - bin.y, tile_height);
        }
    }

    const auto keep_room = [this, count](std::vector<std::size_t> tile_bin::*list, int commands) {
        if (commands < 1 || count < 1) return;
        const std::size_t n = static_cast<std::size_t>(commands);
        const std::size_t per_tile = std::max((n + count - 1) / count, std::min(n, tile_first_room));
        for (tile_bin& bin : tiles) {
            if ((bin.*list).capacity() < per_tile) {
                (bin.*list).reserve(per_tile);
                ++bin_growth;
            }
        }
    };
    keep_room(&tile_bin::commands, capacity);
    keep_room(&tile_bin::blended, blended_capacity);
}

void tile_grid::order_busiest_first() {
    // One key a tile: the complement of its command count, its column's parity, its index (an int,
    // so under 2^31). Ascending keys give the most commands first and, among tiles of one count,
    // the even columns' before the odd ones', each in tile order; no bin is read while sorting (and
    // std::sort, as a stable sort would allocate every frame). Neighbours along a row mostly hold
    // the same commands: taken one after the other, two threads would draw them at once, and the
    // line where their rows meet (which processors also fetch beside the ones in use) would travel
    // between their cores all the while.
    order_keys.clear();
    for (const int t : active_tiles) {
        const tile_bin& bin = tiles[static_cast<std::size_t>(t)];
        const std::uint64_t n = std::min<std::uint64_t>(bin.commands.size() + bin.blended.size(), 0xffffffffu);
        const std::uint32_t odd = static_cast<std::uint32_t>(t % columns) & 1u;
        order_keys.push_back(((0xffffffffu - n) << 32) | (odd << 31) | static_cast<std::uint32_t>(t));
    }
    std::sort(order_keys.begin(), order_keys.end());
    busiest_first.clear();
    for (const std::uint64_t key : order_keys) busiest_first.push_back(static_cast<int>(key & 0x7fffffffu));
}

void tile_grid::append_idle_tiles() {
    // Room for every tile at once, so the list grows on the first frame only.
    busiest_first.reserve(tiles.size());
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        if (tiles[t].commands.empty() && tiles[t].blended.empty()) busiest_first.push_back(static_cast<int>(t));
    }
}

void bin_commands_into_tiles(tile_grid& grid, const render_command_lists& lists) {
    const bin_counts counts = bin_list(grid, lists.opaque, &tile_bin::commands);
    grid.bin_growth += counts.growth;
    grid.bin_references = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(grid.bin_references) + counts.references, INT32_MAX));
    grid.peak_bin_references = std::max(grid.peak_bin_references, grid.bin_references);
}

void bin_commands_into_tiles(tile_grid& grid, const render_command_lists& lists, core::worker_pool& pool, int parts) {
    const std::size_t count = lists.opaque.size();
    const std::size_t most = count / min_commands_per_part;
    const int part_count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(parts, 1)), most));
    // A grid that already holds commands is binned serially, which appends to them.
    if (part_count <= 1 || grid.columns < 1 || grid.rows < 1 || grid.tiles.empty() || grid.bin_references != 0) {
        bin_commands_into_tiles(grid, lists);
        return;
    }
    const std::size_t tile_count = grid.tiles.size();
    const std::size_t part_lists = static_cast<std::size_t>(part_count) * tile_count;
    if (grid.part_bins.size() < part_lists) grid.part_bins.resize(part_lists);
    grid.job_growth.assign(static_cast<std::size_t>(std::max(part_count, grid.rows)), 0);
    std::vector<std::size_t>* part_bins = grid.part_bins.data();
    int* job_growth = grid.job_growth.data();
    const prepared_triangle_work* const* opaque = lists.opaque.data();

    // Runs of commands, each into its own lists.
    auto bin_part = [&](int k) {
        std::vector<std::size_t>* bins = part_bins + static_cast<std::size_t>(k) * tile_count;
        for (std::size_t t = 0; t < tile_count; ++t) bins[t].clear();
        const std::size_t begin = count * static_cast<std::size_t>(k) / static_cast<std::size_t>(part_count);
        const std::size_t end = count * (static_cast<std::size_t>(k) + 1) / static_cast<std::size_t>(part_count);
        int growth = 0;
        for (std::size_t i = begin; i < end; ++i) {
            tile_span span;
            if (!touched_tiles(grid, *opaque[i], span)) continue;
            for (int r = span.r0; r <= span.r1; ++r) {
                for (int c = span.c0; c <= span.c1; ++c) {
                    std::vector<std::size_t>& bin = bins[static_cast<std::size_t>(c + r * grid.columns)];
                    const std::size_t before = bin.capacity();
                    bin.push_back(i);
                    if (bin.capacity() > before) ++growth;
                }
            }
        }
        job_growth[k] = growth;
    };
    pool.parallel_for(part_count, [&bin_part](int k) { bin_part(k); });
    int growth = 0;
    for (int k = 0; k < part_count; ++k) growth += job_growth[k];

    // Each tile joins its runs' lists in run order: the submission order of the serial binning.
    std::fill(job_growth, job_growth + grid.rows, 0);
    auto join_row = [&](int r) {
        int row_growth = 0;
        for (int c = 0; c < grid.columns; ++c) {
            const std::size_t t = static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * grid.columns;
            std::size_t total = 0;
            for (int k = 0; k < part_count; ++k) total += part_bins[static_cast<std::size_t>(k) * tile_count + t].size();
            std::vector<std::size_t>& commands = grid.tiles[t].commands;
            if (commands.capacity() < total) {
                commands.reserve(total);
                ++row_growth;
            }
            for (int k = 0; k < part_count; ++k) {
                const std::vector<std::size_t>& part = part_bins[static_cast<std::size_t>(k) * tile_count + t];
                commands.insert(commands.end(), part.begin(), part.end());
            }
        }
        job_growth[r] = row_growth;
    };
    pool.parallel_for(grid.rows, [&join_row](int r) { join_row(r); });
    for (int r = 0; r < grid.rows; ++r) growth += job_growth[r];

    std::uint64_t references = 0;
    for (std::size_t t = 0; t < tile_count; ++t) {
        const std::size_t n = grid.tiles[t].commands.size();
        if (n == 0) continue;
        grid.active_tiles.push_back(static_cast<int>(t));
        references += n;
    }
    grid.bin_references = static_cast<int>(std::min<std::uint64_t>(references, INT32_MAX));
    grid.peak_bin_references = std::max(grid.peak_bin_references, grid.bin_references);
    grid.bin_growth += growth;
}

int bin_blended_into_tiles(tile_grid& grid, const render_command_lists& lists) {
    return bin_list(grid, lists.blended, &tile_bin::blended).growth;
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
