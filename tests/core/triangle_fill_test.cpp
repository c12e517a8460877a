#include "core/triangle_fill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/hardware_threads.h"
#include "core/pixel_blend.h"
#include "core/render_target.h"
#include "core/row_blend.h"
#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

using testing::coverage_mask;
using testing::depth_buffer;
using testing::filled_image;
using testing::pixel;
using testing::rgba;
using testing::set_pixel;

constexpr rgba black{0, 0, 0, 255};

// --- flat translucent fill with integer corners

TEST(FillTriangle, FlatBottomLosesItsLastRowFlatTopKeepsAll) {
    auto top_flat = filled_image(12, 12, black);
    fill_triangle(top_flat.get(), 0, 0, 10, 0, 0, 10, 255, 255, 255);
    auto bottom_flat = filled_image(12, 12, black);
    fill_triangle(bottom_flat.get(), 0, 0, 0, 10, 10, 10, 255, 255, 255);
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(pixel(*top_flat, 0, y) != black, y <= 10) << y;
        EXPECT_EQ(pixel(*bottom_flat, 0, y) != black, y <= 9) << y;
    }
    // Row y of the top-flat triangle spans columns 0..10-y.
    EXPECT_NE(pixel(*top_flat, 10, 0), black);
    EXPECT_EQ(pixel(*top_flat, 11, 0), black);
    EXPECT_NE(pixel(*top_flat, 5, 5), black);
    EXPECT_EQ(pixel(*top_flat, 6, 5), black);
}

TEST(FillTriangle, BlendsEveryPixelAtAlpha96) {
    auto img = filled_image(6, 6, {200, 40, 0, 255});
    fill_triangle(img.get(), 1, 1, 4, 1, 1, 4, 10, 250, 90);
    auto reference = filled_image(1, 1, {200, 40, 0, 255});
    blend_pixel_coverage(reference.get(), 0, 0, 10, 250, 90, 96, 1.0f);
    const rgba blended = pixel(*reference, 0, 0);
    int drawn = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            if (pixel(*img, x, y) == blended) ++drawn;
            else EXPECT_EQ(pixel(*img, x, y), (rgba{200, 40, 0, 255}));
        }
    EXPECT_EQ(drawn, 4 + 3 + 2 + 1);
}

TEST(FillTriangle, GeneralTriangleRowsFollowTheSlopes) {
    // Sorted A (0,0), B (8,4), C (2,8): slopes s01 2, s02 0.25, s12 -1.5.
    // Upper rows 0..3 span [y*0.25, y*2]; lower rows 4..8 span
    // [y*0.25, 8 - 1.5*(y-4)], each from ceil to floor.
    auto img = filled_image(10, 9, black);
    fill_triangle(img.get(), 2, 8, 0, 0, 8, 4, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*img, black),
              "#.........\n"
              ".##.......\n"
              ".####.....\n"
              ".######...\n"
              ".########.\n"
              "..#####...\n"
              "..####....\n"
              "..##......\n"
              "..#.......\n");
}

TEST(FillTriangle, DegenerateAndOutsideDrawNothing) {
    auto img = filled_image(8, 8, black);
    fill_triangle(img.get(), 0, 3, 5, 3, 7, 3, 255, 255, 255);
    fill_triangle(img.get(), -50, -50, -10, -40, -30, -10, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*img, black).find('#'), std::string::npos);
    // Extreme corners must neither overflow nor walk billions of rows.
    fill_triangle(img.get(), -2000000000, 0, 2000000000, 4, 0, 2000000000, 255, 255, 255);
    fill_triangle(nullptr, 0, 0, 1, 1, 2, 0, 1, 1, 1);
}

// --- depth-tested flat fill

TEST(FillTriangleDepth, CoversTheRightIsoscelesTriangle) {
    auto img = filled_image(8, 8, black);
    auto depth = depth_buffer(8, 8, 1.0f);
    fill_triangle_depth(img.get(), &depth, {1, 1, 0.5f}, {6, 1, 0.5f}, {1, 6, 0.5f}, 10, 20, 30);
    EXPECT_EQ(coverage_mask(*img, black),
              "........\n"
              ".######.\n"
              ".#####..\n"
              ".####...\n"
              ".###....\n"
              ".##.....\n"
              ".#......\n"
              "........\n");
    EXPECT_EQ(pixel(*img, 3, 3), (rgba{10, 20, 30, 255}));
    EXPECT_EQ(depth.values[3 * 8 + 3], 0.5f);
    EXPECT_EQ(depth.values[7 * 8 + 7], 1.0f);
}

