/*
 * Exercises a triangle rasterizer that calls a shader per covered pixel, on images of 8 to 16
 * pixels a side. Corners carry x, y and w, and depth is compared against a buffer that starts far
 * away, so a first draw passes and an equal or farther one is refused. The tests observe it from
 * three sides: the image as a mask or a pixel, the depth values, and shaders that count or record
 * their calls. Together they pin coverage, shared edges, interpolation, blending and the outcome
 * of degenerate or missing input.
 */
#include "core/fragment_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation_test_util.h"

namespace velmar::gamedev::core {
namespace {

using testing::coverage_mask;
using testing::depth_buffer;
using testing::filled_image;
using testing::pixel;
using testing::rgba;

constexpr rgba black{0, 0, 0, 255};

struct corners3 {
    fragment_input k[3];
};

// Gives the three corners one colour and one normal, so a test can reorder corners or reuse the
// set for both triangles of a square; other attributes keep their defaults.
corners3 coloured(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    corners3 c;
    for (fragment_input& f : c.k) {
        f.normal = {0, 1, 0};
        f.r = r;
        f.g = g;
        f.b = b;
        f.a = a;
    }
    return c;
}

// Leaves the four colour references as they came in, so the interpolated corner colour is what
// gets drawn.
const fragment_shader keep_colour = [](const fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                       std::uint8_t&) {};

TEST(FragmentRasterizer, BothWindingsCoverTheSamePixels) {
    const corners3 c = coloured(255, 255, 255, 255);
    auto ccw = filled_image(12, 12, black);
    auto cw = filled_image(12, 12, black);
    auto d1 = depth_buffer(12, 12, 1e9f);
    auto d2 = depth_buffer(12, 12, 1e9f);
    rasterize_triangle_fragments(ccw.get(), &d1, {1, 1, 1}, {10, 2, 1}, {3, 11, 1}, c.k, keep_colour);
    // Swapping the last two corners reverses the winding. The attributes need no swap because the
    // three corners carry the same ones.
    rasterize_triangle_fragments(cw.get(), &d2, {1, 1, 1}, {3, 11, 1}, {10, 2, 1}, c.k, keep_colour);
    EXPECT_EQ(coverage_mask(*ccw, black), coverage_mask(*cw, black));
    // Two empty masks would also be equal, so this makes sure something was drawn.
    EXPECT_NE(coverage_mask(*ccw, black).find('#'), std::string::npos);
}

TEST(FragmentRasterizer, SharedDiagonalIsDrawnExactlyOnce) {
    // A square split along its diagonal: every pixel centre on the diagonal
    // lies on both triangles' edge; the second draw loses the equal depth test.
    auto img = filled_image(8, 8, black);
    auto depth = depth_buffer(8, 8, 1e9f);
    std::vector<int> shaded(64, 0);
    // The fragment's x and y are pixel centres, so truncating gives the pixel: (4.5, 0.5) counts
    // at index 0 * 8 + 4 = 4.
    const fragment_shader count = [&](const fragment_input& f, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                      std::uint8_t&) { ++shaded[static_cast<int>(f.y) * 8 + static_cast<int>(f.x)]; };
    const corners3 c = coloured(255, 255, 255, 255);
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 2}, {8, 0, 2}, {8, 8, 2}, c.k, count);
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 2}, {8, 8, 2}, {0, 8, 2}, c.k, count);
    // A gap would leave 0 and a double draw 2; the two triangles fill the whole 8 x 8 image.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(shaded[i], 1) << "pixel " << i % 8 << "," << i / 8;
}

TEST(FragmentRasterizer, PixelCentresOnTheEdgeAreInside) {
    // Centres (x+0.5, y+0.5) of the right triangle (0,0) (8,0) (0,8) are
    // inside when x + y <= 7; those with x + y = 7 lie on the hypotenuse.
    auto img = filled_image(10, 10, black);
    auto depth = depth_buffer(10, 10, 1e9f);
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, coloured(255, 255, 255, 255).k,
                                 keep_colour);
    std::string expected;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) expected += x + y <= 7 ? '#' : '.';
        expected += '\n';
    }
    EXPECT_EQ(coverage_mask(*img, black), expected);
}

