// The audio edit space: layout numbers, the details' time text, the position reported on release only,
// the equalizer on every change and on release, visibility, and blocks used before build or after detach.

#include "engine/gui/asset_editors/audio_asset_edit_space.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/gui/asset_editors/gui_audio_visualizer.h"
#include "engine/gui/components/editor_test_util.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using namespace editor_test;

// Builds one edit space in a window that the manager holds, and records what its two callbacks
// report: the ten gains for an equalizer report, one number for a position report. Tests of plain
// numbers call layout and read the controls directly; tests that drag run a frame first and then
// send pointer input through ui and manager.
struct edit_space_fixture : ::testing::Test {
    ui_driver ui{1100, 640};
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::audio_asset_edit_space space;
    std::vector<std::array<float, 10>> gains;
    std::vector<float> positions;

    void SetUp() override {
        window->set_size(1100, 640);
        window->set_header_visible(false);
        window->set_scrollable(false);
        space.build(*window, eg::editor_component_context{});
        // The array is copied into the record, so later changes to the space's own gains can't
        // alter what an earlier report looked like.
        space.on_equalizer_changed = [this](const std::array<float, 10>& g) { gains.push_back(g); };
        space.on_position_changed = [this](float s) { positions.push_back(s); };
        // The pointer is parked 10 pixels inside the lower right corner, clear of the controls the
        // drag tests lay out, so no slider starts out hovered.
        ui.move(1090, 630);
    }
    // Positions are relative to the window, the same coordinates that layout receives.
    std::pair<float, float> at(const gui::gui_control* c) { return child_position(*window, c); }
};

TEST_F(edit_space_fixture, layout_narrow_and_short) {
    // The blocks stack downwards from y = 8: details at 8 + 42 = 50, visualizer at 8 + 208 = 216,
    // position row at 216 + 140 + 12 = 368, equalizer at 368 + 34 + 12 = 414. The width of 300
    // loses 10 on the right, which leaves 290.
    space.layout(418, 8, 300, 400);
    EXPECT_EQ(at(space.details.panel), (std::pair<float, float>{418, 50}));
    EXPECT_EQ(space.details.panel->w, 290.0f);
    EXPECT_EQ(space.details.panel->h, 148.0f);
    EXPECT_EQ(at(space.visualizer.panel), (std::pair<float, float>{418, 216}));
    // The height share would be (400 - 208 - 170) * 0.45 = 9.9, so this is the lower limit of 140
    // taking over.
    EXPECT_EQ(space.visualizer.panel->h, 140.0f);
    EXPECT_EQ(child_position(*space.visualizer.panel, space.visualizer.control), (std::pair<float, float>{10, 10}));
    // The control sits 10 pixels inside its panel on each side: 290 - 20 wide and 140 - 20 high.
    EXPECT_EQ(space.visualizer.control->w, 270.0f);
    EXPECT_EQ(space.visualizer.control->h, 120.0f);
    // The caption left of the slider, both one row high.
    EXPECT_EQ(at(space.position_label), (std::pair<float, float>{418, 368}));
    EXPECT_EQ(space.position_label->w, 84.0f);
    EXPECT_EQ(at(space.position_slider), (std::pair<float, float>{502, 368}));
    // The slider gets what the caption leaves of the row: 290 - 84 = 206.
    EXPECT_EQ(space.position_slider->w, 206.0f);
    EXPECT_EQ(space.position_label->h, 34.0f);
    EXPECT_EQ(space.position_slider->h, 34.0f);
    for (std::size_t i = 0; i < 10; ++i) {
        // Band width 34; the 412-pixel bank overflows and starts at x.
        EXPECT_EQ(at(space.eq_sliders[i]), (std::pair<float, float>{418.0f + 42.0f * i, 414})) << i;
        EXPECT_EQ(space.eq_sliders[i]->w, 34.0f);
        // Also a lower limit: 400 - (414 - 8) - 12 would be negative, so the bands run past the
        // bottom of the given area instead of vanishing.
        EXPECT_EQ(space.eq_sliders[i]->h, 112.0f);
    }
    // Detail lines.
    const gui::gui_label* lines[5] = {space.details.id_label, space.details.name_label, space.details.path_label,
                                      space.details.status_label, space.details.time_label};
    // Lines are 22 high with a gap of 4, hence the step of 26, and 290 - 2 * 16 = 258 wide. The
    // fifth one ends at 16 + 104 + 22 = 142, inside the panel's 148.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(child_position(*space.details.panel, lines[i]), (std::pair<float, float>{16, 16.0f + 26 * i}));
        EXPECT_EQ(lines[i]->w, 258.0f);
        EXPECT_EQ(lines[i]->h, 22.0f);
    }
    EXPECT_EQ(child_position(*space.details.panel, space.details.trailing_label), (std::pair<float, float>{16, 112}));
    // With no height the trailing label takes no room, although its y of 112 lies among the detail
    // lines.
    EXPECT_EQ(space.details.trailing_label->h, 0.0f);
}