TEST(FillTriangleDepth, GeneralTriangleWalkAndInterpolatedDepth) {
    // A (0.5,0.5), B (8.5,4.5), C (2.5,8.5). Upper rows 1..4: long edge x
    // 0.5 + (i-0.5)/4, short edge 0.5 + 2(i-0.5); lower rows 5..8: short edge
    // 8.5 - 1.5(i-4.5). Depth lies on the plane z = x + 0.5.
    auto img = filled_image(10, 10, black);
    auto depth = depth_buffer(10, 10, 100.0f);
    fill_triangle_depth(img.get(), &depth, {8.5f, 4.5f, 9.0f}, {2.5f, 8.5f, 3.0f}, {0.5f, 0.5f, 1.0f}, 1, 2, 3);
    EXPECT_EQ(coverage_mask(*img, black),
              "..........\n"
              ".#........\n"
              ".###......\n"
              "..####....\n"
              "..######..\n"
              "..######..\n"
              "..#####...\n"
              "...##.....\n"
              "...#......\n"
              "..........\n");
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (pixel(*img, x, y) != black) {
                EXPECT_NEAR(depth.values[y * 10 + x], x + 0.5f, 1e-5f) << x << "," << y;
            }
}

TEST(FillTriangleDepth, StrictDepthTestAndCornerOrderDoesNotMatter) {
    auto img = filled_image(8, 8, black);
    auto depth = depth_buffer(8, 8, 1.0f);
    fill_triangle_depth(img.get(), &depth, {1, 6, 0.5f}, {1, 1, 0.5f}, {6, 1, 0.5f}, 10, 20, 30);
    fill_triangle_depth(img.get(), &depth, {6, 1, 0.5f}, {1, 6, 0.5f}, {1, 1, 0.5f}, 99, 99, 99);  // equal: loses
    EXPECT_EQ(pixel(*img, 2, 2), (rgba{10, 20, 30, 255}));
    fill_triangle_depth(img.get(), &depth, {6, 1, 0.25f}, {1, 6, 0.25f}, {1, 1, 0.25f}, 7, 7, 7);  // nearer: wins
    EXPECT_EQ(pixel(*img, 2, 2), (rgba{7, 7, 7, 255}));
    fill_triangle_depth(img.get(), &depth, {6, 1, 0.9f}, {1, 6, 0.9f}, {1, 1, 0.9f}, 5, 5, 5);  // farther
    EXPECT_EQ(pixel(*img, 2, 2), (rgba{7, 7, 7, 255}));
}

TEST(FillTriangleDepth, FlatRowMissingBuffersAndSmallDepthDrawNothingOutside) {
    auto img = filled_image(8, 8, black);
    auto depth = depth_buffer(8, 8, 1.0f);
    fill_triangle_depth(img.get(), &depth, {0, 3, 0}, {7, 3, 0}, {3, 3, 0}, 255, 255, 255);
    EXPECT_EQ(pixel(*img, 3, 3), black);
    float_data none;
    fill_triangle_depth(img.get(), &none, {0, 0, 0}, {7, 0, 0}, {0, 7, 0}, 255, 255, 255);
    fill_triangle_depth(img.get(), nullptr, {0, 0, 0}, {7, 0, 0}, {0, 7, 0}, 255, 255, 255);
    EXPECT_EQ(pixel(*img, 1, 1), black);

    // A depth buffer smaller than the image limits the drawn area.
    auto small = depth_buffer(3, 2, 1.0f);
    fill_triangle_depth(img.get(), &small, {-10, -10, 0}, {30, -10, 0}, {-10, 30, 0}, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*img, black).substr(0, 18), "###.....\n###.....\n");
    EXPECT_EQ(pixel(*img, 0, 2), black);

    // A depth record claiming more rows than it stores draws only the stored ones.
    auto lying = depth_buffer(8, 1, 1.0f);
    lying.height = 8;
    auto img2 = filled_image(8, 8, black);
    fill_triangle_depth(img2.get(), &lying, {-10, -10, 0}, {30, -10, 0}, {-10, 30, 0}, 255, 255, 255);
    EXPECT_EQ(coverage_mask(*img2, black).substr(0, 18), "########\n........\n");
}

