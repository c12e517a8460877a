#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/channel_byte.h"
#include "effect_render_util.h"
#include "renderer/vector_path.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::effect_layer;
using test::pixel;
using test::render_effect;

void expect_rgba(const std::uint8_t* p, int r, int g, int b, int a, int tolerance, const char* what) {
    EXPECT_NEAR(p[0], r, tolerance) << what;
    EXPECT_NEAR(p[1], g, tolerance) << what;
    EXPECT_NEAR(p[2], b, tolerance) << what;
    EXPECT_EQ(p[3], a) << what;
}

// 1. Plasma at time 0 on 2 x 2: (0, 0) has nx = ny = -1, so p = (sin -8 + sin -10 + sin -14) / 3 = -0.47865;
// (1, 1) sits at the centre, p = 0.
TEST(PlasmaEffect, TwoByTwoCornersFromTheSineFields) {
    core::owned_pixels target(2, 2);
    test::fill(*target, 9, 9, 9, 9);
    render_effect("plasma", effect_layer("plasma"), *target, 0.0);
    expect_rgba(pixel(*target, 0, 0), 67, 0, 184, 255, 0, "corner");
    expect_rgba(pixel(*target, 1, 1), 120, 80, 250, 255, 0, "centre");
}

// 1b. Every pixel on every vector path as the one-pixel code (the sines and the cosine from the C
// library, blend_pixel at 255 over a busy picture), on a size whose rows leave lanes part filled,
// at a time and scale where the channels clip both ways.
TEST(PlasmaEffect, RowsAsTheOnePixelCodeOnEveryPath) {
    constexpr int width = 29;
    constexpr int height = 6;
    framebuffer_layer layer = effect_layer("plasma");
    set_parameter(layer.params, "effect_speed", 1.3f);
    set_parameter(layer.params, "effect_scale", 2.5f);
    set_parameter(layer.params, "effect_intensity", 1.6f);
    const float m = 3.75f * 2.0f * 1.3f;
    constexpr float pi = 3.1415927f;
    core::owned_pixels expected(width, height);
    test::fill_pattern(*expected, 2);
    procedural_effect_context one_pixel;
    one_pixel.target = expected.get();
    for (int y = 0; y < height; ++y) {
        const float ny = (static_cast<float>(y) - 3.0f) / 3.0f;
        for (int x = 0; x < width; ++x) {
            const float nx = (static_cast<float>(x) - 14.5f) / 14.5f;
            const float p = (std::sin(nx * 8.0f * 2.5f + m) + std::sin(ny * 10.0f * 2.5f - m * 0.8f) +
                             std::sin((nx + ny) * 7.0f * 2.5f + m * 1.4f)) /
                            3.0f;
            one_pixel.blend_pixel(x, y, core::channel_byte((p * 110.0f + 120.0f) * 1.6f),
                                  core::channel_byte((std::sin(p * pi + m) * 90.0f + 80.0f) * 1.6f),
                                  core::channel_byte((std::cos(p * pi - m) * 70.0f + 180.0f) * 1.6f), 255);
        }
    }
    const renderer::vector_path before = renderer::active_vector_path();
    for (const renderer::vector_path path :
         {renderer::vector_path::sse, renderer::vector_path::avx2, renderer::vector_path::avx512}) {
        if (!renderer::force_vector_path(path)) continue;
        core::owned_pixels target(width, height);
        test::fill_pattern(*target, 2);
        render_effect("plasma", layer, *target, 3.75);
        EXPECT_EQ(test::bytes_of(*target), test::bytes_of(*expected)) << "path " << static_cast<int>(path);
    }
    renderer::force_vector_path(before);
}

// 2. Intensity 0 draws opaque black in plasma and rings.
TEST(PlasmaAndRings, IntensityZeroIsOpaqueBlack) {
    for (const char* id : {"plasma", "rings"}) {
        framebuffer_layer layer = effect_layer(id);
        set_parameter(layer.params, "effect_intensity", 0);
        core::owned_pixels target(3, 2);
        test::fill(*target, 50, 60, 70, 80);
        render_effect(id, layer, *target, 1.5);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) expect_rgba(pixel(*target, x, y), 0, 0, 0, 255, 0, id);
        }
    }
}

// 3. Rings on 1 x 1: the four samples sit at r = sqrt(1/8) around the centre; spokes at
// 12 theta = odd multiples of 3 pi land on sin = 0 (trig decides the last step).
TEST(RingsEffect, OnePixelAveragesFourSamplesOffTheCentre) {
    core::owned_pixels target(1, 1);
    render_effect("rings", effect_layer("rings"), *target, 0.0);
    expect_rgba(pixel(*target, 0, 0), 210, 85, 186, 255, 1, "1x1");
    // A text value takes the fallback of 12 spokes.
    framebuffer_layer text = effect_layer("rings");
    set_parameter(text.params, "effect_spokes", std::string("many"));
    core::owned_pixels again(5, 4);
    core::owned_pixels plain(5, 4);
    render_effect("rings", text, *again, 0.3);
    render_effect("rings", effect_layer("rings"), *plain, 0.3);
    EXPECT_EQ(test::bytes_of(*again), test::bytes_of(*plain));
}