TEST_F(edit_space_fixture, layout_wide_centres_the_bank) {
    space.layout(418, 8, 1000, 900);
    EXPECT_EQ(space.details.panel->w, 990.0f);
    // Here the share counts, not the limit: 522 * 0.45 = 234.9. The heights below it are computed
    // from this float, which is why they are compared with a tolerance.
    const float vis_h = (900.0f - 208.0f - 170.0f) * 0.45f;
    EXPECT_FLOAT_EQ(space.visualizer.panel->h, vis_h);
    EXPECT_FLOAT_EQ(at(space.position_slider).second, 216.0f + vis_h + 12.0f);
    const float y4 = 216.0f + vis_h + 12.0f + 34.0f + 12.0f;
    for (std::size_t i = 0; i < 10; ++i) {
        // Ten bands of 54 and nine gaps of 8 make 612; half of the 990 - 612 left over is 189, and
        // 418 + 189 = 607.
        EXPECT_EQ(at(space.eq_sliders[i]).first, 607.0f + 62.0f * i) << i;  // band width 54, left x + 189
        EXPECT_FLOAT_EQ(at(space.eq_sliders[i]).second, y4);
        EXPECT_EQ(space.eq_sliders[i]->w, 54.0f);
        // The bands fill the rest of the area down to 12 pixels above its bottom, about 387 here.
        EXPECT_FLOAT_EQ(space.eq_sliders[i]->h, 900.0f - (y4 - 8.0f) - 12.0f);
    }
}

TEST_F(edit_space_fixture, built_controls) {
    EXPECT_EQ(space.parent, window);
    EXPECT_EQ(space.position_label->text(), "Position");
    EXPECT_EQ(space.position_slider->label, "") << "a caption of its own would lie over its track";
    // The range right after build is a placeholder of 1; the real length comes later through
    // set_range or the editor's set_playback_position.
    EXPECT_EQ(space.position_slider->max_value, 1.0f);
    const char* bands[10] = {"32", "64", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(space.eq_sliders[i]->label, bands[i]);
        EXPECT_EQ(space.eq_sliders[i]->orientation, 1);
        EXPECT_EQ(space.eq_sliders[i]->min_value, -12.0f);
        EXPECT_EQ(space.eq_sliders[i]->max_value, 12.0f);
        // Zero is the middle of -12 to 12, so a new equalizer is flat and its handles stand at
        // mid-track.
        EXPECT_EQ(space.eq_sliders[i]->value, 0.0f);
    }
    EXPECT_FALSE(space.details.panel->header_visible);
    EXPECT_EQ(space.details.panel->border_color, (std::array<std::uint8_t, 4>{90, 90, 120, 255}));
}

