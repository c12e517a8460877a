#include <gtest/gtest.h>

#include <cstdint>

#include "core/worker_pool.h"
#include "render_test_target.h"
#include "renderer/render_command_lists.h"
#include "renderer/render_perf_breakdown.h"
#include "renderer/tile_grid.h"

using namespace render_test;

namespace {

r::prepared_triangle_work bounds(int x0, int y0, int x1, int y1) {
    r::prepared_triangle_work cmd;
    cmd.min_x = x0;
    cmd.min_y = y0;
    cmd.max_x = x1;
    cmd.max_y = y1;
    return cmd;
}

}  // namespace

TEST(TileGrid, BuildCutsTheViewportWithNarrowerLastTiles) {
    r::tile_grid grid;
    grid.build({0, 0, 100, 50}, 32, 32, 0);
    EXPECT_EQ(grid.columns, 4);
    EXPECT_EQ(grid.rows, 2);
    ASSERT_EQ(grid.tiles.size(), 8u);
    EXPECT_EQ(grid.tiles[3].x, 96);
    EXPECT_EQ(grid.tiles[3].width, 4);
    EXPECT_EQ(grid.tiles[4].y, 32);
    EXPECT_EQ(grid.tiles[4].height, 18);
    EXPECT_EQ(grid.tiles[0].commands.capacity(), 0u) << "capacity 0 reserves nothing";
}

TEST(TileGrid, OriginOffsetsTilesAndSizeIsAtLeastOne) {
    r::tile_grid grid;
    grid.build({10, 20, 5, 3}, 0, -4, 0);
    EXPECT_EQ(grid.tile_width, 1);
    EXPECT_EQ(grid.tile_height, 1);
    EXPECT_EQ(grid.columns, 5);
    EXPECT_EQ(grid.rows, 3);
    EXPECT_EQ(grid.tiles[0].x, 10);
    EXPECT_EQ(grid.tiles[0].y, 20);
}

TEST(TileGrid, ZeroWidthViewportHasNoTilesAndBinsNothing) {
    r::tile_grid grid;
    grid.build({0, 0, 0, 50}, 32, 32, 64);
    EXPECT_EQ(grid.columns, 0);
    EXPECT_TRUE(grid.tiles.empty());
    r::render_command_lists lists;
    lists.opaque.push_back(lists.copies.add(bounds(0, 0, 10, 10)));
    r::bin_commands_into_tiles(grid, lists);
    EXPECT_EQ(grid.bin_references, 0);
    EXPECT_TRUE(grid.active_tiles.empty());
}

TEST(TileGrid, EveryTileStartsWithRoomForTheFirstCommandsOfABusierFrame) {
    r::tile_grid grid;
    // 8 tiles: 100 commands give each room for 64 (more than its share of 13), 10 for all 10,
    // 4000 for its share of 500; the blended lists the same from their own count.
    for (const auto& [capacity, room] : {std::pair{10, 10u}, std::pair{100, 64u}, std::pair{4000, 500u}}) {
        grid.build({0, 0, 128, 64}, 32, 32, capacity, capacity);
        for (const r::tile_bin& bin : grid.tiles) {
            EXPECT_GE(bin.commands.capacity(), room) << capacity;
            EXPECT_GE(bin.blended.capacity(), room) << capacity;
        }
    }
    // A tile with many more commands than its share grows no list before its 65th.
    grid.build({0, 0, 128, 64}, 32, 32, 100);
    r::render_command_lists lists;
    for (int i = 0; i < 64; ++i) lists.opaque.push_back(lists.copies.add(bounds(0, 0, 10, 10)));
    grid.build({0, 0, 128, 64}, 32, 32, 64);
    r::bin_commands_into_tiles(grid, lists);
    EXPECT_EQ(grid.tiles[0].commands.size(), 64u);
    EXPECT_EQ(grid.bin_growth, 0);
}