// 4. Checker colours: at time 0 the top-left cell is white and its neighbour dark blue; with two
// cells a half-width on 8 x 8 each cell is two pixels; speed X 0.1 at time 2.5 moves one cell.
TEST(CheckerScrollEffect, CellColoursAndScroll) {
    framebuffer_layer layer = effect_layer("checker_scroll");
    set_parameter(layer.params, "effect_cells", 2);
    set_parameter(layer.params, "effect_speed_x", 0.1f);
    set_parameter(layer.params, "effect_speed_y", 0);
    core::owned_pixels still(8, 8);
    render_effect("checker_scroll", layer, *still, 0.0);
    expect_rgba(pixel(*still, 0, 0), 255, 255, 255, 255, 0, "white");
    expect_rgba(pixel(*still, 1, 1), 255, 255, 255, 255, 0, "same cell");
    expect_rgba(pixel(*still, 2, 0), 20, 30, 80, 255, 0, "next column");
    expect_rgba(pixel(*still, 2, 2), 255, 255, 255, 255, 0, "diagonal");
    core::owned_pixels moved(8, 8);
    render_effect("checker_scroll", layer, *moved, 2.5);
    expect_rgba(pixel(*moved, 0, 0), 20, 30, 80, 255, 0, "scrolled");
    expect_rgba(pixel(*moved, 2, 0), 255, 255, 255, 255, 0, "scrolled neighbour");
}

// 5. Cells 0 or negative mean one cell a half-width; a float 2.5 rounds to 3.
TEST(CheckerScrollEffect, CellCountFallbacks) {
    const auto render_cells = [](parameter param) {
        framebuffer_layer layer = effect_layer("checker_scroll");
        layer.params.push_back(std::move(param));
        core::owned_pixels target(12, 6);
        render_effect("checker_scroll", layer, *target, 0.7);
        return test::bytes_of(*target);
    };
    EXPECT_EQ(render_cells({"effect_cells", 0}), render_cells({"effect_cells", 1}));
    EXPECT_EQ(render_cells({"effect_cells", -40}), render_cells({"effect_cells", 1}));
    EXPECT_EQ(render_cells({"effect_cells", 2.5f}), render_cells({"effect_cells", 3}));
    EXPECT_EQ(render_cells({"effect_cells", std::string("x")}), render_cells({"effect_cells", 10}));
}

// 6. Cell sums far beyond the int range (huge cell counts or times) read as even: white.
TEST(CheckerScrollEffect, HugeCellSumsAreWhite) {
    framebuffer_layer layer = effect_layer("checker_scroll");
    set_parameter(layer.params, "effect_cells", std::numeric_limits<std::int32_t>::max());
    core::owned_pixels target(4, 4);
    render_effect("checker_scroll", layer, *target, 1e30);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) expect_rgba(pixel(*target, x, y), 255, 255, 255, 255, 0, "huge");
    }
}

// 7. Small golden images guard the rest of each picture.
TEST(PlasmaRingsChecker, GoldenImages) {
    struct golden_case {
        const char* id;
        double time;
        const char* hex;
    };
    const golden_case cases[] = {
        {"plasma", 0.75,
         "aa61f9ffb83ef5ff5c8a85ffe400b2ff689e9affa66bf8ff53787aff9a87f0ff6da4a4ff7ba9bfff79a9bbff89a1daff71a7acff598481ff2b1777ff9a87f0ff13009dff7aa9bdff352d70ff968eecff3b3b6eff6ea5a7ff669c97ff598481ff"},
        {"rings", 0.75,
         "3c4147ff9c6467ff96497cff964a7cff9c6667ff3c3e47ff80586cffaf3c9affb765c0ffb76bc0ffaf399aff80586cff80586cffaf399affb76bc0ffb765c0ffaf3c9aff80586cff3c3e47ff9c6667ff964a7cff96497cff9c6467ff3c4147ff"},
        {"checker_scroll", 0.75,
         "ffffffff141e50ffffffffffffffffff141e50ffffffffff141e50ffffffffff141e50ff141e50ffffffffff141e50ffffffffff141e50ffffffffffffffffff141e50ffffffffff141e50ffffffffff141e50ff141e50ffffffffff141e50ff"},
    };
    for (const golden_case& c : cases) {
        core::owned_pixels target(6, 4);
        render_effect(c.id, effect_layer(c.id), *target, c.time);
        test::expect_golden(*target, c.hex, c.id);
    }
}

TEST(PlasmaRingsChecker, SameBytesWithOneTwoAndEightThreads) {
    for (const char* id : {"plasma", "rings", "checker_scroll"}) {
        const framebuffer_layer layer = effect_layer(id);
        const auto runs = test::bytes_for_thread_counts(
            256, 256, [&](core::pixel_data& target) { render_effect(id, layer, target, 1.25); });
        EXPECT_EQ(runs[0], runs[1]) << id;
        EXPECT_EQ(runs[0], runs[2]) << id;
    }
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