TEST(details_time_text, minutes_and_seconds_table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        float position, duration;
        const char* text;
    };
    // Current and remaining time are rounded separately: 65.4 of 200 gives 65 and 134.6, shown as
    // 01:05 and 02:15. A position is limited to 0 and the duration, but only when the duration is
    // positive, so 5 of 0 still shows 00:05. Values that are not finite count as 0, and minutes go
    // on past 59 instead of turning into hours.
    const row rows[] = {
        {65.4f, 200.0f, "Current: 01:05 / 03:20   Remaining: 02:15"},
        {6000.0f, 6000.0f, "Current: 100:00 / 100:00   Remaining: 00:00"},
        {5.0f, 0.0f, "Current: 00:05 / 00:00   Remaining: 00:00"},
        {5.0f, -1.0f, "Current: 00:05 / 00:00   Remaining: 00:00"},
        {300.0f, 200.0f, "Current: 03:20 / 03:20   Remaining: 00:00"},
        {-3.0f, 10.0f, "Current: 00:00 / 00:10   Remaining: 00:10"},
        {59.5f, 120.0f, "Current: 01:00 / 02:00   Remaining: 01:01"},  // 60.5 rounds up
        {nan, nan, "Current: 00:00 / 00:00   Remaining: 00:00"},
        {nan, 30.0f, "Current: 00:00 / 00:30   Remaining: 00:30"},
        {inf, inf, "Current: 00:00 / 00:00   Remaining: 00:00"},
    };
    gui::gui_panel window;
    eg::audio_track_details_component details;
    details.build(window, {});
    for (const row& r : rows) {
        details.set_playback_time(r.position, r.duration);
        EXPECT_EQ(details.time_label->text(), r.text) << r.position << " of " << r.duration;
        EXPECT_EQ(details.trailing_label->text(), "");
    }
    details.set_playback_time(1e30f, 1e30f);  // huge: clamped before it becomes a count
    // Only the start of the text is checked, because the digits for such a value are not part of
    // the contract.
    EXPECT_EQ(details.time_label->text().rfind("Current: ", 0), 0u);
    EXPECT_EQ(eg::format_minutes_seconds(-0.4f), "00:00");
    // Rounding comes before the split into minutes and seconds; the other way round, 59.6 seconds
    // would show as 59:60.
    EXPECT_EQ(eg::format_minutes_seconds(3599.6f), "60:00");
}

TEST(details_text, id_name_path_status) {
    gui::gui_panel window;
    eg::audio_track_details_component details;
    details.build(window, {});
    details.set_details("", "Theme", "audio/theme.wav", "Ready");
    // An empty id is shown as a marker, so the line doesn't look unfinished for a track that has
    // none.
    EXPECT_EQ(details.id_label->text(), "ID: <auto>");
    EXPECT_EQ(details.name_label->text(), "Name: Theme");
    EXPECT_EQ(details.path_label->text(), "Path: audio/theme.wav");
    EXPECT_EQ(details.status_label->text(), "Status: Ready");
    details.set_details("audio_3", "", "", "Paused");
    EXPECT_EQ(details.id_label->text(), "ID: audio_3");
    // Changes the status line alone, without needing the other three texts again.
    details.set_status("Previewing");
    EXPECT_EQ(details.status_label->text(), "Status: Previewing");
}

TEST_F(edit_space_fixture, equalizer_reports_every_change_and_the_release) {
    space.layout(418, 8, 600, 600);
    ui.frame(manager);
    gui::gui_slider* band = space.eq_sliders[3];
    const gui::gui_slider::layout g = band->geometry();
    auto [ox, oy] = screen_position({window});
    // Drags band 3 from mid-track, its value of 0, to just below the top. Slider geometry is
    // relative to the window, so the window's screen origin is added.
    drag(ui, manager, ox + g.centre_x, oy + (g.track_top + g.track_bottom) / 2, ox + g.centre_x, oy + g.track_top + 4,
         5);
    // Must stop the test on failure, since the next lines index from the end of the vector.
    ASSERT_GE(gains.size(), 3u);
    const std::array<float, 10> last = gains.back();
    EXPECT_EQ(gains[gains.size() - 2], last);  // the release repeats the final gains
    EXPECT_GT(last[3], 6.0f);
    for (std::size_t i = 0; i < 10; ++i)
        if (i != 3) {
            EXPECT_EQ(last[i], 0.0f);
        }
    // The stored gains, the slider and the last report have to agree, as the application may read
    // any of them.
    EXPECT_EQ(space.equalizer_gains, last);
    EXPECT_EQ(band->value, last[3]);
    EXPECT_TRUE(positions.empty());
}

