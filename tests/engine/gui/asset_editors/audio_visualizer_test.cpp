// The audio visualizer: a small picture whose rectangles are worked out by hand, the edge cases of sample
// and band counts, clamped levels and hostile numbers, and a golden image.

#include "engine/gui/asset_editors/gui_audio_visualizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/rect_drawing.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/state_record.h"
#include "gui/gui_test_util.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using namespace gui_test;
using px = std::array<std::uint8_t, 4>;

bool same_pixels(const core::pixel_data& a, const core::pixel_data& b) {
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels, a.pixels + a.width * a.height * 4, b.pixels);
}

struct visualizer_fixture : ::testing::Test {
    ui_driver ui{100, 48};
    gui::gui_panel panel;
    eg::gui_audio_visualizer* vis = eg::add_audio_visualizer(panel, 0, 0);

    void SetUp() override { ui.move(-5, -5); }
    void draw() {
        ui.clear_surface();
        ui.frame_of(*vis);
    }
};

TEST_F(visualizer_fixture, made_empty_in_its_panel) {
    EXPECT_EQ(panel.children.back().control.get(), vis);
    EXPECT_EQ(vis->w, 100.0f);
    EXPECT_EQ(vis->h, 30.0f);
    EXPECT_TRUE(vis->samples.empty());
    EXPECT_TRUE(vis->bands.empty());
    EXPECT_FALSE(vis->captures_input());
}

// 100 x 40 at the origin, samples {0, 1, -1}, bands {1, 0}: waveform area x 6, y 4, 88 x 20, centre 14,
// amplitude 9, step 44; bars from y 20: area 20 high, base 42, width 42, pitch 44, highest bar 12.
TEST_F(visualizer_fixture, rectangles_worked_out_by_hand) {
    vis->set_size(100, 40);
    vis->samples = {0.0f, 1.0f, -1.0f};
    vis->bands = {1.0f, 0.0f};
    draw();
    core::owned_pixels expected(100, 48);
    core::pixel_data* e = expected.get();
    core::fill_rect(e, 0, 0, 100, 40, 20, 20, 30, 220);
    core::fill_rect(e, 0, 0, 100, 1, 90, 90, 120, 255);
    core::fill_rect(e, 0, 39, 100, 40, 90, 90, 120, 255);
    core::fill_rect(e, 6, 5, 51, 15, 60, 200, 160, 255);   // (6, 14) to (50, 5)
    core::fill_rect(e, 50, 5, 95, 24, 60, 200, 160, 255);  // (50, 5) to (94, 23)
    core::fill_rect(e, 6, 14, 94, 15, 90, 90, 110, 200);   // centre line
    core::fill_rect(e, 6, 28, 48, 40, 200, 120, 80, 230);  // level 1: 12 + 2 above the base
    core::fill_rect(e, 50, 40, 92, 40, 200, 120, 80, 230); // level 0: one line at the bottom
    EXPECT_TRUE(same_pixels(*ui.surface.get(), *e));
}

TEST_F(visualizer_fixture, one_sample_draws_no_waveform_and_no_centre_line) {
    vis->set_size(100, 40);
    vis->bands = {0.5f};
    draw();
    core::owned_pixels without(100, 48);
    std::copy_n(ui.surface->pixels, 100 * 48 * 4, without->pixels);
    vis->samples = {0.7f};
    draw();
    EXPECT_TRUE(same_pixels(*ui.surface.get(), *without.get()));
    EXPECT_EQ(ui.pixel(50, 14), ui.pixel(50, 10));  // no centre line
    EXPECT_NE(ui.pixel(10, 35), ui.pixel(10, 10));  // the bar is drawn
}

TEST_F(visualizer_fixture, height_30_keeps_the_minimum_areas) {
    // Waveform height 20 (centre y 14), bar area 20, base 37, highest bar 12: rows 23 to 35.
    vis->set_size(100, 30);
    vis->samples = {0.0f, 0.0f};
    vis->bands = {1.0f};
    draw();
    const px line = ui.pixel(50, 14);
    EXPECT_NE(line, ui.pixel(50, 10));
    // Rows 23 to 28 over the background, 29 and 30 over the bottom border, 31 to 35 below the control.
    const px over_background = ui.pixel(20, 25);
    EXPECT_EQ(ui.pixel(20, 23), over_background);
    EXPECT_NE(ui.pixel(20, 22), over_background);
    const px below = ui.pixel(20, 33);
    EXPECT_EQ(ui.pixel(20, 35), below);
    EXPECT_NE(below, (px{0, 0, 0, 0}));
    EXPECT_EQ(ui.pixel(20, 36), (px{0, 0, 0, 0}));
}

TEST_F(visualizer_fixture, levels_are_clamped_when_drawn) {
    vis->set_size(100, 40);
    vis->bands = {-0.5f, 0.0f};
    vis->samples = {3.0f, 3.0f};
    draw();
    core::owned_pixels clamped(100, 48);
    std::copy_n(ui.surface->pixels, 100 * 48 * 4, clamped->pixels);
    vis->bands = {0.0f, 0.0f};
    vis->samples = {1.0f, 1.0f};
    draw();
    EXPECT_TRUE(same_pixels(*ui.surface.get(), *clamped.get()));
}