TEST(FragmentRasterizer, TiltedQuadSplitAlongItsDiagonalLeavesNoGap) {
    // Off-grid corners and a depth plane that is not parallel to the screen
    // (1/w affine in x and y): every centre inside the quad is shaded, none
    // outside it.
    const float px[4] = {0.3f, 15.6f, 14.8f, 1.1f};
    const float py[4] = {0.7f, 1.2f, 15.1f, 14.4f};
    vec3 q[4];
    // The 1/w values come from one plane, so both halves of the quad agree on depth: corner 0 has
    // 0.1 + 0.003 + 0.0028 = 0.1058, a w of about 9.45.
    for (int k = 0; k < 4; ++k) q[k] = {px[k], py[k], 1.0f / (0.1f + 0.01f * px[k] + 0.004f * py[k])};
    auto img = filled_image(16, 16, black);
    auto depth = depth_buffer(16, 16, 1e9f);
    std::vector<int> shaded(256, 0);
    const fragment_shader count = [&](const fragment_input& f, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                      std::uint8_t&) { ++shaded[static_cast<int>(f.y) * 16 + static_cast<int>(f.x)]; };
    const corners3 c = coloured(255, 255, 255, 255);
    rasterize_triangle_fragments(img.get(), &depth, q[0], q[1], q[2], c.k, count);
    rasterize_triangle_fragments(img.get(), &depth, q[0], q[2], q[3], c.k, count);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Signed distance-like side test against each quad edge (clockwise on screen).
            float least = 1e9f;
            for (int k = 0; k < 4; ++k) {
                const int n = (k + 1) % 4;
                const float ex = px[n] - px[k], ey = py[n] - py[k];
                // The cross product over the edge length is the distance to the edge in pixels.
                // With y pointing down and the corners clockwise it is positive inside, so the
                // least of the four tells inside from outside.
                const float side = (ex * (y + 0.5f - py[k]) - ey * (x + 0.5f - px[k])) / std::hypot(ex, ey);
                least = std::min(least, side);
            }
            // Centres within 0.01 of an edge are left out, since rounding may put them on either
            // side. At least once is enough here; double draws on a shared edge are checked in
            // other tests.
            if (least > 0.01f) {
                EXPECT_GE(shaded[y * 16 + x], 1) << x << "," << y;
            }
            if (least < -0.01f) {
                EXPECT_EQ(shaded[y * 16 + x], 0) << x << "," << y;
            }
        }
}

TEST(FragmentRasterizer, SharedEdgeOfDifferentlyTiltedTrianglesIsShadedOnce) {
    // Quads on integer corners with a different w at each corner, split along
    // the diagonal P0-P2. Centres on the diagonal have the same depth in both
    // triangles; rounding must not let the second one draw them again (a
    // translucent shader would blend those pixels twice).
    struct quad {
        vec3 p[4];
    };
    const quad quads[] = {
        {{{1, 1, 9}, {10, 5, 3}, {13, 13, 5}, {2, 11, 1}}},
        {{{4, 5, 9}, {14, 4, 9}, {10, 11, 6}, {3, 16, 4}}},
        {{{2, 2, 5}, {10, 0, 4}, {11, 11, 6}, {3, 11, 1}}},
        {{{0, 1, 4}, {16, 0, 3}, {14, 15, 1}, {3, 15, 4}}},
        {{{0, 0, 2}, {12, 1, 5}, {14, 14, 8}, {3, 11, 9}}},
        {{{0, 3, 7}, {14, 2, 6}, {12, 15, 8}, {2, 16, 5}}},
    };
    const corners3 c = coloured(255, 255, 255, 128);
    for (const quad& q : quads) {
        auto img = filled_image(16, 16, black);
        auto depth = depth_buffer(16, 16, 1e9f);
        std::vector<int> shaded(256, 0);
        const fragment_shader count = [&](const fragment_input& f, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                          std::uint8_t&) {
            ++shaded[static_cast<int>(f.y) * 16 + static_cast<int>(f.x)];
        };
        rasterize_triangle_fragments(img.get(), &depth, q.p[0], q.p[1], q.p[2], c.k, count);
        rasterize_triangle_fragments(img.get(), &depth, q.p[0], q.p[2], q.p[3], c.k, count);
        int covered = 0;
        for (int i = 0; i < 256; ++i) {
            EXPECT_LE(shaded[i], 1) << "pixel " << i % 16 << "," << i / 16 << " of quad at " << q.p[0].x << ","
                                    << q.p[0].y;
            covered += shaded[i];
        }
        // Drawing nothing would satisfy the limit above. The smallest quad, the second, has an
        // area of 69 pixels, so each has room for more than 60 centres.
        EXPECT_GT(covered, 60);
    }
}