TEST_F(edit_space_fixture, position_reports_only_the_release) {
    space.layout(418, 8, 600, 600);
    // A range of 100 makes the drag to mid-track easy to judge: it should land near 50, with 3
    // allowed for where the handle was gripped.
    space.position_slider->set_range(0.0f, 100.0f);
    ui.frame(manager);
    gui::gui_slider* s = space.position_slider;
    const gui::gui_slider::layout g = s->geometry();
    auto [ox, oy] = screen_position({window});
    drag(ui, manager, ox + g.track_left + 2, oy + g.centre_y, ox + (g.track_left + g.track_right) / 2, oy + g.centre_y,
         6);
    // The drag moves through several positions, yet exactly one report may arrive, so playback
    // isn't moved repeatedly during the drag.
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_NEAR(positions[0], 50.0f, 3.0f);
    EXPECT_EQ(space.position, positions[0]);
    EXPECT_TRUE(gains.empty());
}

TEST_F(edit_space_fixture, visibility_and_hide) {
    space.set_visible(false);
    EXPECT_FALSE(space.details.panel->visible);
    EXPECT_FALSE(space.details.time_label->visible);
    EXPECT_FALSE(space.visualizer.control->visible);
    EXPECT_FALSE(space.position_label->visible);
    EXPECT_FALSE(space.position_slider->visible);
    EXPECT_FALSE(space.eq_sliders[9]->visible);
    space.set_visible(true);
    EXPECT_TRUE(space.eq_sliders[9]->visible);
    // The block keeps a visible flag of its own next to the one on its panel, and both must
    // follow.
    EXPECT_TRUE(space.details.visible);
    space.hide();
    EXPECT_FALSE(space.eq_sliders[0]->visible);
    EXPECT_FALSE(space.visualizer.visible);
    // Restoring a saved equalizer: gains and slider values written, nothing reported.
    space.equalizer_gains[2] = 4.0f;
    // set_value moves the handle without calling back. The gains array has to be written as well,
    // because it is separate from the slider's value.
    space.eq_sliders[2]->set_value(4.0f);
    ui.frame(manager);
    EXPECT_TRUE(gains.empty());
}

TEST(audio_components, unbuilt_and_detached_blocks_do_nothing) {
    // None of these blocks was built, so their control pointers are unset; the calls below pass if
    // they return without touching a control.
    eg::audio_track_details_component details;
    eg::audio_visualizer_component vis;
    eg::audio_asset_edit_space space;
    details.layout({0, 0, 100, 100});
    details.set_visible(false);
    details.set_details("a", "b", "c", "d");
    details.set_playback_time(1, 2);
    details.detach();
    vis.layout({0, 0, 100, 100});
    vis.set_visible(false);
    vis.detach();
    space.layout(0, 0, 10, 10);
    space.set_visible(true);
    space.set_font(nullptr);
    space.hide();

    gui::gui_panel window;
    vis.build(window, {});
    vis.layout({5, 6, 100, 80});
    // The pointer is taken before detach so the panel can still be checked afterwards; detach lets
    // go of it but leaves it in the window.
    gui::gui_panel* panel = vis.panel;
    vis.detach();
    EXPECT_EQ(vis.control, nullptr);
    vis.layout({50, 60, 10, 10});
    vis.set_visible(false);
    // The old place and visibility prove that layout and set_visible no longer reach the panel
    // after detach.
    EXPECT_EQ(child_position(window, panel), (std::pair<float, float>{5, 6}));
    EXPECT_TRUE(panel->visible);
}

}  // namespace