// --- render target fill

TEST(RenderTargetFill, StaysInsideTheViewport) {
    auto img = filled_image(100, 100, black);
    auto depth = depth_buffer(100, 100, 1e9f);
    const render_target target{img.get(), &depth, {10, 10, 20, 20}};
    target.fill_triangle_depth({-50, -50, 1}, {300, -50, 1}, {-50, 300, 1}, 255, 0, 0, 255);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 10 && x <= 29 && y >= 10 && y <= 29;
            ASSERT_EQ(pixel(*img, x, y), (inside ? rgba{255, 0, 0, 255} : black)) << x << "," << y;
        }
}

TEST(RenderTargetFill, ViewportLargerThanTheBufferIsCut) {
    auto img = filled_image(16, 16, black);
    auto depth = depth_buffer(16, 16, 1e9f);
    const render_target target{img.get(), &depth, {-10, -10, 200, 200}};
    target.fill_triangle_depth({-50, -50, 1}, {300, -50, 1}, {-50, 300, 1}, 0, 255, 0, 255);
    EXPECT_EQ(coverage_mask(*img, black).find('.'), std::string::npos);
    const render_target far_away{img.get(), &depth, {2147483000, 2147483000, 2147483000, 2147483000}};
    far_away.fill_triangle_depth({-50, -50, 0}, {300, -50, 0}, {-50, 300, 0}, 0, 0, 255, 255);
    EXPECT_EQ(pixel(*img, 15, 15), (rgba{0, 255, 0, 255}));
}

TEST(RenderTargetFill, TranslucentStillWritesDepth) {
    auto img = filled_image(8, 8, {200, 200, 200, 255});
    auto depth = depth_buffer(8, 8, 1e9f);
    const render_target target{img.get(), &depth, {0, 0, 8, 8}};
    target.fill_triangle_depth({0, 0, 2}, {8, 0, 2}, {0, 8, 2}, 0, 0, 0, 128);
    EXPECT_EQ(depth.values[1 * 8 + 1], 2.0f);
    EXPECT_EQ(pixel(*img, 1, 1), (rgba{99, 99, 99, 255}));
    // Missing buffers: nothing.
    const render_target no_depth{img.get(), nullptr, {0, 0, 8, 8}};
    no_depth.fill_triangle_depth({0, 0, 0}, {8, 0, 0}, {0, 8, 0}, 1, 1, 1, 255);
    const render_target no_color{nullptr, &depth, {0, 0, 8, 8}};
    no_color.fill_triangle_depth({0, 0, 0}, {8, 0, 0}, {0, 8, 0}, 1, 1, 1, 255);
    EXPECT_EQ(pixel(*img, 1, 1), (rgba{99, 99, 99, 255}));
}

TEST(RenderTargetClearDepth, SetsEveryStoredValue) {
    auto depth = depth_buffer(4, 3, 0.0f);
    const render_target target{nullptr, &depth, {}};
    target.clear_depth(std::numeric_limits<float>::infinity());
    for (float v : depth.values) EXPECT_TRUE(std::isinf(v));
    target.clear_depth(1000000000.0f);
    for (float v : depth.values) EXPECT_EQ(v, 1000000000.0f);

    // Size fields that claim more than is stored never write past the values.
    float_data lying = depth_buffer(2, 2, 0.0f);
    lying.width = 100;
    lying.height = 100;
    render_target{nullptr, &lying, {}}.clear_depth(5.0f);
    EXPECT_EQ(lying.values, (float_values{5, 5, 5, 5}));

    // Negative sizes clear nothing; a missing buffer is fine.
    float_data negative = depth_buffer(2, 2, 0.0f);
    negative.height = -1;
    render_target{nullptr, &negative, {}}.clear_depth(5.0f);
    EXPECT_EQ(negative.values, (float_values{0, 0, 0, 0}));
    render_target{}.clear_depth(1.0f);
}