TEST(FragmentRasterizer, CollinearEmptyCallbackAndMissingBuffersDrawNothing) {
    auto img = filled_image(8, 8, black);
    auto depth = depth_buffer(8, 8, 1e9f);
    const corners3 c = coloured(255, 255, 255, 255);
    int calls = 0;
    const fragment_shader count = [&](const fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                      std::uint8_t&) { ++calls; };
    // The three corners lie on the line y = x, so the area is zero and there is nothing to divide
    // the edge weights by.
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 1}, {4, 4, 1}, {7, 7, 1}, c.k, count);
    EXPECT_EQ(calls, 0);
    // Calling an empty std::function throws, so it must be noticed before the first pixel. It
    // cannot raise the counter, which is why the mask is checked at the end too.
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, c.k, fragment_shader{});
    float_data none;
    rasterize_triangle_fragments(img.get(), &none, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, c.k, count);
    rasterize_triangle_fragments(img.get(), nullptr, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, c.k, count);
    rasterize_triangle_fragments(nullptr, &depth, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, c.k, count);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(coverage_mask(*img, black).find('#'), std::string::npos);
}

TEST(FragmentRasterizer, ConstantColourReachesTheCallback) {
    auto img = filled_image(16, 16, black);
    auto depth = depth_buffer(16, 16, 1e9f);
    const corners3 c = coloured(10, 20, 30, 255);
    int calls = 0;
    const fragment_shader check = [&](const fragment_input& f, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b,
                                      std::uint8_t& a) {
        ++calls;
        // Truncation may land one below where rounding falls short.
        EXPECT_TRUE(r == 10 || r == 9);
        EXPECT_TRUE(g == 20 || g == 19);
        EXPECT_TRUE(b == 30 || b == 29);
        EXPECT_TRUE(a == 255 || a == 254);
        EXPECT_EQ(f.r, r);
        EXPECT_EQ(f.factor, 1.0f);
        EXPECT_EQ(f.x - static_cast<float>(static_cast<int>(f.x)), 0.5f);
    };
    // Corners with w 1, 4 and 9 make the weights uneven, so a constant colour survives only if
    // they are normalised. The area is about 100 pixels, well over the 50 calls asked for.
    rasterize_triangle_fragments(img.get(), &depth, {0.5f, 0.5f, 1}, {15, 3, 4}, {4, 15, 9}, c.k, check);
    EXPECT_GT(calls, 50);
}

TEST(FragmentRasterizer, AttributesArePerspectiveCorrectAndNormalised) {
    auto img = filled_image(8, 8, black);
    auto depth = depth_buffer(8, 8, 1e9f);
    corners3 c = coloured(0, 0, 0, 255);
    // A length of 3 shows whether the normal is brought to length 1 before the shader sees it.
    c.k[0].normal = {0, 3, 0};
    c.k[1].normal = {0, 3, 0};
    c.k[2].normal = {0, 3, 0};
    // A zero vector has no direction to normalise; the test expects (0, 0, 1) in its place, not
    // the result of a division by zero.
    c.k[0].direction = {0, 0, 0};
    c.k[1].direction = {0, 0, 0};
    c.k[2].direction = {0, 0, 0};
    c.k[0].u = 0.0f;
    c.k[1].u = 1.0f;
    c.k[2].u = 0.0f;
    // A at x 0 with w 1, B at x 8 with w 3. At the pixel centre (4.5, 0.5):
    // bA 0.375, bB 0.5625, bC 0.0625; 1/w weights give depth 1/0.625 = 1.6
    // and u = 0.5625/3 * 1.6 = 0.3 (a linear blend would give 0.5625).
    std::vector<fragment_input> seen;
    const fragment_shader grab = [&](const fragment_input& f, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                     std::uint8_t&) { seen.push_back(f); };
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 1}, {8, 0, 3}, {0, 8, 1}, c.k, grab);
    // Without this flag the test would pass even if the pixel at (4.5, 0.5) were not shaded.
    bool found = false;
    for (const fragment_input& f : seen) {
        EXPECT_EQ(f.normal, (vec3{0, 1, 0}));
        EXPECT_EQ(f.direction, (vec3{0, 0, 1}));
        if (f.x == 4.5f && f.y == 0.5f) {
            found = true;
            EXPECT_NEAR(f.depth, 1.6f, 1e-5f);
            EXPECT_NEAR(f.u, 0.3f, 1e-5f);
            // Index 4 is column 4 of row 0: the buffer keeps exactly the depth the shader was
            // given.
            EXPECT_EQ(depth.values[4], f.depth);
        }
    }
    EXPECT_TRUE(found);
}

