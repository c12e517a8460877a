// The control base's hit test and the snapped rectangles every widget draws with.

#include "gui/gui_control.h"
#include "gui/snapped_drawing.h"

#include <gtest/gtest.h>

#include <limits>

#include "gui/gui_test_util.h"

namespace {

using namespace gui_test;

// The tests here pin down rules that widgets build on: which points a control contains, and which
// pixels a snapped rectangle or frame paints. The hit test needs a concrete control, so this one
// has an empty update and leaves the base class's behaviour bare. The drawing tests paint into
// small pixel buffers they own and read the alpha byte back, 255 where painted and 0 where not.
struct plain_control : gui::gui_control {
    void update_and_draw(const gui::frame_context&) override {}
};

TEST(ControlBase, DefaultsAndInclusiveEdges) {
    plain_control c;
    EXPECT_EQ(c.w, 100.0f);
    EXPECT_EQ(c.h, 30.0f);
    EXPECT_TRUE(c.visible && c.enabled && c.blocks_pointer());
    EXPECT_FALSE(c.captures_input() || c.has_overlay() || c.fill_width || c.front_requested);
    c.x = 10, c.y = 20;
    c.set_size(5, 6);
    // The control spans 10..15 by 20..26 with all four edges included. Each corner is tried, then
    // a point 0.01 beyond each side.
    for (auto [px, py, in] : std::vector<std::tuple<float, float, bool>>{
             {10, 20, true}, {15, 26, true}, {15, 20, true}, {10, 26, true},
             {9.99f, 23, false}, {15.01f, 23, false}, {12, 19.99f, false}, {12, 26.01f, false}})
        EXPECT_EQ(c.contains(px, py), in) << px << "," << py;
    c.w = 0;
    EXPECT_TRUE(c.contains(10, 22)) << "a zero-width control still holds its own column";
    c.base_layer = 7;
    EXPECT_EQ(c.layer(), 7);
}

TEST(SnappedDrawing, FillRoundsOutwardWithInclusiveCorners) {
    // The fill must cover pixels 0..3 both ways, the end pixel included, which makes 4 x 4 painted
    // pixels.
    core::owned_pixels image(6, 6);
    gui::fill_rect_snapped(image.get(), 0.5f, 0.5f, 2.5f, 2.5f, 10, 20, 30, 255);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Four bytes a pixel with rows packed end to end; byte 3 is alpha.
            const std::uint8_t* p = image->pixels + (y * 6 + x) * 4;
            EXPECT_EQ(p[3], (x <= 3 && y <= 3) ? 255 : 0) << x << "," << y;
        }
    // A null image and one without pixels must both be accepted and left alone; a crash is the
    // only way these calls can fail.
    gui::fill_rect_snapped(nullptr, 0, 0, 2, 2, 1, 2, 3, 255);
    core::pixel_data empty;
    gui::fill_rect_snapped(&empty, 0, 0, 2, 2, 1, 2, 3, 255);
}

TEST(SnappedDrawing, FrameIsFourStripsTwoPixelsThick) {
    core::owned_pixels image(8, 8);
    gui::draw_frame(image.get(), 1, 1, 6, 6, 255, 255, 255, 255);
    // Whole-number edges: each strip covers two rows or columns; the inside 3..4 stays clear.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The second corner, 6, is itself painted, so the box is six pixels wide, not five.
            const bool in_box = x >= 1 && x <= 6 && y >= 1 && y <= 6;
            const bool interior = x >= 3 && x <= 4 && y >= 3 && y <= 4;
            EXPECT_EQ(image->pixels[(y * 8 + x) * 4 + 3], (in_box && !interior) ? 255 : 0) << x << "," << y;
        }
}

TEST(SnappedDrawing, NonFiniteCoordinatesDrawWithoutUndefinedConversions) {
    core::owned_pixels image(4, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Finite values such as 1e30 and 3e9 are here as well because they do not fit an int, and
    // converting them unclamped would be undefined.
    gui::fill_rect_snapped(image.get(), nan, nan, 2, 2, 9, 9, 9, 255);
    gui::fill_rect_snapped(image.get(), -inf, 0, inf, 1e30f, 9, 9, 9, 255);
    gui::draw_frame(image.get(), nan, inf, -inf, 3e9f, 9, 9, 9, 255);
    // The second fill runs from -inf to inf across and from 0 to 1e30 down, so once clamped it
    // must reach the first pixel.
    EXPECT_EQ(image->pixels[3], 255);
}

}  // namespace