TEST(RenderTargetClearDepth, FrameSizedBuffersAreClearedWholeByAnyThreadCount) {
    // Large enough to be cleared in runs on the pool, the last run shorter than the others.
    // Values past width * height stay; size fields claiming more than is stored never write past
    // the values.
    struct clear_case {
        int threads;
        int width;
        int height;
        std::size_t stored;
    };
    for (const clear_case c : {clear_case{1, 301, 233, 301 * 233 + 5}, clear_case{2, 301, 233, 301 * 233 + 5},
                               clear_case{8, 301, 233, 301 * 233 + 5}, clear_case{8, 1000, 1000, 70001}}) {
        set_hardware_thread_count_override(c.threads);
        float_data depth;
        depth.width = c.width;
        depth.height = c.height;
        depth.values.assign(c.stored, -7.0f);
        render_target{nullptr, &depth, {}}.clear_depth(3.5f);
        const std::size_t cleared = std::min<std::size_t>(c.stored, static_cast<std::size_t>(c.width) * c.height);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < c.stored; ++i) wrong += depth.values[i] != (i < cleared ? 3.5f : -7.0f);
        EXPECT_EQ(wrong, 0u) << c.threads << " threads, " << c.stored << " values";
    }
    set_hardware_thread_count_override(0);
}

// --- Gouraud fill

TEST(FillTriangleGouraud, FlatColourAndTextureModulation) {
    auto img = filled_image(8, 8, black);
    auto depth = depth_buffer(8, 8, 1e9f);
    fill_triangle_gouraud_depth(img.get(), &depth, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, 200, 100, 50, 200, 100, 50, 200,
                                100, 50, 0, 0, 1, 0, 0, 1, nullptr, 255, nullptr);
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (pixel(*img, x, y) != black) {
                EXPECT_EQ(pixel(*img, x, y), (rgba{200, 100, 50, 255}));
                EXPECT_EQ(depth.values[y * 8 + x], 1.0f);
                ++drawn;
            }
    EXPECT_GT(drawn, 20);

    auto texture = filled_image(4, 4, {128, 128, 128, 7});
    auto img2 = filled_image(8, 8, black);
    auto depth2 = depth_buffer(8, 8, 1e9f);
    fill_triangle_gouraud_depth(img2.get(), &depth2, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, 200, 100, 50, 200, 100, 50,
                                200, 100, 50, 0, 0, 1, 0, 0, 1, texture.get(), 255, nullptr);
    EXPECT_EQ(pixel(*img2, 1, 1), (rgba{100, 50, 25, 255}));
}

TEST(FillTriangleGouraud, ColourIsPerspectiveCorrect) {
    // Along row 0 from A (w 1, red 0) to B (w 2, red 200), the middle column
    // has 1/w = 0.75 and red 50 / 0.75 = 66, where a linear blend gives 100.
    auto img = filled_image(5, 5, black);
    auto depth = depth_buffer(5, 5, 1e9f);
    fill_triangle_gouraud_depth(img.get(), &depth, {0, 0, 1}, {4, 0, 2}, {0, 4, 1}, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, nullptr, 255, nullptr);
    EXPECT_EQ(pixel(*img, 2, 0), (rgba{66, 0, 0, 255}));
    EXPECT_FLOAT_EQ(depth.values[2], 1.0f / 0.75f);
}

TEST(FillTriangleGouraud, TranslucentBlendsButLeavesDepth) {
    auto img = filled_image(8, 8, {100, 100, 100, 255});
    auto depth = depth_buffer(8, 8, 1e9f);
    fill_triangle_gouraud_depth(img.get(), &depth, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, 200, 200, 200, 200, 200, 200, 200,
                                200, 200, 0, 0, 0, 0, 0, 0, nullptr, 128, nullptr);
    // (int)(200 * 128/255 + 100 * 127/255) = 150
    EXPECT_EQ(pixel(*img, 2, 2), (rgba{150, 150, 150, 255}));
    for (float v : depth.values) EXPECT_EQ(v, 1e9f);
}

TEST(FillTriangleGouraud, TranslucentRowAtTheMiddleCornerIsBlendedOnce) {
    // The row at exactly the middle corner's y belongs to both halves of the
    // walk; without a depth write the second pass would blend it again
    // (175 instead of 150). Flat-top and flat-bottom triangles included.
    struct shape {
        const char* name;
        vec3 a, b, c;
    };
    for (const shape& t : {shape{"middle", {0, 0, 1}, {8, 4, 1}, {0, 8, 1}},
                           shape{"flat_top", {0, 0, 1}, {8, 0, 1}, {0, 8, 1}},
                           shape{"flat_bottom", {0, 0, 1}, {8, 8, 1}, {0, 8, 1}}}) {
        auto img = filled_image(10, 10, {100, 100, 100, 255});
        auto depth = depth_buffer(10, 10, 1e9f);
        fill_triangle_gouraud_depth(img.get(), &depth, t.a, t.b, t.c, 200, 200, 200, 200, 200, 200, 200, 200, 200, 0,
                                    0, 0, 0, 0, 0, nullptr, 128, nullptr);
        int drawn = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const rgba p = pixel(*img, x, y);
                if (p == rgba{100, 100, 100, 255}) continue;
                ++drawn;
                EXPECT_EQ(p, (rgba{150, 150, 150, 255})) << t.name << " " << x << "," << y;
            }
        EXPECT_GT(drawn, 20) << t.name;
    }
}