TEST(FragmentRasterizer, AlphaZeroKeepsColourButWritesDepth) {
    // The starting alpha of 9 shows that the alpha byte becomes 255 even where the shader's alpha
    // of 0 leaves the colour alone.
    auto img = filled_image(8, 8, {40, 80, 120, 9});
    auto depth = depth_buffer(8, 8, 1e9f);
    const corners3 c = coloured(255, 255, 255, 255);
    const fragment_shader invisible = [](const fragment_input&, std::uint8_t&, std::uint8_t&, std::uint8_t&,
                                         std::uint8_t& a) { a = 0; };
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, c.k, invisible);
    EXPECT_EQ(pixel(*img, 1, 1), (rgba{40, 80, 120, 255}));
    EXPECT_EQ(depth.values[1 * 8 + 1], 1.0f);

    // A farther triangle is now rejected there.
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 5}, {8, 0, 5}, {0, 8, 5}, c.k, keep_colour);
    // Depth 5 loses to the stored 1. If it passed, opaque white would turn the pixel into 255,
    // 255, 255.
    EXPECT_EQ(pixel(*img, 1, 1), (rgba{40, 80, 120, 255}));
}

TEST(FragmentRasterizer, TranslucentResultBlendsOverTheDestination) {
    auto img = filled_image(8, 8, {200, 200, 200, 255});
    auto depth = depth_buffer(8, 8, 1e9f);
    const corners3 c = coloured(0, 0, 0, 128);
    rasterize_triangle_fragments(img.get(), &depth, {0, 0, 1}, {8, 0, 1}, {0, 8, 1}, c.k, keep_colour);
    // (int)(200 * (1 - 128/255)) = 99; interpolated alpha may truncate to 127.
    const rgba p = pixel(*img, 1, 1);
    // With alpha truncated to 127 the result is 200 * 128 / 255 = 100.4, hence the second accepted
    // value.
    EXPECT_TRUE(p[0] == 99 || p[0] == 100) << int(p[0]);
    EXPECT_EQ(p[3], 255);
}

TEST(FragmentRasterizer, TinyOrNegativeWCountsAsTheMinimum) {
    const corners3 c = coloured(255, 255, 255, 255);
    auto a = filled_image(8, 8, black);
    auto b = filled_image(8, 8, black);
    auto da = depth_buffer(8, 8, 1e9f);
    auto db = depth_buffer(8, 8, 1e9f);
    // The w values 0 and -2 would give an infinite or negative 1/w; both must act as 0.0001, which
    // the second draw passes outright, down to identical depth and colour bytes.
    rasterize_triangle_fragments(a.get(), &da, {0, 0, 0}, {8, 0, -2}, {0, 8, 1}, c.k, keep_colour);
    rasterize_triangle_fragments(b.get(), &db, {0, 0, 0.0001f}, {8, 0, 0.0001f}, {0, 8, 1}, c.k, keep_colour);
    EXPECT_EQ(da.values, db.values);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, 8 * 8 * 4), 0);
}

TEST(FragmentRasterizer, HugeOrNonFiniteCornersAreSafe) {
    auto img = filled_image(8, 8, black);
    auto depth = depth_buffer(8, 8, 1e9f);
    const corners3 c = coloured(255, 255, 255, 255);
    // Converting a float beyond the range of int is undefined in C++, so bounds have to be limited
    // to the image before they become pixel indices. The test passes if the three calls return; it
    // does not look at what was drawn.
    rasterize_triangle_fragments(img.get(), &depth, {-1e30f, -1e30f, 1}, {1e30f, 0, 1}, {0, 1e30f, 1}, c.k,
                                 keep_colour);
    rasterize_triangle_fragments(img.get(), &depth, {std::nanf(""), 0, 1}, {8, 0, 1}, {0, 8, 1}, c.k, keep_colour);
    rasterize_triangle_fragments(img.get(), &depth, {1e20f, 1e20f, 1}, {2e20f, 1e20f, 1}, {1e20f, 3e20f, 1}, c.k,
                                 keep_colour);
    SUCCEED();
}

}  // namespace
}  // namespace velmar::gamedev::core
