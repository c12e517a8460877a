#include "renderer/clear_background.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/render_backend_settings.h"
#include "renderer/benchmark_scenes.h"
#include "renderer/scene_renderer.h"
#include "renderer/scene_renderer_fixtures.h"

namespace velmar::gamedev::renderer {
namespace {

namespace bs = bench_scenes;

constexpr std::uint8_t clear_rgba[4] = {13, 200, 20, 255};
constexpr float far_depth = 1000000000.0f;

struct buffers {
    std::vector<std::uint8_t> bytes;
    core::pixel_data color{};
    core::float_data depth{};
    // Colour and depth start as a frame before would leave them, so a pixel the clear misses shows.
    buffers(int w, int h) : bytes(static_cast<std::size_t>(w) * h * 4, 0x5a) {
        color = {bytes.data(), w, h};
        depth.width = w;
        depth.height = h;
        depth.values.assign(static_cast<std::size_t>(w) * h, 0.25f);
    }
    core::render_target target() { return {&color, &depth, {0, 0, color.width, color.height}}; }
    void clear_whole() {
        for (std::size_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], clear_rgba, 4);
        depth.values.assign(depth.values.size(), far_depth);
    }
};

// The frame cleared as its background, tile by tile in the tiles' jobs, against the whole target
// cleared before the same frame: colour and depth the same bits on every back end, worker count
// and tile size (tiles that do not divide the frame), with and without anything in view.
TEST(ClearBackground, SameBytesAsClearingTheWholeTargetFirst) {
    bs::reference_params p;
    p.grid = 3;
    p.rings = 6;
    p.segments = 10;
    p.lights = 1;
    const std::unique_ptr<scene> sc = bs::build_reference_scene(p);
    const camera in_view = bs::reference_camera(p);
    camera away = in_view;
    away.target = in_view.position + (in_view.position - in_view.target);
    constexpr int w = 83, h = 47;
    for (const bool visible : {true, false}) {
        for (const int mode : {legacy_immediate, single_thread_command, single_thread_tile, parallel_tile}) {
            for (const int tile : {32, 12}) {
                for (const int threads : {1, 2, 8}) {
                    if (mode != parallel_tile && threads > 1) continue;
                    const std::string where = "mode " + std::to_string(mode) + ", tile " + std::to_string(tile) + ", " +
                                              std::to_string(threads) + " threads" + (visible ? "" : ", nothing in view");
                    testing::hardware_threads_guard guard(threads);
                    render_backend_settings settings;
                    settings.mode = mode;
                    settings.min_parallel_commands = 0;
                    settings.tile_width = tile;
                    settings.tile_height = tile;
                    const scoped_render_backend_settings scoped(settings);
                    const camera& cam = visible ? in_view : away;

                    buffers first(w, h);
                    first.clear_whole();
                    SceneRenderer a;
                    const scene_stats drawn = a.render(first.target(), cam, *sc);
                    EXPECT_EQ(drawn.triangles_rendered > 0, visible) << where;

                    buffers tiled(w, h);
                    const clear_background clear(tiled.target(), clear_rgba, far_depth);
                    SceneRenderer b;
                    b.render(tiled.target(), cam, *sc, nullptr, &clear);
                    EXPECT_TRUE(tiled.bytes == first.bytes) << where;
                    EXPECT_TRUE(std::memcmp(tiled.depth.values.data(), first.depth.values.data(),
                                            first.depth.values.size() * sizeof(float)) == 0)
                        << where;
                }
            }
        }
    }
}

// A scene with nothing in it still clears the whole frame, however the back end draws.
TEST(ClearBackground, EmptySceneClearsEveryPixel) {
    const scene empty;
    camera cam;
    for (const int mode : {legacy_immediate, single_thread_command, single_thread_tile, parallel_tile}) {
        for (const int threads : {1, 8}) {
            testing::hardware_threads_guard guard(threads);
            render_backend_settings settings;
            settings.mode = mode;
            const scoped_render_backend_settings scoped(settings);
            buffers b(70, 33);
            buffers expected(70, 33);
            expected.clear_whole();
            const clear_background clear(b.target(), clear_rgba, far_depth);
            SceneRenderer r;
            r.render(b.target(), cam, empty, nullptr, &clear);
            EXPECT_TRUE(b.bytes == expected.bytes) << "mode " << mode << ", " << threads << " threads";
            EXPECT_TRUE(b.depth.values == expected.depth.values) << "mode " << mode << ", " << threads << " threads";
        }
    }
}

// A rectangle is clipped to the colour image, and depth is cleared only where the depth buffer
// really holds values (one shorter than its size claims, one narrower than the colour).
TEST(ClearBackground, PaintsOnlyInsideItsBuffers) {
    buffers b(10, 8);
    b.depth.values.resize(10 * 5);  // five rows held, eight claimed
    const clear_background clear(b.target(), clear_rgba, far_depth);
    clear.paint({-3, 6, 20, 10});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const std::uint8_t* px = b.bytes.data() + (y * 10 + x) * 4;
            const bool in = y >= 6;
            EXPECT_EQ(px[1], in ? clear_rgba[1] : 0x5a) << x << "," << y;
        }
    }
    for (const float d : b.depth.values) EXPECT_EQ(d, 0.25f);
    clear.paint({2, 3, 3, 4});
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 2 && x < 5 && y >= 3;
            EXPECT_EQ(b.depth.values[static_cast<std::size_t>(y) * 10 + x], in ? far_depth : 0.25f) << x << "," << y;
        }
    }

    buffers narrow(10, 4);
    narrow.depth.width = 4;
    narrow.depth.values.assign(4 * 4, 0.25f);
    const clear_background c2(narrow.target(), clear_rgba, far_depth);
    c2.paint({0, 0, 10, 4});
    for (const float d : narrow.depth.values) EXPECT_EQ(d, far_depth);
    for (std::size_t i = 0; i < narrow.bytes.size(); i += 4) EXPECT_EQ(std::memcmp(&narrow.bytes[i], clear_rgba, 4), 0);
}

}  // namespace
}  // namespace velmar::gamedev::renderer