// Translucent white at alpha 128 over black, through the Gouraud fill.
void fill_translucent(pixel_data* img, float_data* depth, vec3 a, vec3 b, vec3 c) {
    fill_triangle_gouraud_depth(img, depth, a, b, c, 200, 200, 200, 200, 200, 200, 200, 200, 200, 0, 0, 0, 0, 0, 0,
                                nullptr, 128, nullptr);
}

TEST(FillTriangleGouraud, TranslucentMeshBlendsEachPixelOnceWithoutGaps) {
    // Without depth writes nothing stops a second blend where neighbours
    // meet: pixels on a shared edge belong to the triangle right of or below
    // it. Each mesh covers the square [0, 8) x [0, 8) exactly: 150 inside
    // (200 at alpha 128 over 100), 100 outside.
    struct mesh {
        const char* name;
        std::vector<std::array<vec3, 3>> triangles;
    };
    const vec3 a{0, 0, 1}, b{8, 0, 1}, c{8, 8, 1}, d{0, 8, 1}, m{4, 4, 1}, top{4, 0, 1};
    const mesh meshes[] = {
        {"diagonal", {{a, b, c}, {a, c, d}}},
        {"other_diagonal", {{a, b, d}, {b, c, d}}},
        {"fan", {{a, b, m}, {b, c, m}, {c, d, m}, {d, a, m}}},
        {"fan_with_split_top", {{a, top, m}, {top, b, m}, {b, c, m}, {c, d, m}, {d, a, m}}},
    };
    for (const mesh& mh : meshes) {
        auto img = filled_image(10, 10, {100, 100, 100, 255});
        auto depth = depth_buffer(10, 10, 1e9f);
        for (const auto& t : mh.triangles) fill_translucent(img.get(), &depth, t[0], t[1], t[2]);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const std::uint8_t expected = x < 8 && y < 8 ? 150 : 100;
                EXPECT_EQ(pixel(*img, x, y)[0], expected) << mh.name << " " << x << "," << y;
            }
    }
}

TEST(FillTriangleGouraud, TranslucentJitteredGridsBlendEachPixelOnceWithoutGaps) {
    // Grids of 8-pixel cells whose inner vertices are moved by whole, half
    // or arbitrary pixel amounts, both diagonals used: every pixel inside the
    // grid is blended exactly once: 200 at alpha 128 over black gives 100
    // (99 where the interpolated colour rounds down); a gap would leave 0, a
    // second blend 150.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> jitter(-1.6f, 1.6f);
    for (int grid = 0; grid < 30; ++grid) {
        constexpr int cells = 5;
        vec3 v[cells + 1][cells + 1];
        for (int y = 0; y <= cells; ++y)
            for (int x = 0; x <= cells; ++x) {
                float fx = 4.0f + 8.0f * x, fy = 4.0f + 8.0f * y;
                if (x > 0 && x < cells && y > 0 && y < cells) {
                    const float jx = jitter(rng), jy = jitter(rng);
                    if (grid % 3 == 0) fx += std::round(jx), fy += std::round(jy);
                    else if (grid % 3 == 1) fx += std::round(2 * jx) / 2, fy += std::round(2 * jy) / 2;
                    else fx += jx, fy += jy;
                }
                v[y][x] = {fx, fy, 1.0f + 0.1f * x + 0.05f * y};
            }
        auto img = filled_image(48, 48, black);
        auto depth = depth_buffer(48, 48, 1e9f);
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x) {
                if ((x + y + grid) % 2) {
                    fill_translucent(img.get(), &depth, v[y][x], v[y][x + 1], v[y + 1][x + 1]);
                    fill_translucent(img.get(), &depth, v[y][x], v[y + 1][x + 1], v[y + 1][x]);
                } else {
                    fill_translucent(img.get(), &depth, v[y][x], v[y][x + 1], v[y + 1][x]);
                    fill_translucent(img.get(), &depth, v[y][x + 1], v[y + 1][x + 1], v[y + 1][x]);
                }
            }
        for (int y = 5; y < 43; ++y)
            for (int x = 5; x < 43; ++x) {
                const int red = pixel(*img, x, y)[0];
                ASSERT_TRUE(red == 99 || red == 100) << "grid " << grid << " pixel " << x << "," << y << ": " << red;
            }
    }
}