TEST(TileGrid, CapacitySpreadsOverTiles) {
    r::tile_grid grid;
    grid.build({0, 0, 128, 64}, 32, 32, 64);  // 8 tiles
    for (const r::tile_bin& bin : grid.tiles) EXPECT_GE(bin.commands.capacity(), 8u);
    EXPECT_EQ(grid.bin_growth, 8);
    // Bins survive a rebuild with their capacity: nothing grows the second time.
    grid.build({0, 0, 128, 64}, 32, 32, 64);
    EXPECT_EQ(grid.bin_growth, 0);
}

TEST(TileGrid, BinningClipsToTheViewport) {
    r::tile_grid grid;
    grid.build({0, 0, 64, 64}, 32, 32, 16);
    r::render_command_lists lists;
    lists.opaque.push_back(lists.copies.add(bounds(-50, -50, 10, 10)));    // reaches into tile 0 only
    lists.opaque.push_back(lists.copies.add(bounds(100, 100, 120, 120)));  // entirely outside
    lists.opaque.push_back(lists.copies.add(bounds(31, 0, 32, 0)));        // straddles tiles 0 and 1
    r::bin_commands_into_tiles(grid, lists);
    EXPECT_EQ(grid.tiles[0].commands, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(grid.tiles[1].commands, (std::vector<std::size_t>{2}));
    EXPECT_TRUE(grid.tiles[2].commands.empty());
    EXPECT_EQ(grid.bin_references, 3);
    EXPECT_EQ(grid.peak_bin_references, 3);
    EXPECT_EQ(grid.active_tiles, (std::vector<int>{0, 1}));
}

TEST(TileGrid, ActiveTilesAreSortedWhateverTheTouchOrder) {
    r::tile_grid grid;
    grid.build({0, 0, 96, 64}, 32, 32, 16);  // 3 x 2
    r::render_command_lists lists;
    lists.opaque.push_back(lists.copies.add(bounds(70, 40, 80, 50)));  // tile 5
    lists.opaque.push_back(lists.copies.add(bounds(70, 5, 80, 10)));   // tile 2
    r::bin_commands_into_tiles(grid, lists);
    EXPECT_EQ(grid.active_tiles, (std::vector<int>{2, 5}));
}

// The pool draws tiles in this order: every active tile exactly once, the ones with most commands
// first, ties with the even columns first, each in tile order.
TEST(TileGrid, BusiestTilesComeFirstAndNoneIsLost) {
    r::tile_grid grid;
    grid.build({0, 0, 96, 64}, 32, 32, 16);  // 3 x 2 tiles
    r::render_command_lists lists;
    lists.opaque.push_back(lists.copies.add(bounds(0, 0, 95, 63)));   // every tile
    lists.opaque.push_back(lists.copies.add(bounds(40, 40, 90, 50)));  // tiles 4 and 5
    lists.opaque.push_back(lists.copies.add(bounds(70, 40, 80, 41)));  // tile 5
    lists.opaque.push_back(lists.copies.add(bounds(0, 0, 1, 1)));      // tile 0
    r::bin_commands_into_tiles(grid, lists);
    grid.order_busiest_first();
    EXPECT_EQ(grid.busiest_first, (std::vector<int>{5, 0, 4, 2, 3, 1}));

    // A rebuild with fewer active tiles leaves none of the old order behind.
    grid.build({0, 0, 96, 64}, 32, 32, 16);
    r::render_command_lists one;
    one.opaque.push_back(one.copies.add(bounds(33, 33, 34, 34)));
    r::bin_commands_into_tiles(grid, one);
    grid.order_busiest_first();
    EXPECT_EQ(grid.busiest_first, (std::vector<int>{4}));

    // Tiles of one count: along each row no two neighbours follow each other, except where the
    // odd columns begin.
    grid.build({0, 0, 160, 64}, 32, 32, 16);  // 5 x 2
    r::render_command_lists all;
    all.opaque.push_back(all.copies.add(bounds(0, 0, 159, 63)));
    r::bin_commands_into_tiles(grid, all);
    grid.order_busiest_first();
    EXPECT_EQ(grid.busiest_first, (std::vector<int>{0, 2, 4, 5, 7, 9, 1, 3, 6, 8}));
}

// Blended commands go to their own lists after the opaque binning: submission order kept, a tile
// touched by blended commands alone becomes active, the opaque counts stay as they were, and the
// drawing order weighs both lists.
TEST(TileGrid, BlendedCommandsJoinTheTilesTheyTouch) {
    r::tile_grid grid;
    grid.build({0, 0, 96, 64}, 32, 32, 16);  // 3 x 2 tiles
    r::render_command_lists lists;
    lists.opaque.push_back(lists.copies.add(bounds(70, 40, 80, 50)));  // tile 5
    lists.opaque.push_back(lists.copies.add(bounds(0, 0, 1, 1)));      // tile 0
    lists.blended.push_back(lists.copies.add(bounds(0, 0, 40, 10)));    // tiles 0 and 1
    lists.blended.push_back(lists.copies.add(bounds(200, 0, 210, 5)));  // outside
    lists.blended.push_back(lists.copies.add(bounds(35, 5, 36, 6)));    // tile 1
    r::bin_commands_into_tiles(grid, lists);
    EXPECT_EQ(r::bin_blended_into_tiles(grid, lists), 3) << "tile 0's list grew once, tile 1's twice";
    EXPECT_EQ(grid.tiles[0].commands, (std::vector<std::size_t>{1}));
    EXPECT_EQ(grid.tiles[0].blended, (std::vector<std::size_t>{0}));
    EXPECT_TRUE(grid.tiles[1].commands.empty());
    EXPECT_EQ(grid.tiles[1].blended, (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(grid.tiles[5].blended.empty());
    EXPECT_EQ(grid.active_tiles, (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(grid.bin_references, 2) << "opaque references only";
    grid.order_busiest_first();
    EXPECT_EQ(grid.busiest_first, (std::vector<int>{0, 1, 5}));

    // A rebuild empties the blended lists too; the kept room grows no more.
    grid.build({0, 0, 96, 64}, 32, 32, 16);
    EXPECT_TRUE(grid.tiles[1].blended.empty());
    r::bin_commands_into_tiles(grid, lists);
    EXPECT_EQ(r::bin_blended_into_tiles(grid, lists), 0);
    EXPECT_EQ(grid.tiles[1].blended, (std::vector<std::size_t>{0, 2}));
}

TEST(TileGrid, OccupancyHistogram) {
    r::tile_grid grid;
    grid.build({0, 0, 64, 64}, 32, 32, 0);  // 4 tiles
    r::render_command_lists lists;
    lists.opaque.push_back(lists.copies.add(bounds(40, 0, 41, 1)));  // tile 1
    for (int i = 0; i < 3; ++i) lists.opaque.push_back(lists.copies.add(bounds(0, 40, 1, 41)));   // tile 2
    for (int i = 0; i < 20; ++i) lists.opaque.push_back(lists.copies.add(bounds(40, 40, 41, 41)));  // tile 3
    r::bin_commands_into_tiles(grid, lists);
    r::render_perf_breakdown perf;
    perf.tile_columns = 9;
    grid.record_tile_statistics(32, 32, perf);
    EXPECT_EQ(perf.tile_occupancy[0], 1);
    EXPECT_EQ(perf.tile_occupancy[1], 1);
    EXPECT_EQ(perf.tile_occupancy[2], 1);
    EXPECT_EQ(perf.tile_occupancy[3], 0);
    EXPECT_EQ(perf.tile_occupancy[4], 1);
    EXPECT_EQ(perf.tile_columns, 9) << "kept when larger";
    EXPECT_EQ(perf.tile_rows, 2);
    EXPECT_EQ(perf.tile_width, 32);
}

TEST(TileGrid, RebuildClearsTheBinningButKeepsThePeak) {
    r::tile_grid grid;
    EXPECT_EQ(grid.tile_width, 32);
    EXPECT_EQ(grid.peak_bin_references, 0);
    grid.build({0, 0, 64, 64}, 32, 32, 0);
    r::render_command_lists lists;
    lists.opaque.push_back(lists.copies.add(bounds(0, 0, 63, 63)));  // all four tiles
    r::bin_commands_into_tiles(grid, lists);
    EXPECT_EQ(grid.bin_references, 4);
    EXPECT_GT(grid.bin_growth, 0) << "lists without reserved room grew while binning";

    // A smaller grid: surplus bins go, the rest are emptied and re-cut.
    grid.build({8, 0, 40, 20}, 32, 32, 0);
    ASSERT_EQ(grid.tiles.size(), 2u);
    EXPECT_EQ(grid.bin_references, 0);
    EXPECT_EQ(grid.bin_growth, 0);
    EXPECT_EQ(grid.peak_bin_references, 4) << "not reset by build";
    EXPECT_TRUE(grid.active_tiles.empty());
    EXPECT_TRUE(grid.tiles[0].commands.empty());
    EXPECT_EQ(grid.tiles[1].x, 40);
    EXPECT_EQ(grid.tiles[1].width, 8);
    EXPECT_EQ(grid.tiles[1].height, 20);

    lists.opaque.assign(1, lists.copies.add(bounds(9, 1, 10, 2)));
    r::bin_commands_into_tiles(grid, lists);
    EXPECT_EQ(grid.bin_references, 1);
    EXPECT_EQ(grid.peak_bin_references, 4);
    EXPECT_EQ(grid.bin_growth, 0) << "tile 0 kept its room from the first build";
}

TEST(TileGrid, ParallelBinningGivesTheSerialBinsForAnyPartCount) {
    // Commands of every shape: single pixels, tile straddlers, off-screen, whole-screen,
    // inverted bounds. Enough of them that the parallel form really splits the work.
    r::render_command_lists lists;
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < 40000; ++i) {
        const int x = next(260) - 30;
        const int y = next(180) - 30;
        const int kind = next(10);
        const int w = kind == 0 ? 300 : kind == 1 ? -5 : next(40);
        const int h = kind == 0 ? 200 : next(40);
        lists.opaque.push_back(lists.copies.add(bounds(x, y, x + w, y + h)));
    }
    const core::viewport_rect viewport{3, 5, 200, 130};
    r::tile_grid serial;
    serial.build(viewport, 32, 16, 0);
    r::bin_commands_into_tiles(serial, lists);
    ASSERT_GT(serial.bin_references, 40000);

    core::worker_pool& pool = core::worker_pool::instance();
    pool.ensure_threads(3);
    for (int parts : {1, 2, 3, 8, 64}) {
        SCOPED_TRACE(parts);
        r::tile_grid grid;
        for (int frame = 0; frame < 2; ++frame) {  // the second frame reuses the kept room
            grid.build(viewport, 32, 16, 0);
            r::bin_commands_into_tiles(grid, lists, pool, parts);
            ASSERT_EQ(grid.tiles.size(), serial.tiles.size());
            for (std::size_t t = 0; t < grid.tiles.size(); ++t) {
                ASSERT_EQ(grid.tiles[t].commands, serial.tiles[t].commands) << "tile " << t;
            }
            EXPECT_EQ(grid.active_tiles, serial.active_tiles);
            EXPECT_EQ(grid.bin_references, serial.bin_references);
            EXPECT_EQ(grid.peak_bin_references, serial.peak_bin_references);
            if (frame == 1) {
                EXPECT_EQ(grid.bin_growth, 0) << "a steady frame bins without growing";
            }
        }
    }
}
