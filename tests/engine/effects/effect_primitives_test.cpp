#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "effect_render_util.h"

namespace velmar::gamedev::engine::playback {
namespace {

using test::pixel;

struct wire_canvas {
    core::owned_pixels image;
    procedural_effect_context context;
    wire_canvas(int width, int height) : image(width, height) { context.target = image.get(); }
    std::uint8_t alpha_at(int x, int y) { return pixel(*image, x, y)[3]; }
};

// 1. A horizontal line through pixel centres: core opacity 217 (never 255), 43 one pixel
// off the line, nothing two pixels off; the round end reaches one pixel past the end point.
TEST(WirePrimitive, HorizontalLineCoreFalloffAndRoundEnds) {
    wire_canvas canvas(8, 5);
    canvas.context.draw_wire_primitive(0.5f, 2.5f, 5.5f, 2.5f, 200, 100, 50);
    const std::uint8_t* core = pixel(*canvas.image, 2, 2);
    EXPECT_EQ(core[0], 200);
    EXPECT_EQ(core[1], 100);
    EXPECT_EQ(core[2], 50);
    EXPECT_EQ(core[3], 217);
    EXPECT_EQ(canvas.alpha_at(2, 1), 43);
    EXPECT_EQ(canvas.alpha_at(2, 3), 43);
    EXPECT_EQ(canvas.alpha_at(2, 0), 0);
    EXPECT_EQ(canvas.alpha_at(2, 4), 0);
    EXPECT_EQ(canvas.alpha_at(6, 2), 43);
    EXPECT_EQ(canvas.alpha_at(7, 2), 0);
}

// 2. The integer "over" on an opaque pixel: red at 217 over (50, 50, 50).
TEST(WirePrimitive, BlendsOverOpaquePixels) {
    wire_canvas canvas(4, 4);
    test::fill(*canvas.image, 50, 50, 50, 255);
    canvas.context.draw_wire_primitive(0.5f, 1.5f, 3.5f, 1.5f, 255, 0, 0);
    const std::uint8_t* p = pixel(*canvas.image, 1, 1);
    EXPECT_EQ(p[0], 224);
    EXPECT_EQ(p[1], 7);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(p[3], 255);
}

// 3. Coincident end points draw a dot of radius 1.2: on a grid corner exactly the four
// pixels around it, each 0.707 away (opacity 106).
TEST(WirePrimitive, CoincidentEndsDrawADot) {
    wire_canvas canvas(5, 5);
    canvas.context.draw_wire_primitive(2.0f, 2.0f, 2.0f, 2.0f, 255, 255, 255);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool inside = (x == 1 || x == 2) && (y == 1 || y == 2);
            EXPECT_EQ(canvas.alpha_at(x, y), inside ? 106 : 0) << x << "," << y;
        }
    }
}

// 4. Lines reaching far outside are cut to the target (the sanitizer build catches a write
// outside), and end points that are not finite or absurdly far draw nothing and never fault.
TEST(WirePrimitive, ClippedAndHostileEndPoints) {
    wire_canvas canvas(4, 4);
    canvas.context.draw_wire_primitive(-50.5f, 1.5f, 60.5f, 1.5f, 255, 255, 255);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.alpha_at(x, 1), 217) << x;
    canvas.context.draw_wire_primitive(-3.0e6f, -2.0e6f, 4.0e6f, 5.0e6f, 9, 9, 9);
    const std::vector<std::uint8_t> before = test::bytes_of(*canvas.image);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[][4] = {{nan, 1.0f, 2.0f, 2.0f}, {1.0f, 1.0f, inf, 2.0f}, {-inf, -inf, inf, inf},
                              {-3.0e38f, 1.5f, 3.0e38f, 1.5f}, {10.0f, 10.0f, 20.0f, 20.0f},
                              {-9.0f, -9.0f, -5.0f, -5.0f}};
    for (const auto& c : cases) canvas.context.draw_wire_primitive(c[0], c[1], c[2], c[3], 1, 2, 3);
    EXPECT_EQ(test::bytes_of(*canvas.image), before);
}

}  // namespace
}  // namespace velmar::gamedev::engine::playback