TEST(FillTriangleGouraud, ClipRectangleAndZeroW) {
    auto img = filled_image(16, 16, black);
    auto depth = depth_buffer(16, 16, 1e9f);
    const viewport_rect clip{4, 4, 4, 4};
    fill_triangle_gouraud_depth(img.get(), &depth, {-20, -20, 1}, {60, -20, 1}, {-20, 60, 1}, 9, 9, 9, 9, 9, 9, 9, 9, 9,
                                0, 0, 0, 0, 0, 0, nullptr, 255, &clip);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixel(*img, x, y) != black, x >= 4 && x < 8 && y >= 4 && y < 8) << x << "," << y;

    // A corner at w = 0 gives non-finite depths near it: those pixels are
    // skipped and no non-finite value reaches the depth buffer.
    auto img2 = filled_image(16, 16, black);
    auto depth2 = depth_buffer(16, 16, 1e9f);
    fill_triangle_gouraud_depth(img2.get(), &depth2, {0, 0, 0}, {15, 0, 1}, {0, 15, 1}, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0,
                                0, 1, 0, 0, 1, nullptr, 255, nullptr);
    EXPECT_EQ(pixel(*img2, 0, 0), black);
    for (float v : depth2.values) EXPECT_TRUE(std::isfinite(v));
}

TEST(FillTriangleGouraud, TextureCoordinatesFollowTheWalk) {
    // A 2x2 texture whose red grows with x and green with y. With w = 1, u
    // runs 0..1 from A to B and v 0..1 from A to C, so at (4,0) u = 0.5,
    // v = 0; at (0,4) u = 0, v = 0.5; at (2,4) u = 0.25, v = 0.5.
    owned_pixels texture(2, 2);
    set_pixel(*texture, 0, 0, {0, 0, 9, 255});
    set_pixel(*texture, 1, 0, {255, 0, 9, 255});
    set_pixel(*texture, 0, 1, {0, 255, 9, 255});
    set_pixel(*texture, 1, 1, {255, 255, 9, 255});
    auto img = filled_image(9, 9, black);
    auto depth = depth_buffer(9, 9, 1e9f);
    fill_triangle_gouraud_depth(img.get(), &depth, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, 255, 255, 255, 255, 255, 255, 255,
                                255, 255, 0, 0, 1, 0, 0, 1, texture.get(), 255, nullptr);
    EXPECT_EQ(pixel(*img, 4, 0), (rgba{127, 0, 9, 255}));
    EXPECT_EQ(pixel(*img, 0, 4), (rgba{0, 127, 9, 255}));
    EXPECT_EQ(pixel(*img, 2, 4), (rgba{63, 127, 9, 255}));
}

// --- the vector paths against the one-pixel loop

// One call of the Gouraud fill in a random scene.
struct gouraud_call {
    vec3 corner[3];
    std::uint8_t rgb[9];
    float uv[6];
    int texture;  // -1: none
    std::uint8_t alpha;
    bool clipped;
    viewport_rect clip;
};

