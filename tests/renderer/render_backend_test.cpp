/*
 * Draws the same frames through the immediate, queued, tiled and pooled back ends and checks that
 * colour and depth agree exactly, then checks the counters a frame leaves in its perf record. A
 * frame goes through begin_frame, an optional reserve, the submits and end_frame, and its context
 * points at the target, camera and perf record, so these must live until the end. Queue room is
 * left for the next back end on the same thread, which is why growth is measured on new threads.
 * The worker pool is shared by the process, and tests steer its automatic size through a guard.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/hardware_threads.h"
#include "core/worker_pool.h"
#include "block_background.h"
#include "render_test_target.h"
#include "renderer/frame_background.h"
#include "renderer/legacy_immediate_render_backend.h"
#include "renderer/render_backend.h"
#include "renderer/single_thread_command_render_backend.h"
#include "renderer/single_thread_tile_render_backend.h"
#include "renderer/triangle_shading.h"

using namespace render_test;

namespace {

// Mode 0 draws immediately, 1 queues commands, 2 draws tiles on one thread and 3 draws tiles on a
// pool. Passing 0 as min_parallel gives mode 3 its pool even for an estimate of 1; with the
// default of 64, an estimate of 63 falls back to the command queue.
r::render_backend_settings settings_for(int mode, int min_parallel = 64) {
    r::render_backend_settings s;
    s.mode = mode;
    s.min_parallel_commands = min_parallel;
    s.tile_width = 16;
    s.tile_height = 16;
    return s;
}

enum class kind { legacy, command, tile, parallel };

kind kind_of(const r::render_backend& b) {
    // dynamic_cast also matches classes derived from the one named, so a derived back end has to
    // be asked for before its base. A type that fits none records a failure and is still reported
    // as legacy.
    if (dynamic_cast<const r::parallel_tile_render_backend*>(&b)) return kind::parallel;
    if (dynamic_cast<const r::single_thread_tile_render_backend*>(&b)) return kind::tile;
    if (dynamic_cast<const r::single_thread_command_render_backend*>(&b)) return kind::command;
    EXPECT_NE(dynamic_cast<const r::legacy_immediate_render_backend*>(&b), nullptr);
    return kind::legacy;
}

// Restores the real hardware thread count when a test ends.
struct hardware_threads_guard {
    explicit hardware_threads_guard(int n) { core::set_hardware_thread_count_override(n); }
    ~hardware_threads_guard() { core::set_hardware_thread_count_override(0); }
};

// Squares of 3 x 3 pixels alternate between inverted and unchanged red. The result depends on
// position, incoming colour and depth, so a difference in any of them between back ends can reach
// the bytes. Alpha is left as it came, so blended commands stay translucent. A depth of 8 gives
// 320, which the mask turns into 64.
const r::fragment_shader checker = [](const core::fragment_input& f, std::uint8_t& r, std::uint8_t& g,
                                      std::uint8_t& b, std::uint8_t&) {
    const bool odd = (static_cast<int>(f.x) / 3 + static_cast<int>(f.y) / 3) % 2 != 0;
    r = odd ? r : static_cast<std::uint8_t>(255 - r);
    g = static_cast<std::uint8_t>(g / 2);
    b = static_cast<std::uint8_t>(static_cast<int>(f.depth * 40.0f) & 255);
};

// A frame's worth of overlapping commands: plain, textured, shaded, per-pixel
// lit and blended, spread over many tiles and past the target's edges.
struct frame_scene {
    // The commands hold plain pointers to these members, so the frame_scene has to outlive the
    // drawing and must not be copied or moved: a copy's commands would still point into the
    // original.
    r::scene s;
    r::LightingSystem lighting;
    std::vector<r::PreparedLight> lights;
    std::shared_ptr<core::pixel_data> texture;
    std::vector<r::prepared_triangle_work> commands;  // opaque first, then blended

    frame_scene() {
        s.active_lighting = true;
        s.ambient = {0.2f, 0.2f, 0.25f};
        s.fog_enabled = true;
        s.fog_start = 2.0f;
        s.fog_end = 9.0f;
        r::scene_light l;
        l.position = {0, 0, -2};
        l.shininess = 12;
        s.lights.push_back(l);
        lights = lighting.prepare_lights(s);
        texture = core::make_shared_pixels(4, 4);
        // 16 texels of four bytes. 37 is odd, so the 64 values differ even after wrapping to a
        // byte (byte 7 is 270, stored as 14), and a fetch from the wrong texel gives other
        // colours.
        for (int i = 0; i < 16 * 4; ++i) texture->pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);

        std::uint32_t seed = 12345;
        // A small generator with a fixed seed, wrapping modulo 2^32, so each frame_scene in a run
        // holds the same commands. The low 8 bits are shifted out because the low bits of such a
        // sequence repeat after few steps.
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
        };
        for (int i = 0; i < 60; ++i) {
            // Commands 0 to 44 are opaque and 45 to 59 blended, the 45 and 15 that the statistics
            // tests expect. The alpha of a blended corner lies between 60 and 209.
            const bool blended = i >= 45;
            auto c = [&]() {
                return r::color_u8{static_cast<std::uint8_t>(next(256)), static_cast<std::uint8_t>(next(256)),
                                   static_cast<std::uint8_t>(next(256)),
                                   static_cast<std::uint8_t>(blended ? 60 + next(150) : 255)};
            };
            auto v = [&]() {
                // Positions run from -13 to 76 on a 64-pixel target, and depths from 1.0 to 8.9.
                // The order in which a call evaluates its arguments is left to the compiler, so
                // the exact triangles can vary between builds; expect only counts and matching
                // frames from this scene, not fixed pixel values.
                r::vertex_pcu p = corner(static_cast<float>(next(90) - 13), static_cast<float>(next(90) - 13),
                                         1.0f + static_cast<float>(next(80)) / 10.0f, c());
                p.uv = {static_cast<float>(next(100)) / 37.0f, static_cast<float>(next(100)) / 41.0f};
                p.base_position = {static_cast<float>(next(10)) - 5.0f, static_cast<float>(next(10)) - 5.0f,
                                   static_cast<float>(next(10))};
                p.base_normal = {static_cast<float>(next(3)) - 1.0f, 0.5f, 1.0f};
                return p;
            };
            r::prepared_triangle_work cmd = screen_triangle(v(), v(), v());
            cmd.blended = blended;
            // The remainder picks the shading path, so opaque and blended commands both get all
            // four: 12 plain and 11 each of textured, callback and lit among the opaque, then 3,
            // 4, 4 and 4 among the blended.
            switch (i % 4) {
            case 1:
                cmd.texture = texture.get();
                break;
            case 2:
                cmd.shader = &checker;
                break;
            case 3:
                cmd.per_pixel_lighting = true;
                cmd.scene = &s;
                cmd.lights = &lights;
                cmd.lighting = &lighting;
                break;
            default:
                break;
            }
            commands.push_back(cmd);
        }
    }
};

struct frame_result {
    std::vector<std::uint8_t> color;
    core::float_values depth;
    r::scene_stats stats;
};

frame_result render_frame(const frame_scene& f, r::render_backend& backend, r::render_perf_breakdown* perf = nullptr) {
    target t(64, 64, 30);
    r::camera cam;
    r::render_backend_context ctx{&t.rt, &cam, perf};
    backend.begin_frame(ctx);
    // 45 opaque and 15 blended are the counts in frame_scene, so one growth of the queue can hold
    // the whole frame. A change to the scene's split has to be made here and in render_over too.
    backend.reserve(45, 15);
    for (const auto& cmd : f.commands) backend.submit(cmd);
    frame_result out;
    out.stats = backend.end_frame();
    out.color = t.bytes();
    out.depth = t.depth.values;
    return out;
}

// The frame over the background: painted by the back end when it takes it, else first.
frame_result render_over(const frame_scene& f, r::render_backend& backend, int align, bool submit, bool& taken) {
    target t(64, 64, 30);
    r::testing::block_background bg;
    bg.image = t.color.get();
    bg.align = align;
    // Asked before begin_frame, because the answer decides who paints: on true the context carries
    // the background and the back end paints it, on false it is painted here and the context gets
    // null. Doing both would paint pixels twice and fail the count of 64 * 64 below.
    taken = backend.paints_background(bg, t.rt);
    if (!taken) r::paint_frame_background(bg, t.rt, 2);
    r::camera cam;
    r::render_backend_context ctx{&t.rt, &cam, nullptr, taken ? &bg : nullptr};
    backend.begin_frame(ctx);
    backend.reserve(45, 15);
    if (submit) {
        for (const auto& cmd : f.commands) backend.submit(cmd);
    }
    frame_result out;
    out.stats = backend.end_frame();
    out.color = t.bytes();
    out.depth = t.depth.values;
    EXPECT_EQ(bg.misaligned.load(), 0);
    EXPECT_EQ(bg.painted.load(), 64 * 64) << "every pixel painted once";
    return out;
}

}  // namespace

TEST(MakeRenderBackend, ChoosesKindByModeEstimateAndParallelThreshold) {
    // Each row reads mode, threshold, estimate, result. An estimate of 0 gives the immediate back
    // end whatever the mode, the threshold includes its own value (63 is queued, 64 goes to the
    // pool), and modes outside 1 to 3 draw immediately.
    struct Case {
        int mode, min_parallel;
        std::size_t estimate;
        kind want;
    } cases[] = {
        {3, 64, 0, kind::legacy},   {2, 64, 0, kind::legacy},   {1, 64, 0, kind::legacy},
        {3, 64, 63, kind::command}, {3, 64, 64, kind::parallel}, {3, 0, 1, kind::parallel},
        {2, 64, 1, kind::tile},     {2, 0, 5, kind::tile},       {1, 64, 500, kind::command},
        {0, 64, 500, kind::legacy}, {7, 64, 500, kind::legacy},  {-1, 64, 500, kind::legacy},
    };
    // A slot makes the same choices, each back end replacing the one before.
    r::render_backend_slot slot;
    for (const Case& c : cases) {
        auto backend = r::make_render_backend(settings_for(c.mode, c.min_parallel), c.estimate);
        ASSERT_NE(backend, nullptr);
        EXPECT_EQ(kind_of(*backend), c.want) << "mode " << c.mode << " min " << c.min_parallel << " estimate "
                                             << c.estimate;
        r::render_backend* placed = slot.make(settings_for(c.mode, c.min_parallel), c.estimate);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(kind_of(*placed), c.want) << "in a slot: mode " << c.mode << " estimate " << c.estimate;
    }
}

// Frames drawn by back ends made in one slot, one after another, match those of heap-made ones,
// and the slot hands the queue's room on like a back end that is destroyed.
TEST(RenderBackends, SlotMadeBackEndsDrawTheSameFrames) {
    const frame_scene f;
    auto heap = r::make_render_backend(settings_for(3, 0), 100);
    const frame_result reference = render_frame(f, *heap);
    r::render_perf_breakdown warm;
    r::render_perf_breakdown steady;
    std::thread([&] {
        r::render_backend_slot slot;
        // Mode 1 starts with no room and fills warm. The three later passes overwrite steady, so
        // it ends with the numbers of the second mode 3 frame.
        for (int mode : {1, 2, 3, 3}) {
            r::render_perf_breakdown perf;
            const frame_result got = render_frame(f, *slot.make(settings_for(mode, 0), 100), &perf);
            EXPECT_EQ(got.color, reference.color) << "mode " << mode;
            EXPECT_EQ(got.depth, reference.depth) << "mode " << mode;
            (mode == 1 ? warm : steady) = perf;
        }
    }).join();
    EXPECT_EQ(warm.command_growth, 1);
    EXPECT_EQ(steady.command_growth, 0) << "the last back end reused its predecessors' room";
}

TEST(RenderBackends, BackgroundPaintedInTheTilesGivesTheBytesOfOnePaintedFirst) {
    const frame_scene f;
    // With no commands submitted the background still has to reach the whole target, including
    // tiles that no triangle touches.
    for (const bool submit : {true, false}) {
        for (const int align : {2, 4}) {
            auto legacy = r::make_render_backend(settings_for(0), 100);
            bool taken = true;
            const frame_result reference = render_over(f, *legacy, align, submit, taken);
            EXPECT_FALSE(taken) << "the immediate back end draws as commands come";
            for (int workers : {1, 2, 8}) {
                // Tiles of 8 keep both alignments; tiles of 6 do not keep 4, so it is painted first.
                for (const int tile : {8, 6}) {
                    // The automatic count leaves one hardware thread for the caller, so the
                    // override is one higher than the number of pool threads wanted.
                    hardware_threads_guard hw(workers + 1);
                    r::render_backend_settings s = settings_for(3, 0);
                    s.tile_width = tile;
                    s.tile_height = tile;
                    auto backend = r::make_render_backend(s, 100);
                    const frame_result got = render_over(f, *backend, align, submit, taken);
                    EXPECT_EQ(taken, tile % align == 0) << tile << " " << align;
                    EXPECT_EQ(got.color, reference.color) << workers << " workers, tiles of " << tile;
                    EXPECT_EQ(got.depth, reference.depth) << workers << " workers, tiles of " << tile;
                }
            }
            // The single-thread back ends leave it to the caller.
            for (int mode : {1, 2}) {
                auto backend = r::make_render_backend(settings_for(mode), 100);
                const frame_result got = render_over(f, *backend, align, submit, taken);
                EXPECT_FALSE(taken);
                EXPECT_EQ(got.color, reference.color) << "mode " << mode;
            }
        }
    }
}

TEST(RenderBackends, SameBytesInEveryModeAndWorkerCount) {
    const frame_scene f;
    // The command queue on one thread is the reference. The other modes and tile sizes are
    // compared with its exact bytes, so no tolerance can hide a seam between tiles.
    auto reference_backend = r::make_render_backend(settings_for(1), 100);
    const frame_result reference = render_frame(f, *reference_backend);
    ASSERT_EQ(reference.stats.triangles_rendered, 60u);
    // Something must actually have been drawn for the comparison to mean anything.
    ASSERT_NE(reference.color, target(64, 64, 30).bytes());

    // Immediate drawing sees the same order, since opaque commands come first.
    {
        auto legacy = r::make_render_backend(settings_for(0), 100);
        const frame_result got = render_frame(f, *legacy);
        EXPECT_EQ(got.color, reference.color) << "immediate";
        EXPECT_EQ(got.depth, reference.depth) << "immediate";
    }
    // Tiles are not square and need not divide the target: 5 x 8 gives 13 columns over 64 pixels,
    // the last 4 wide, and 64 x 67 puts the whole target in one tile.
    for (int tile : {5, 16, 64}) {
        r::render_backend_settings s = settings_for(2);
        s.tile_width = tile;
        s.tile_height = tile + 3;
        auto backend = r::make_render_backend(s, 100);
        const frame_result got = render_frame(f, *backend);
        EXPECT_EQ(got.color, reference.color) << "single-thread tiles of " << tile;
        EXPECT_EQ(got.depth, reference.depth) << "single-thread tiles of " << tile;
    }
    for (int workers : {1, 2, 8}) {
        // Automatic worker count through the overridable hardware count, and an explicit one.
        for (bool automatic : {true, false}) {
            hardware_threads_guard hw(workers + 1);
            r::render_backend_settings s = settings_for(3, 0);
            s.tile_width = 8;
            s.tile_height = 8;
            s.worker_count = automatic ? 0 : workers;
            auto backend = r::make_render_backend(s, 100);
            ASSERT_EQ(kind_of(*backend), kind::parallel);
            r::render_perf_breakdown perf;
            const frame_result got = render_frame(f, *backend, &perf);
            EXPECT_EQ(got.color, reference.color) << workers << " workers";
            EXPECT_EQ(got.depth, reference.depth) << workers << " workers";
            EXPECT_EQ(got.stats.triangles_rendered, 60u);
            // Each tile is drawn once, by the caller or by a pool thread. How the tiles are shared
            // out can vary from run to run, so only the sum is fixed.
            EXPECT_EQ(perf.pool_caller_items + perf.pool_worker_items, perf.pool_jobs);
            EXPECT_EQ(perf.pool_jobs, perf.active_tiles);
        }
    }
}

TEST(RenderBackends, BlendedCommandsNeverWriteDepth) {
    r::scene s;
    r::LightingSystem lighting;
    const std::vector<r::PreparedLight> no_lights;
    for (int mode : {0, 1, 2, 3}) {
        target t(64, 64, 200);
        r::camera cam;
        r::render_backend_context ctx{&t.rt, &cam, nullptr};
        auto backend = r::make_render_backend(settings_for(mode, 0), 1);
        backend->begin_frame(ctx);
        // One blended command down each shading path, and an opaque-looking glow.
        for (int path = 0; path < 4; ++path) {
            // The blended flag decides about depth, not alpha: path 3 has alpha 255 and still must
            // leave the depth alone.
            const r::color_u8 c{0, 0, 0, static_cast<std::uint8_t>(path == 3 ? 255 : 128)};
            r::prepared_triangle_work cmd =
                screen_triangle(corner(0, 0, 2, c), corner(64, 0, 2, c), corner(0, 64, 2, c));
            cmd.blended = true;
            if (path == 1) cmd.shader = &checker;
            if (path == 2) {
                cmd.per_pixel_lighting = true;
                cmd.scene = &s;
                cmd.lights = &no_lights;
                cmd.lighting = &lighting;
            }
            backend->submit(cmd);
        }
        EXPECT_EQ(backend->end_frame().triangles_rendered, 4u);
        // 1e9 is the depth the target starts with, so a single written pixel shows. The colour
        // check after it makes sure that the commands were drawn at all: black over a red of 200
        // has to change it.
        for (float d : t.depth.values) ASSERT_EQ(d, 1e9f) << "mode " << mode;
        EXPECT_NE(t.at(1, 1).r, 200) << "mode " << mode << " drew nothing";
    }
}

TEST(RenderBackends, SubmitBeforeBeginIsIgnored) {
    for (int mode : {0, 1, 2, 3}) {
        target t(16, 16);
        r::camera cam;
        auto backend = r::make_render_backend(settings_for(mode, 0), 1);
        // Without begin_frame there is no target to draw to. The triangle is dropped, not kept for
        // later, so the frame begun next also ends with a count of 0.
        backend->submit(screen_triangle(corner(0, 0, 2), corner(16, 0, 2), corner(0, 16, 2)));
        EXPECT_EQ(backend->end_frame().triangles_rendered, 0u) << "mode " << mode;
        r::render_backend_context ctx{&t.rt, &cam, nullptr};
        backend->begin_frame(ctx);
        EXPECT_EQ(backend->end_frame().triangles_rendered, 0u) << "mode " << mode;
        EXPECT_EQ(t.bytes(), target(16, 16).bytes());
    }
}

TEST(RenderBackends, TargetWithoutDepthDrawsNothing) {
    for (int mode : {0, 1, 2, 3}) {
        target t(16, 16);
        core::render_target no_depth = t.rt;
        no_depth.depth = nullptr;
        r::camera cam;
        r::render_backend_context ctx{&no_depth, &cam, nullptr};
        auto backend = r::make_render_backend(settings_for(mode, 0), 1);
        backend->begin_frame(ctx);
        backend->submit(screen_triangle(corner(0, 0, 2), corner(16, 0, 2), corner(0, 16, 2)));
        EXPECT_EQ(backend->end_frame().triangles_rendered, 0u) << "mode " << mode;
        EXPECT_EQ(t.bytes(), target(16, 16).bytes());
    }
}

TEST(RenderBackends, EveryQueuedCommandCountsEvenOffScreen) {
    // Mode 0 is left out, as it has no queue. The first triangle starts at pixel 100 of a 16-pixel
    // target and covers nothing, yet it counts.
    for (int mode : {1, 2, 3}) {
        target t(16, 16);
        r::camera cam;
        r::render_backend_context ctx{&t.rt, &cam, nullptr};
        auto backend = r::make_render_backend(settings_for(mode, 0), 2);
        backend->begin_frame(ctx);
        backend->submit(screen_triangle(corner(100, 100, 2), corner(116, 100, 2), corner(100, 116, 2)));
        backend->submit(screen_triangle(corner(0, 0, 2), corner(16, 0, 2), corner(0, 16, 2)));
        EXPECT_EQ(backend->end_frame().triangles_rendered, 2u) << "mode " << mode;
        // A second end_frame draws nothing more and returns the same stats.
        EXPECT_EQ(backend->end_frame().triangles_rendered, 2u) << "mode " << mode;
        // This triangle is nearer than the one drawn, 1 against 2, so it would pass the depth test
        // and leave 1 behind if it were accepted.
        backend->submit(screen_triangle(corner(0, 0, 1), corner(16, 0, 1), corner(0, 16, 1)));
        EXPECT_EQ(t.depth_at(1, 1), 2.0f) << "submits after end_frame are ignored";
    }
}

TEST(RenderBackends, ViewportFarLargerThanTheImageBuildsTilesOnlyOverTheImage) {
    for (int mode : {2, 3}) {
        target t(16, 16);
        // With 1 x 1 tiles a grid over this viewport would need 4 * 10^18 of them; clipped to the
        // 16 x 16 image it needs 256. The far edge, 1999999995, still fits an int.
        t.rt.viewport = {-5, -5, 2000000000, 2000000000};
        r::camera cam;
        r::render_perf_breakdown perf;
        r::render_backend_context ctx{&t.rt, &cam, &perf};
        r::render_backend_settings s = settings_for(mode, 0);
        s.tile_width = 1;
        s.tile_height = 1;
        auto backend = r::make_render_backend(s, 1);
        backend->begin_frame(ctx);
        backend->submit(screen_triangle(corner(0, 0, 2), corner(16, 0, 2), corner(0, 16, 2)));
        EXPECT_EQ(backend->end_frame().triangles_rendered, 1u);
        EXPECT_EQ(perf.tile_columns, 16);
        EXPECT_EQ(perf.tile_rows, 16);
        EXPECT_EQ(t.depth_at(1, 1), 2.0f);
    }
}

TEST(RenderBackends, FinishedBackEndReleasesTheCommandsTextures) {
    auto texture = core::make_shared_pixels(2, 2);
    for (int mode : {1, 2, 3}) {
        target t(16, 16);
        r::camera cam;
        r::render_backend_context ctx{&t.rt, &cam, nullptr};
        auto backend = r::make_render_backend(settings_for(mode, 0), 1);
        backend->begin_frame(ctx);
        r::prepared_triangle_work cmd = screen_triangle(corner(0, 0, 2), corner(16, 0, 2), corner(0, 16, 2));
        cmd.texture_owner = texture;
        backend->submit(cmd);
        // Drops the local command's share, which leaves two owners: the local texture pointer and
        // the copy in the queue. Mode 0 is left out because it does not queue.
        cmd.texture_owner.reset();
        EXPECT_EQ(texture.use_count(), 2) << "the queued copy holds it";
        backend->end_frame();
        backend.reset();
        // The room is kept for the next frame, the texture is not.
        EXPECT_EQ(texture.use_count(), 1) << "mode " << mode;
    }
}

// The opaque bins stay empty; a pool draws the blended command in the tiles it touches.
TEST(RenderBackends, OnlyBlendedCommandsLeaveTheOpaqueBinsEmpty) {
    for (int mode : {2, 3}) {
        target t(32, 32, 255);
        r::camera cam;
        r::render_perf_breakdown perf;
        r::render_backend_context ctx{&t.rt, &cam, &perf};
        auto backend = r::make_render_backend(settings_for(mode, 0), 1);
        backend->begin_frame(ctx);
        const r::color_u8 c{0, 0, 0, 128};
        r::prepared_triangle_work cmd = screen_triangle(corner(0, 0, 2, c), corner(32, 0, 2, c), corner(0, 32, 2, c));
        cmd.blended = true;
        backend->submit(cmd);
        EXPECT_EQ(backend->end_frame().triangles_rendered, 1u);
        // In mode 2 the tiles see only opaque commands and the blended one is drawn after them, so
        // no tile is active. In mode 3 the triangle's box covers all four tiles, and each becomes
        // a job.
        EXPECT_EQ(perf.active_tiles, mode == 3 ? 4 : 0);
        EXPECT_EQ(perf.tile_jobs, mode == 3 ? 4 : 0);
        EXPECT_EQ(perf.bin_references, 0);
        EXPECT_EQ(perf.transparent_commands, 1);
        // Occupancy counts opaque commands only, so all four tiles sit in class 0 in both modes,
        // even where the pool drew in them.
        EXPECT_EQ(perf.tile_occupancy[0], 4) << "a 32 x 32 viewport in 16 x 16 tiles";
        EXPECT_LT(t.at(1, 1).r, 255);
    }
}

TEST(RenderBackends, CommandQueueStatistics) {
    const frame_scene f;
    r::render_perf_breakdown perf;
    r::render_perf_breakdown steady;
    // On a fresh thread: the first frame's queue grows once, the next frame
    // reuses the room its predecessor left.
    std::thread([&] {
        // The back end is a temporary and dies at the end of the statement, which hands its room
        // on before the next line makes another. Kept in a variable, it would still hold that room
        // while the second frame runs.
        render_frame(f, *r::make_render_backend(settings_for(1), 100), &perf);
        render_frame(f, *r::make_render_backend(settings_for(1), 100), &steady);
    }).join();
    EXPECT_EQ(steady.command_growth, 0);
    EXPECT_EQ(steady.command_capacity, perf.command_capacity);
    EXPECT_EQ(perf.opaque_commands, 45);
    EXPECT_EQ(perf.transparent_commands, 15);
    EXPECT_EQ(perf.command_count, 60);
    EXPECT_EQ(perf.peak_commands, 60);
    EXPECT_GE(perf.command_capacity, 64 + 16);
    EXPECT_EQ(perf.command_growth, 1) << "one reserve covers the frame";
    // Growth in a back end's first frame is booked as warm and later growth as steady, so a back
    // end made for a single frame has only warm growth.
    EXPECT_EQ(perf.command_growth_warm, 1);
    EXPECT_EQ(perf.command_growth_steady, 0);
    // Opaque commands 0..44: every fourth from 2 has a fragment callback.
    EXPECT_EQ(perf.callback_commands, 11);
    EXPECT_EQ(perf.shader_commands, 11);
    EXPECT_GT(perf.backend_raster_ms, 0.0);
    EXPECT_GT(perf.transparent_pass_ms, 0.0);
}

TEST(RenderBackends, TileStatistics) {
    const frame_scene f;
    r::render_backend_settings s = settings_for(2);
    s.tile_width = 16;
    s.tile_height = 16;
    auto backend = r::make_render_backend(s, 100);
    r::render_perf_breakdown perf;
    render_frame(f, *backend, &perf);
    EXPECT_EQ(perf.tile_columns, 4);
    EXPECT_EQ(perf.tile_rows, 4);
    EXPECT_EQ(perf.tile_width, 16);
    EXPECT_EQ(perf.tile_height, 16);
    // The five classes sort tiles by how many opaque commands they hold, empty tiles included, so
    // together they give the 4 x 4 grid.
    EXPECT_EQ(perf.tile_occupancy[0] + perf.tile_occupancy[1] + perf.tile_occupancy[2] + perf.tile_occupancy[3] +
                  perf.tile_occupancy[4],
              16);
    EXPECT_EQ(perf.tile_jobs, perf.active_tiles);
    EXPECT_GT(perf.active_tiles, 0);
    EXPECT_GE(perf.bin_references, perf.active_tiles);
    EXPECT_EQ(perf.peak_bin_references, perf.bin_references);
    EXPECT_GE(perf.bin_capacity, perf.bin_references);
    EXPECT_EQ(perf.bin_growth, perf.bin_growth_warm);
    EXPECT_EQ(perf.opaque_commands, 45);
    EXPECT_EQ(perf.threaded_triangles, 0) << "single thread";
}

TEST(RenderBackends, ParallelTileStatistics) {
    r::render_backend_settings s = settings_for(3, 0);
    s.worker_count = 3;
    auto backend = r::make_render_backend(s, 100);
    r::render_perf_breakdown perf;
    r::scene shadowed;
    shadowed.shadows = true;
    frame_scene g;
    for (auto& cmd : g.commands) {
        // Only the scene pointer is swapped; lights and lighting still come from g. shadowed has
        // to live past render_frame, since the commands point at it.
        if (cmd.per_pixel_lighting) cmd.scene = &shadowed;
    }
    render_frame(g, *backend, &perf);
    EXPECT_EQ(perf.threaded_triangles, 60) << "the blended commands are drawn in the tiles too";
    EXPECT_EQ(perf.parallel_jobs, perf.active_tiles);
    EXPECT_EQ(perf.max_workers, std::min(4, perf.active_tiles));
    // Per-pixel lit commands are 3, 7, ..., 59: eleven opaque, four blended.
    EXPECT_EQ(perf.shadow_threaded_triangles, 15);
    EXPECT_EQ(perf.transparent_pass_ms, 0.0) << "no blended pass after the tiles";
    EXPECT_EQ(perf.shadow_jobs, perf.active_tiles);
    // The pool is one object shared by the process, so this reads the size that the latest frame
    // asked for.
    EXPECT_EQ(core::worker_pool::instance().thread_count(), 3);
}

TEST(TilePoolThreads, AutomaticCountFollowsTheHardware) {
    // An automatic count, given as 0, leaves one hardware thread to the caller and stops at 8 when
    // there are 16: 4 gives 3, and 1 gives none. An explicit 5 is kept even on one hardware
    // thread.
    struct Case {
        int worker_count, hardware, want;
    } cases[] = {{0, 1, 0}, {0, 2, 1}, {0, 4, 3}, {0, 16, 8}, {5, 1, 5}, {5, 16, 5}};
    for (const Case& c : cases) {
        hardware_threads_guard hw(c.hardware);
        EXPECT_EQ(r::tile_pool_threads(c.worker_count), c.want) << c.worker_count << " on " << c.hardware;
    }
}

TEST(CommandShadingStatistics, CountsCallbacksAndMaterialKinds) {
    auto image = core::make_shared_pixels(2, 2);
    auto valid_cache = std::make_shared<r::bump_height_cache>(r::bump_height_cache{2, 2, {0, 0, 0, 0}});
    // A command counts as shaded once for a callback and once for its material, so a callback with
    // kind 2 gives 2. Kind 1 counts as a callback without a function being set, and caustics add
    // to the shader count alone. For kind 3 a height cache that is present counts as a hit and a
    // missing one as a miss.
    struct Case {
        bool callback;
        int kind;
        bool caustics;
        bool cache;
        int shader, callbacks, env, bump, hits, misses;
    } cases[] = {
        {false, 0, false, false, 0, 0, 0, 0, 0, 0}, {true, 0, false, false, 1, 1, 0, 0, 0, 0},
        {false, 2, false, false, 1, 0, 1, 0, 0, 0}, {false, 3, false, true, 1, 0, 0, 1, 1, 0},
        {false, 3, false, false, 1, 0, 0, 1, 0, 1}, {false, 0, true, false, 1, 0, 0, 0, 0, 0},
        {false, 1, false, false, 1, 1, 0, 0, 0, 0}, {true, 2, false, false, 2, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        r::prepared_triangle_work cmd;
        cmd.shader = c.callback ? &checker : nullptr;
        r::material_state material;
        material.shader_kind = c.kind;
        material.caustics_enabled = c.caustics;
        if (c.caustics) material.caustics_texture = image;
        if (c.cache) material.bump_heights = valid_cache;
        cmd.material = &material;
        r::render_perf_breakdown perf;
        r::record_command_shading_statistics(cmd, perf);
        EXPECT_EQ(perf.shader_commands, c.shader);
        EXPECT_EQ(perf.callback_commands, c.callbacks);
        EXPECT_EQ(perf.env_commands, c.env);
        EXPECT_EQ(perf.bump_commands, c.bump);
        EXPECT_EQ(perf.bump_cache_hits, c.hits);
        EXPECT_EQ(perf.bump_cache_misses, c.misses);
    }
}

namespace {

// A right triangle over the top-left of the target at one depth and colour.
r::prepared_triangle_work flat_triangle(float size, float depth, r::color_u8 c, bool blended) {
    // The same depth at all three corners gives that depth at each covered pixel, so tests can
    // compare depth_at with an exact value.
    r::prepared_triangle_work cmd =
        screen_triangle(corner(0, 0, depth, c), corner(size, 0, depth, c), corner(0, size, depth, c));
    cmd.blended = blended;
    return cmd;
}

}  // namespace

TEST(RenderBackends, ImmediateDrawsAtSubmitAndQueuesDrawOpaqueBeforeBlended) {
    // A near translucent glow submitted before a far opaque triangle: drawn in submit order the
    // opaque one covers it (the glow wrote no depth); queued, the opaque goes first and the
    // glow blends over it: 200 * (1 - 128/255) = 99.6, truncated.
    const r::prepared_triangle_work glow = flat_triangle(16, 1, {0, 0, 0, 128}, true);
    const r::prepared_triangle_work wall = flat_triangle(16, 2, {200, 200, 200, 255}, false);
    for (int mode : {0, 1, 2, 3}) {
        target t(16, 16);
        r::camera cam;
        r::render_backend_context ctx{&t.rt, &cam, nullptr};
        auto backend = r::make_render_backend(settings_for(mode, 0), 2);
        backend->begin_frame(ctx);
        backend->submit(glow);
        // An untouched pixel has alpha 0 here, so 255 right after the first submit shows that the
        // glow is already drawn.
        EXPECT_EQ(t.at(1, 1).a, mode == 0 ? 255 : 0) << "mode " << mode << ": drawn at submit only when immediate";
        backend->submit(wall);
        EXPECT_EQ(backend->end_frame().triangles_rendered, 2u);
        EXPECT_EQ(t.at(1, 1).r, mode == 0 ? 200 : 99) << "mode " << mode;
        // The stored depth is the wall's. Had the glow written its depth of 1, the wall at 2 would
        // have failed the depth test in mode 0.
        EXPECT_EQ(t.depth_at(1, 1), 2.0f) << "mode " << mode;
    }
}

TEST(RenderBackends, SettingsMinimumsSizeTheRoom) {
    // On a fresh thread no earlier frame left room behind.
    r::render_perf_breakdown command_perf;
    r::render_perf_breakdown tile_perf;
    std::thread([&] {
        // One small opaque triangle after reserving room for one of each kind.
        auto frame = [](const r::render_backend_settings& s, r::render_perf_breakdown& perf) {
            target t(32, 32);
            r::camera cam;
            r::render_backend_context ctx{&t.rt, &cam, &perf};
            auto backend = r::make_render_backend(s, 2);
            backend->begin_frame(ctx);
            backend->reserve(1, 1);
            backend->submit(flat_triangle(8, 2, {9, 9, 9, 255}, false));
            backend->end_frame();
        };
        r::render_backend_settings s = settings_for(1);
        // These minimums win over the smaller reserve(1, 1): 100 opaque and 50 blended make the
        // 150 expected below, taken in a single growth.
        s.min_opaque_capacity = 100;
        s.min_blended_capacity = 50;
        frame(s, command_perf);
        // Tiles: 160 spread over the four 16 x 16 tiles of a 32 x 32 target.
        s.mode = 2;
        s.min_tile_capacity = 160;
        frame(s, tile_perf);
    }).join();
    EXPECT_GE(command_perf.command_capacity, 150);
    EXPECT_EQ(command_perf.command_growth, 1);
    EXPECT_GE(tile_perf.bin_capacity, 160);
    EXPECT_EQ(tile_perf.bin_growth, 4) << "each of the four bins reserved 40 once";
    EXPECT_EQ(tile_perf.bin_growth_warm, 4);
    EXPECT_EQ(tile_perf.transparent_pass_ms, 0.0) << "no blended pass";
}

TEST(RenderBackends, TileStatisticsOfAKnownLayout) {
    // Four 16 x 16 tiles. A touches tile 0, B all four, C tile 3; the blended D is not counted in
    // the bins (a pool draws it in the tiles, after their opaque commands).
    for (int mode : {2, 3}) {
        target t(32, 32);
        r::camera cam;
        r::render_perf_breakdown perf;
        r::render_backend_context ctx{&t.rt, &cam, &perf};
        r::render_backend_settings s = settings_for(mode, 0);
        s.worker_count = 2;
        auto backend = r::make_render_backend(s, 4);
        backend->begin_frame(ctx);
        const r::color_u8 c{50, 60, 70, 255};
        backend->submit(screen_triangle(corner(1, 1, 2, c), corner(14, 1, 2, c), corner(1, 14, 2, c)));
        // The long side of B lies on x + y = 31 and does not reach tile 3, whose nearest corner is
        // at 16 + 16 = 32. B is counted there all the same: the bins go by the triangle's box,
        // which can name tiles that get no pixels.
        backend->submit(screen_triangle(corner(1, 1, 3, c), corner(30, 1, 3, c), corner(1, 30, 3, c)));
        backend->submit(screen_triangle(corner(20, 20, 2, c), corner(30, 20, 2, c), corner(20, 30, 2, c)));
        backend->submit(flat_triangle(32, 1, {0, 0, 0, 100}, true));
        EXPECT_EQ(backend->end_frame().triangles_rendered, 4u);
        EXPECT_EQ(perf.tile_columns, 2);
        EXPECT_EQ(perf.tile_rows, 2);
        EXPECT_EQ(perf.active_tiles, 4);
        EXPECT_EQ(perf.tile_jobs, 4);
        EXPECT_EQ(perf.max_commands_per_tile, 2);
        // 1 for A, 4 for B and 1 for C. Tiles 0 and 3 hold two commands and tiles 1 and 2 hold
        // one, which puts two tiles each in occupancy classes 1 and 2.
        EXPECT_EQ(perf.bin_references, 6);
        EXPECT_EQ(perf.peak_bin_references, 6);
        const int occupancy[5] = {0, 2, 2, 0, 0};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(perf.tile_occupancy[i], occupancy[i]) << "class " << i;
        EXPECT_EQ(perf.opaque_commands, 3);
        EXPECT_EQ(perf.transparent_commands, 1);
        EXPECT_EQ(perf.command_count, 4);
        EXPECT_EQ(perf.peak_commands, 4);
        // The pool draws the blended D inside the tiles and counts it with the three opaque
        // commands; the single-thread back end counts none as threaded.
        EXPECT_EQ(perf.threaded_triangles, mode == 3 ? 4 : 0);
        EXPECT_EQ(perf.parallel_jobs, mode == 3 ? 4 : 0);
        EXPECT_EQ(perf.max_workers, mode == 3 ? 3 : 1) << "two pool threads and the caller";
        EXPECT_EQ(perf.pool_jobs, mode == 3 ? 4 : 0);
    }
}

TEST(RenderBackends, OneHardwareThreadDrawsTheTilesOnTheCaller) {
    // One hardware thread leaves none for the pool, yet mode 3 still makes the parallel back end.
    // The four tiles become pool jobs that the caller runs itself, and the pool must drop any
    // threads that earlier tests left.
    hardware_threads_guard hw(1);
    target t(32, 32);
    r::camera cam;
    r::render_perf_breakdown perf;
    r::render_backend_context ctx{&t.rt, &cam, &perf};
    auto backend = r::make_render_backend(settings_for(3, 0), 1);
    ASSERT_EQ(kind_of(*backend), kind::parallel);
    backend->begin_frame(ctx);
    backend->submit(flat_triangle(32, 2, {10, 20, 30, 255}, false));
    backend->end_frame();
    EXPECT_EQ(core::worker_pool::instance().thread_count(), 0);
    EXPECT_EQ(perf.pool_jobs, 4);
    EXPECT_EQ(perf.pool_caller_items, 4);
    EXPECT_EQ(perf.pool_worker_items, 0);
    EXPECT_EQ(perf.max_workers, 1);
    EXPECT_EQ(t.at(1, 1), (r::color_u8{10, 20, 30, 255}));
}

TEST(RenderBackends, GrowthAfterAFirstDrawnFrameCountsAsSteady) {
    // A back end is normally made per frame; one reused for a second, larger frame
    // books that frame's growth as steady.
    for (int mode : {1, 2}) {
        r::render_perf_breakdown first;
        r::render_perf_breakdown second;
        std::thread([&] {
            r::render_backend_settings s = settings_for(mode);
            // Small minimums keep the first frame's room far below 300 commands. On a thread with
            // larger room left from other frames the second frame might not grow at all, hence the
            // new thread for each mode.
            s.min_opaque_capacity = 4;
            s.min_blended_capacity = 0;
            s.min_tile_capacity = 4;
            auto backend = r::make_render_backend(s, 1);
            target t(32, 32);
            r::camera cam;
            for (auto [perf, count] : {std::pair{&first, 1}, std::pair{&second, 300}}) {
                r::render_backend_context ctx{&t.rt, &cam, perf};
                backend->begin_frame(ctx);
                // Both frames reserve for one command only, so the second has to grow while its
                // 300 commands come in.
                backend->reserve(1, 0);
                for (int i = 0; i < count; ++i) backend->submit(flat_triangle(8, 2, {1, 2, 3, 255}, false));
                backend->end_frame();
            }
        }).join();
        EXPECT_GT(first.command_growth_warm, 0) << "mode " << mode;
        EXPECT_EQ(first.command_growth_steady, 0) << "mode " << mode;
        EXPECT_GT(second.command_growth_steady, 0) << "mode " << mode;
        EXPECT_EQ(second.command_growth_warm, 0) << "mode " << mode;
        EXPECT_EQ(second.command_growth, second.command_growth_steady);
        if (mode == 2) {
            EXPECT_GT(first.bin_growth_warm, 0);
            EXPECT_GT(second.bin_growth_steady, 0) << "the bins grew to 300 / 4 each";
            EXPECT_EQ(second.bin_growth_warm, 0);
        }
    }
}
