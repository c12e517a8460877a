// The one colour conversion and the swatch: conversion table, drawing (golden and hand-computed pixels),
// clicks on its edges.

#include "engine/gui/components/texture_color_swatch_control.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/gui/components/hsv_to_rgb8.h"
#include "gui/gui_panel.h"
#include "gui/gui_test_util.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using namespace gui_test;
using px = std::array<std::uint8_t, 4>;

// Out-of-range and non-finite inputs are expected to give a defined colour: hue wraps by whole
// turns, saturation and value are clamped to 0..1, and NaN ends up as 0.
TEST(hsv_to_rgb8, conversion_table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        float h, s, v;
        eg::rgb8 rgb;
    };
    // Channels are truncated, not rounded. For hue 0.9, saturation 0.5, value 1 the hue falls in
    // the last sixth (5.4), so red is 1, green 1 - 0.5 = 0.5 and blue 1 - 0.5 * 0.4 = 0.8, giving
    // 255, 127 (from 127.5) and 204.
    const row rows[] = {
        {0.0f, 1.0f, 1.0f, {255, 0, 0}},
        {1.0f / 3.0f, 1.0f, 1.0f, {0, 255, 0}},
        {2.0f / 3.0f, 1.0f, 1.0f, {0, 0, 255}},
        {1.25f, 1.0f, 1.0f, {127, 255, 0}},     // wraps to 0.25, truncated
        {-0.25f, 1.0f, 1.0f, {127, 0, 255}},    // wraps to 0.75
        {0.5f, 2.0f, 0.5f, {0, 127, 127}},      // saturation clamped to 1
        {1.0f, 1.0f, 1.0f, {255, 0, 0}},
        {0.3f, 0.0f, 0.6f, {153, 153, 153}},    // grey
        {0.0f, 0.0f, 1.0f, {255, 255, 255}},
        {0.2f, 1.0f, -3.0f, {0, 0, 0}},         // value clamped to 0
        {0.9f, 0.5f, 1.0f, {255, 127, 204}},
        {nan, 1.0f, 1.0f, {255, 0, 0}},         // no hue: red
        {inf, 1.0f, 1.0f, {255, 0, 0}},
        {0.5f, nan, nan, {0, 0, 0}},
        {1e30f, 1.0f, 1.0f, {255, 0, 0}},
    };
    for (const row& r : rows) {
        const eg::rgb8 c = eg::hsv_to_rgb8(r.h, r.s, r.v);
        // int() makes the channels print as numbers, since an 8-bit channel would stream as a
        // character.
        EXPECT_EQ(c, r.rgb) << r.h << " " << r.s << " " << r.v << " -> " << int(c.r) << "," << int(c.g) << ","
                            << int(c.b);
    }
}

struct swatch_fixture : ::testing::Test {
    ui_driver ui{40, 24};
    gui::gui_panel panel;
    // Declared after panel because its initialiser uses panel; the panel's child entry holds the
    // control and this is a plain pointer to it.
    eg::TextureColorSwatchControl* swatch = eg::add_color_swatch(panel, 0, 0);
    int clicks = 0;

    // The frame's far lines lie on x + w = 34 and y + h = 19, inside the 40 x 24 surface, so
    // pixels beyond them can be checked as well.
    void SetUp() override {
        swatch->x = 4;
        swatch->y = 3;
        swatch->set_size(30, 16);
        swatch->set_on_click([this] { ++clicks; });
    }
};

TEST_F(swatch_fixture, made_white_in_its_panel) {
    EXPECT_EQ(panel.children.back().control.get(), swatch);
    // SetUp has moved and resized the fixture's swatch, so the default size is read from a new
    // one.
    eg::TextureColorSwatchControl fresh;
    EXPECT_EQ(fresh.hue, 0.0f);
    EXPECT_EQ(fresh.saturation, 0.0f);
    EXPECT_EQ(fresh.value, 1.0f);
    EXPECT_EQ(fresh.w, 100.0f);
    EXPECT_EQ(fresh.h, 30.0f);
}

TEST_F(swatch_fixture, draws_its_colour_in_a_light_and_dark_frame) {
    swatch->set_hsv(0.6f, 0.8f, 0.9f);
    ui.move(-10, -10);
    ui.frame_of(*swatch);
    expect_golden(*ui.surface.get(), "swatch_01_blue_framed");
    const eg::rgb8 c = eg::hsv_to_rgb8(0.6f, 0.8f, 0.9f);
    // Inside: the colour itself. Frame lines blend 230/255 over the colour, or over the empty surface.
    EXPECT_EQ(ui.pixel(10, 10), (px{c.r, c.g, c.b, 255}));
    EXPECT_EQ(ui.pixel(4, 3)[3], 255);
    EXPECT_LT(ui.pixel(34, 10)[0], 60);
    // The fill's red is 0.9 * (1 - 0.8) = 0.18, about 45, so a value above 200 has to come from
    // the light line.
    EXPECT_GT(ui.pixel(4, 10)[0], 200);
    EXPECT_EQ(ui.pixel(35, 10), (px{0, 0, 0, 0}));  // nothing right of x + w
    EXPECT_EQ(ui.pixel(20, 20), (px{0, 0, 0, 0}));
}

TEST_F(swatch_fixture, hostile_colour_and_geometry_draw_without_fault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    swatch->set_hsv(nan, nan, nan);
    ui.frame_of(*swatch);
    // A NaN value counts as 0, which gives opaque black and not an unpainted pixel.
    EXPECT_EQ(ui.pixel(10, 10), (px{0, 0, 0, 255}));
    swatch->x = nan;
    swatch->w = 1e30f;
    ui.frame_of(*swatch);
}

TEST_F(swatch_fixture, a_press_on_any_edge_pixel_clicks_even_disabled) {
    struct row {
        float x, y;
        int clicks;
    };
    // Both ends of the range count, x from 4 to 34 and y from 3 to 19, and the pointer is not
    // rounded: 3.9 misses although it would round to 4.
    const row rows[] = {{4, 3, 1}, {34, 19, 1}, {34.0f, 10, 1}, {34.5f, 10, 0}, {3.9f, 10, 0}, {20, 19.5f, 0}};
    for (const row& r : rows) {
        clicks = 0;
        ui.press(r.x, r.y);
        ui.frame_of(*swatch);
        ui.release(r.x, r.y);
        ui.frame_of(*swatch);
        EXPECT_EQ(clicks, r.clicks) << r.x << "," << r.y;
    }
    clicks = 0;
    swatch->enabled = false;
    ui.press(10, 10);
    ui.frame_of(*swatch);
    // The count is 1 before the release, so the click belongs to the press.
    EXPECT_EQ(clicks, 1);
    ui.release(10, 10);
    // Held down over the swatch: no further click.
    ui.frame_of(*swatch);
    ui.frame_of(*swatch);
    EXPECT_EQ(clicks, 1);
    // A frame has already run since the release, so the next press is a new one and the count
    // stays at 1 because the swatch is hidden.
    swatch->visible = false;
    ui.press(10, 10);
    ui.frame_of(*swatch);
    EXPECT_EQ(clicks, 1);
}

TEST_F(swatch_fixture, a_click_callback_may_replace_itself) {
    swatch->set_on_click([this] {
        ++clicks;
        // This empties on_click while its own call is still running, so clicks is raised first,
        // while the captured this is certain to be alive.
        swatch->set_on_click(nullptr);
    });
    ui.press(10, 10);
    ui.frame_of(*swatch);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(swatch->on_click);
}

}  // namespace