// Triangles over a 83 x 61 target (rows not a whole number of lanes) with the awkward cases mixed in:
// corners off the target or far away, thin and collinear triangles, corners on whole and half pixels,
// w at zero, negative, tiny, infinite or NaN, the same triangle again (depth ties), texture
// coordinates far off, near whole numbers or not finite, every alpha kind and clip rectangles.
std::vector<gouraud_call> random_gouraud_calls(std::mt19937& rng, int count, int w, int h) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<gouraud_call> calls;
    for (int n = 0; n < count; ++n) {
        if (n > 0 && pick(8) == 0) {
            gouraud_call again = calls.back();
            for (std::uint8_t& c : again.rgb) c = static_cast<std::uint8_t>(rng());
            calls.push_back(again);
            continue;
        }
        gouraud_call c{};
        const float cx = -10.0f + unit(rng) * (w + 20.0f), cy = -10.0f + unit(rng) * (h + 20.0f);
        const float size = pick(4) == 0 ? 200.0f : 4.0f + unit(rng) * 40.0f;
        for (vec3& v : c.corner) {
            v = {cx + (unit(rng) - 0.5f) * size, cy + (unit(rng) - 0.5f) * size, 0.3f + unit(rng) * 4.0f};
            switch (pick(40)) {
                case 0: v.x = std::round(v.x), v.y = std::round(v.y); break;
                case 1: v.x = std::round(v.x * 2.0f) / 2.0f; break;
                case 2: v.z = 0.0f; break;
                case 3: v.z = -v.z; break;
                case 4: v.z = pick(2) ? 1e-30f : 1e30f; break;
                case 5: v.z = pick(2) ? inf : nan; break;
                case 6: v.x *= 1e5f; break;
                default: break;
            }
        }
        if (pick(6) == 0) c.corner[2].x = c.corner[1].x;  // a vertical edge
        if (pick(4) == 0) c.corner[1].z = c.corner[2].z = c.corner[0].z;  // no perspective
        if (pick(8) == 0) {                                   // collinear or a sliver
            c.corner[2].x = (c.corner[0].x + c.corner[1].x) * 0.5f;
            c.corner[2].y = (c.corner[0].y + c.corner[1].y) * 0.5f + (pick(2) ? 0.0f : 0.3f);
        }
        for (std::uint8_t& v : c.rgb) v = pick(5) == 0 ? 255 : static_cast<std::uint8_t>(rng());
        // Most triangles have plain texture coordinates; the odd kinds take the first corner and
        // maybe others, or (kind 0) all corners share one u and one v just off a whole number, where
        // the sampler's snap decides.
        const int uv_kind = pick(8);
        const float off = pick(2) ? 0.000001f : -0.000015f;
        for (int k = 0; k < 6; ++k) {
            float& t = c.uv[k];
            t = (unit(rng) - 0.5f) * 6.0f;
            if (uv_kind == 0) t = k < 2 ? std::round(t) + off : c.uv[k % 2];
            if (uv_kind == 0 || (k > 1 && pick(2))) continue;
            switch (uv_kind) {
                case 1: t = std::round(t) + 0.5f; break;
                case 2: t *= 1e7f; break;
                case 3: t = pick(2) ? inf : nan; break;
                default: break;
            }
        }
        c.texture = pick(5) - 1;
        const int alpha_kind = pick(4);
        c.alpha = alpha_kind < 2 ? 255 : alpha_kind == 2 ? 0 : static_cast<std::uint8_t>(rng());
        c.clipped = pick(3) == 0;
        c.clip = {pick(w) - 5, pick(h) - 5, pick(w), pick(h)};
        calls.push_back(c);
    }
    return calls;
}