TEST(visualizer_bands, sixteen_bands_in_420_pixels) {
    // Bar width 23.5, pitch 25.5: bar 0 covers columns 6 to 30, bar 1 31 to 55, bar 15 388 to 412.
    ui_driver ui(430, 48);
    eg::gui_audio_visualizer vis;
    vis.set_size(420, 40);
    vis.bands.assign(16, 1.0f);
    vis.bands[1] = 0.0f;
    ui.move(-5, -5);
    ui.frame_of(vis);
    const px bar = ui.pixel(6, 35);
    EXPECT_EQ(ui.pixel(30, 30), bar);
    EXPECT_NE(ui.pixel(31, 30), bar);  // bar 1 is one line high
    EXPECT_EQ(ui.pixel(31, 40), ui.pixel(6, 40));  // its line on the bottom border
    EXPECT_EQ(ui.pixel(412, 30), bar);
    EXPECT_NE(ui.pixel(413, 30), bar);
    EXPECT_NE(ui.pixel(5, 30), bar);
}

TEST(visualizer_hostile, numbers_that_are_no_lengths_draw_without_fault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ui_driver ui(64, 32);
    eg::gui_audio_visualizer vis;
    vis.samples = {nan, inf, -inf, 1e30f, 0.5f};
    vis.bands = {nan, inf, -inf, 1e30f};
    for (const auto& [x, w, h] : {std::tuple{0.0f, 64.0f, 32.0f}, std::tuple{nan, 64.0f, 32.0f},
                                  std::tuple{0.0f, inf, inf}, std::tuple{-1e30f, 1e30f, 1e30f},
                                  std::tuple{0.0f, -50.0f, nan}}) {
        vis.x = x;
        vis.set_size(w, h);
        ui.frame_of(vis);
    }
    vis.x = 0;
    vis.set_size(64, 32);
    vis.bands.assign(100000, 0.5f);  // far past the right edge
    ui.frame_of(vis);
    vis.visible = false;
    ui.clear_surface();
    ui.frame_of(vis);
    EXPECT_EQ(ui.pixel(10, 10), (px{0, 0, 0, 0}));
}

TEST_F(visualizer_fixture, golden_waveform_and_spectrum) {
    vis->x = 2;
    vis->y = 2;
    vis->set_size(96, 44);
    for (int i = 0; i < 48; ++i) vis->samples.push_back(std::sin(static_cast<float>(i) * 0.4f) * 0.8f);
    for (int i = 0; i < 12; ++i) vis->bands.push_back(static_cast<float>((i * 7) % 12) / 11.0f);
    draw();
    expect_golden(*ui.surface.get(), "audio_visualizer_01_wave_and_bars");
}

// Says nothing about its state: its panel redraws every frame.
struct never_recorded : gui::gui_control {
    void update_and_draw(const gui::frame_context&) override {}
};

// In a panel that keeps its buffer while nothing changes, every new level shows at once: the frames match
// those of a panel that redraws every frame.
TEST(visualizer_in_panel, kept_while_the_levels_stay_and_redrawn_when_they_change) {
    struct shown {
        gui::gui_manager manager;
        gui::gui_panel* panel = manager.add_panel();
        eg::gui_audio_visualizer* vis = eg::add_audio_visualizer(*panel, 0, 0);
        run_counter* counter = panel->add<run_counter>(0, 60);
        explicit shown(bool may_keep) {
            panel->x = 4, panel->y = 4;
            panel->set_size(200, 110);
            vis->set_size(180, 50);
            if (!may_keep) panel->add<never_recorded>(0, 0)->visible = false;
        }
    };
    using change = void (*)(eg::gui_audio_visualizer&);
    const change changes[] = {
        [](eg::gui_audio_visualizer& v) { v.samples = {0.0f, 0.5f, -0.5f, 0.25f}; },
        [](eg::gui_audio_visualizer& v) { v.samples[2] = 0.9f; },  // same count, one level
        [](eg::gui_audio_visualizer& v) { v.bands = {0.2f, 0.8f, 0.4f}; },
        [](eg::gui_audio_visualizer& v) { v.bands[0] = 1.0f; },
        [](eg::gui_audio_visualizer& v) { v.bands.push_back(0.6f); },
        [](eg::gui_audio_visualizer& v) { v.samples.clear(); },
        [](eg::gui_audio_visualizer& v) { v.set_size(150, 60); },
    };
    shown kept(true), redrawn(false);
    ui_driver a(220, 130), b(220, 130);
    a.move(-5, -5);
    b.move(-5, -5);
    for (std::size_t step = 0; step <= std::size(changes); ++step) {
        if (step > 0) {
            changes[step - 1](*kept.vis);
            changes[step - 1](*redrawn.vis);
        }
        for (int frame = 0; frame < 3; ++frame) {
            a.clear_surface();
            b.clear_surface();
            a.frame(kept.manager);
            b.frame(redrawn.manager);
            ASSERT_TRUE(same_pixels(*a.surface.get(), *b.surface.get())) << "step " << step << " frame " << frame;
        }
    }
    EXPECT_LT(kept.counter->runs, redrawn.counter->runs) << "the panel never kept its buffer";
}

}  // namespace