TEST(FillTriangleGouraud, VectorPathsGiveTheBytesOfTheOnePixelLoop) {
    constexpr int w = 83, h = 61;
    std::mt19937 rng(2026);
    std::vector<owned_pixels> textures;
    // Random texels, and all 255 (where the bilinear sum lands next to a whole number, so its order shows).
    for (const auto& size : {std::array<int, 2>{1, 1}, std::array<int, 2>{7, 5}, std::array<int, 2>{64, 64},
                             std::array<int, 2>{5, 3}}) {
        textures.emplace_back(size[0], size[1]);
        pixel_data& t = *textures.back();
        const bool white = textures.size() == 4;
        for (int i = 0; i < t.width * t.height * 4; ++i) t.pixels[i] = white ? 255 : static_cast<std::uint8_t>(rng());
    }
    // A scratched target: random colours and depths, some of them not finite.
    owned_pixels start(w, h);
    for (int i = 0; i < w * h * 4; ++i) start->pixels[i] = static_cast<std::uint8_t>(rng());
    float_data start_depth = depth_buffer(w, h, 0.0f);
    for (float& d : start_depth.values) {
        const unsigned k = rng() % 16u;
        d = k == 0 ? std::numeric_limits<float>::quiet_NaN() : k == 1 ? std::numeric_limits<float>::infinity()
                                                                      : static_cast<float>(rng() % 5000u) / 1000.0f;
    }
    const std::vector<gouraud_call> calls = random_gouraud_calls(rng, 3000, w, h);

    struct result {
        std::vector<std::uint8_t> colour;
        std::vector<std::uint32_t> depth_bits;
    };
    auto run = [&](blend_path path) {
        EXPECT_TRUE(force_blend_path(path));
        owned_pixels img(w, h);
        std::memcpy(img->pixels, start->pixels, static_cast<std::size_t>(w) * h * 4u);
        float_data depth = start_depth;
        for (const gouraud_call& c : calls) {
            fill_triangle_gouraud_depth(img.get(), &depth, c.corner[0], c.corner[1], c.corner[2], c.rgb[0], c.rgb[1],
                                        c.rgb[2], c.rgb[3], c.rgb[4], c.rgb[5], c.rgb[6], c.rgb[7], c.rgb[8], c.uv[0],
                                        c.uv[1], c.uv[2], c.uv[3], c.uv[4], c.uv[5],
                                        c.texture < 0 ? nullptr : textures[static_cast<std::size_t>(c.texture)].get(),
                                        c.alpha, c.clipped ? &c.clip : nullptr);
        }
        result r;
        r.colour.assign(img->pixels, img->pixels + static_cast<std::size_t>(w) * h * 4u);
        r.depth_bits.resize(depth.values.size());
        std::memcpy(r.depth_bits.data(), depth.values.data(), depth.values.size() * sizeof(float));
        return r;
    };
    const blend_path before = active_blend_path();
    const result want = run(blend_path::sse2);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < want.colour.size(); ++i) changed += want.colour[i] != start->pixels[i];
    EXPECT_GT(changed, want.colour.size() / 2);  // the scene really draws
    for (const blend_path path : {blend_path::avx2, blend_path::avx512}) {
        if (!blend_path_supported(path)) continue;
        const result got = run(path);
        const auto colour_at = std::mismatch(want.colour.begin(), want.colour.end(), got.colour.begin());
        EXPECT_TRUE(colour_at.first == want.colour.end())
            << "path " << static_cast<int>(path) << ": colour byte " << (colour_at.first - want.colour.begin());
        const auto depth_at = std::mismatch(want.depth_bits.begin(), want.depth_bits.end(), got.depth_bits.begin());
        EXPECT_TRUE(depth_at.first == want.depth_bits.end())
            << "path " << static_cast<int>(path) << ": depth " << (depth_at.first - want.depth_bits.begin());
    }
    force_blend_path(before);
}

struct texture_case {
    float u;
    int expected_red;
};

TEST(SampleTextureWrap, WrapsBilinearlyAndSnapsNearIntegers) {
    owned_pixels texture(4, 1);
    const std::uint8_t reds[] = {0, 100, 200, 250};
    for (int x = 0; x < 4; ++x) set_pixel(*texture, x, 0, {reds[x], 0, 0, 255});
    const texture_case cases[] = {
        {0.0f, 0},      {1.0f, 0},      // u = 1 maps to the first column
        {0.5f, 150},    {-0.25f, 212},  // 2.25 between 200 and 250
        {2.5f, 150},    {0.999999f, 0}, // within 0.00001 of 1: snapped to 1
        {-1.000001f, 0},                // and of -1, from below
        {std::nanf(""), 0},
    };
    for (const texture_case& c : cases) {
        int r, g, b;
        sample_texture_wrap(texture.get(), c.u, 0.0f, r, g, b);
        EXPECT_EQ(r, c.expected_red) << c.u;
    }
    // Both axes: a 2x2 texture (reds 0, 100 / 200, 40) at u 0.5 and v 0.25
    // (also 1.25 and -0.75 after wrapping) weighs dx 0.5 and dy 0.25:
    // 37.5 + 25 + 5 = 67.5, where swapped weights would give 92.
    owned_pixels square(2, 2);
    set_pixel(*square, 0, 0, {0, 0, 0, 255});
    set_pixel(*square, 1, 0, {100, 0, 0, 255});
    set_pixel(*square, 0, 1, {200, 0, 0, 255});
    set_pixel(*square, 1, 1, {40, 0, 0, 255});
    for (float v : {0.25f, 1.25f, -0.75f}) {
        int r, g, b;
        sample_texture_wrap(square.get(), 0.5f, v, r, g, b);
        EXPECT_EQ(r, 67) << v;
    }
    int r, g, b;
    sample_texture_wrap(nullptr, 0.3f, 0.3f, r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
}

}  // namespace
}  // namespace velmar::gamedev::core
