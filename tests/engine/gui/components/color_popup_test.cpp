// The colour picker popup: how it is built, set_color and mode switches that report nothing, slider drags
// reporting commit false then true once, RGB edits converted back, the three-call fallback, its buttons.

#include "engine/gui/components/texture_color_popup_component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gui/components/editor_test_util.h"
#include "engine/gui/components/hsv_to_rgb8.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using namespace editor_test;

using report = std::tuple<float, float, float, bool>;

// Puts the popup into a window as large as the driver's surface and drives it with simulated mouse
// input. Helpers turn controls, header entries and slider fractions into screen points by adding
// up the offsets from the control to the window. Tests that click or drag show the popup and run a
// frame before asking for those points.
struct popup_fixture : ::testing::Test {
    ui_driver ui{760, 420};
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::texture_color_popup_component popup;
    std::vector<report> reports;

    void SetUp() override {
        window->set_size(760, 420);
        window->set_header_visible(false);
        window->set_scrollable(false);
        popup.build(*window, eg::editor_component_context{});
        // Parks the pointer to the right of every place where the tests show the popup, so nothing
        // in it is hovered until a test moves the mouse.
        ui.move(700, 5);
    }
    // Called by the tests that want it and not by SetUp, because a main callback would keep the
    // per-component fallback from being used.
    void record_colours() {
        popup.set_on_color_changed([this](float h, float s, float v, bool c) { reports.emplace_back(h, s, v, c); });
    }
    void frame() { ui.frame(manager); }
    std::pair<float, float> centre_of(const gui::gui_control* c) {
        // The chain runs from the innermost control outwards, so this works for direct children of
        // the popup panel.
        auto [x, y] = screen_position({c, popup.panel, window});
        return {x + c->w / 2, y + c->h / 2};
    }
    std::pair<float, float> header_button(int entry) {
        const gui::gui_menu_bar::entry& e = popup.header_menu->entries[static_cast<std::size_t>(entry)];
        auto [x, y] = screen_position({popup.header_menu, popup.panel, window});
        // The entry's x counts from the left of the header, while its vertical middle is taken
        // from the header's own height.
        return {x + e.x + e.width / 2, y + popup.header_menu->h / 2};
    }
    // A horizontal drag along a row's track from one fraction of it to another.
    void drag_row(std::size_t row, float from, float to) {
        gui::gui_slider* s = popup.row_sliders[row];
        const gui::gui_slider::layout g = s->geometry();
        // The chain starts at the panel, not the slider, because the slider's geometry is already
        // in panel coordinates; adding the slider too would count its offset twice.
        auto [ox, oy] = screen_position({popup.panel, window});
        const float y = oy + g.centre_y;
        drag(ui, manager, ox + g.track_left + from * (g.track_right - g.track_left), y,
             ox + g.track_left + to * (g.track_right - g.track_left), y);
    }
};

TEST_F(popup_fixture, built_hidden_with_its_rows_and_mode_buttons) {
    // Stops the test if the build gave no panel, since what follows reads through it.
    ASSERT_TRUE(popup.panel);
    EXPECT_FALSE(popup.panel->visible);
    EXPECT_EQ(popup.parent, window);
    EXPECT_EQ(popup.panel->title, "Color Picker:");
    EXPECT_EQ(popup.panel->w, 300.0f);
    EXPECT_EQ(popup.panel->h, 244.0f);
    EXPECT_EQ(popup.panel->padding, 10.0f);
    EXPECT_TRUE(popup.panel->movable);
    EXPECT_FALSE(popup.panel->resizable);
    EXPECT_FALSE(popup.panel->scrollable);
    // The mode buttons are entries of the panel's own header, found by the indices the popup
    // stores.
    EXPECT_EQ(popup.header_menu, popup.panel->header);
    const auto& rgb = popup.header_menu->entries[static_cast<std::size_t>(popup.rgb_button_entry)];
    const auto& hsv = popup.header_menu->entries[static_cast<std::size_t>(popup.hsv_button_entry)];
    EXPECT_EQ(rgb.text, "RGB");
    EXPECT_EQ(hsv.text, "HSV");
    EXPECT_EQ(hsv.fixed_width, 46.0f);
    EXPECT_EQ(rgb.active_color, (std::array<std::uint8_t, 3>{64, 90, 190}));
    EXPECT_EQ(rgb.normal_color, (std::array<std::uint8_t, 3>{26, 31, 52}));
    EXPECT_TRUE(hsv.active);
    EXPECT_FALSE(rgb.active);
    const char* names[3] = {"Hue", "Sat", "Value"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(popup.row_labels[i]->text(), names[i]);
        EXPECT_EQ(popup.row_sliders[i]->max_value, 1.0f);
        EXPECT_EQ(popup.row_sliders[i]->w, 206.0f);
    }
    // 300 wide less the padding of 10 at each side.
    EXPECT_EQ(popup.swatch->w, 280.0f);
    EXPECT_EQ(popup.swatch->h, 42.0f);
    EXPECT_EQ(popup.save_button->text, "Save");
    EXPECT_EQ(popup.load_button->text, "Load");
    EXPECT_EQ(popup.close_button->text, "Close");
}

TEST_F(popup_fixture, set_color_clamps_and_reports_nothing) {
    record_colours();
    // Out-of-range input is clamped, not rejected: 1.5 becomes 1 and -0.5 becomes 0, and the
    // slider and the swatch show the clamped values.
    popup.set_color("Fade Color", 1.5f, -0.5f, 0.25f);
    EXPECT_EQ(popup.hue, 1.0f);
    EXPECT_EQ(popup.saturation, 0.0f);
    EXPECT_EQ(popup.value, 0.25f);
    EXPECT_EQ(popup.title_label->text(), "Fade Color");
    EXPECT_EQ(popup.row_sliders[0]->value, 1.0f);
    EXPECT_EQ(popup.swatch->hue, 1.0f);
    // The flag must be off again after set_color, or the user's next edit would go unreported.
    EXPECT_FALSE(popup.suppress_notifications);
    popup.set_color("Key", 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(eg::hsv_to_rgb8(popup.swatch->hue, popup.swatch->saturation, popup.swatch->value),
              (eg::rgb8{255, 0, 0}));  // hue 1 is red
    popup.show_at(250, 156);
    // Frames run before the check, so a report put off until a later frame would be caught as
    // well.
    frame();
    frame();
    EXPECT_TRUE(reports.empty());
}

TEST_F(popup_fixture, show_at_places_raises_and_shows) {
    // Added after the popup, so this button is the window's last child until show_at moves the
    // popup behind it in the list, which is what raising means here.
    gui::gui_button* later = window->add_button(0, 0);
    popup.show_at(250, 156);
    EXPECT_TRUE(popup.panel->visible);
    EXPECT_EQ(window->children.back().control.get(), popup.panel);
    EXPECT_EQ(window->children.back().x, 250.0f);
    EXPECT_EQ(window->children.back().y, 156.0f);
    EXPECT_NE(later, nullptr);
    popup.hide();
    EXPECT_FALSE(popup.panel->visible);
    // Unlike show_at, set_visible takes no position and just shows the panel again.
    popup.set_visible(true);
    EXPECT_TRUE(popup.panel->visible);
}

TEST_F(popup_fixture, dragging_a_row_reports_commit_false_then_true_once) {
    record_colours();
    popup.set_color("Color A", 0.1f, 0.5f, 0.5f);
    popup.show_at(100, 60);
    frame();
    drag_row(0, 0.1f, 0.8f);
    ASSERT_GE(reports.size(), 3u);
    // Each report before the last is an uncommitted step of the drag; the commit comes once, at
    // its end.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_FALSE(std::get<3>(reports[i])) << i;
    const report last = reports.back();
    EXPECT_TRUE(std::get<3>(last));
    EXPECT_NEAR(std::get<0>(last), 0.8f, 0.02f);
    // In HSV mode a row changes its own component without any conversion, so the other two can be
    // compared exactly.
    EXPECT_EQ(std::get<1>(last), 0.5f);
    EXPECT_EQ(std::get<2>(last), 0.5f);
    EXPECT_EQ(popup.hue, std::get<0>(last));
    EXPECT_EQ(popup.swatch->hue, popup.hue);
    EXPECT_FALSE(popup.suppress_notifications);
}

TEST_F(popup_fixture, a_report_may_reset_switch_and_hide_the_popup) {
    int n = 0;
    // The callback changes the popup while the popup is still inside its own report. Anything the
    // popup does after the call must cope with a new colour, other row ranges and a hidden panel.
    popup.set_on_color_changed([&](float, float, float, bool) {
        ++n;
        popup.set_color("Again", 0.5f, 0.5f, 0.5f);
        popup.set_mode(1);
        popup.hide();
    });
    popup.set_color("C", 0.1f, 0.5f, 0.5f);
    popup.show_at(100, 60);
    frame();
    drag_row(2, 0.2f, 0.9f);
    EXPECT_EQ(n, 1);  // hidden after the first report: the rest of the drag reaches nothing
    EXPECT_EQ(popup.mode, 1);
    EXPECT_FALSE(popup.panel->visible);
    EXPECT_EQ(popup.row_sliders[0]->max_value, 255.0f);
    // set_color inside the report uses the same flag as the popup's own updates, so the nesting
    // must still leave it off.
    EXPECT_FALSE(popup.suppress_notifications);
}

TEST_F(popup_fixture, mode_buttons_switch_rows_without_a_report) {
    record_colours();
    popup.set_color("C", 0.6f, 0.8f, 0.9f);
    popup.show_at(100, 60);
    frame();
    auto [rx, ry] = header_button(popup.rgb_button_entry);
    click(ui, manager, rx, ry);
    EXPECT_EQ(popup.mode, 1);
    // The expected slider values come from the same conversion the popup's colours go through, so
    // they can be compared exactly as whole bytes.
    const eg::rgb8 c = eg::hsv_to_rgb8(0.6f, 0.8f, 0.9f);
    const char* names[3] = {"Red", "Green", "Blue"};
    const float bytes[3] = {float(c.r), float(c.g), float(c.b)};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(popup.row_labels[i]->text(), names[i]);
        EXPECT_EQ(popup.row_sliders[i]->max_value, 255.0f);
        EXPECT_EQ(popup.row_sliders[i]->value, bytes[i]);
    }
    EXPECT_TRUE(popup.header_menu->entries[static_cast<std::size_t>(popup.rgb_button_entry)].active);
    EXPECT_FALSE(popup.header_menu->entries[static_cast<std::size_t>(popup.hsv_button_entry)].active);
    // A click on the active mode's button must not toggle back to HSV.
    click(ui, manager, rx, ry);  // already RGB: nothing
    EXPECT_EQ(popup.mode, 1);
    auto [hx, hy] = header_button(popup.hsv_button_entry);
    click(ui, manager, hx, hy);
    EXPECT_EQ(popup.mode, 0);
    EXPECT_EQ(popup.row_labels[2]->text(), "Value");
    // The HSV floats are kept through the RGB mode and not rebuilt from bytes. Value 0.9 would be
    // byte 229 or 230, and neither divides by 255 back to 0.9.
    EXPECT_EQ(popup.row_sliders[0]->value, 0.6f);
    EXPECT_EQ(popup.hue, 0.6f);
    EXPECT_EQ(popup.saturation, 0.8f);
    EXPECT_EQ(popup.value, 0.9f);
    EXPECT_TRUE(reports.empty());
}

TEST_F(popup_fixture, rgb_rows_replace_one_channel_and_convert_back) {
    record_colours();
    popup.set_color("C", 0.0f, 1.0f, 0.5f);  // (127, 0, 0)
    popup.set_mode(1);
    // The row is replaced in (127, 0, 0), giving (255, 0, 0) and so hue 0 with saturation and
    // value 1.
    popup.handle_row(0, 300.0f, true);  // red clamped to 255
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (report{0.0f, 1.0f, 1.0f, true}));
    // Red and green tie as the largest channel with blue at 0, which puts the hue a sixth of the
    // way round.
    popup.handle_row(1, 255.0f, false);  // (255, 255, 0): yellow
    EXPECT_NEAR(popup.hue, 1.0f / 6.0f, 1e-6f);
    EXPECT_EQ(popup.saturation, 1.0f);
    EXPECT_FALSE(std::get<3>(reports.back()));
    popup.handle_row(2, 255.0f, false);  // white: a grey has hue 0 and saturation 0
    EXPECT_EQ(popup.hue, 0.0f);
    EXPECT_EQ(popup.saturation, 0.0f);
    EXPECT_EQ(popup.value, 1.0f);
    popup.set_color("C", 0.5f, 1.0f, 1.0f);  // (0, 255, 255)
    // The edited channel keeps its fraction: saturation is 1 - 100.4 / 255, about 0.606, and not
    // the value for 100. Green and blue tie as the maximum, and either branch gives hue 0.5: (2 +
    // 1) / 6 or (4 - 1) / 6.
    popup.handle_row(0, 100.4f, true);       // (100.4, 255, 255): blue wins ties after green? max is g
    EXPECT_NEAR(popup.hue, 0.5f, 1e-6f);
    EXPECT_NEAR(popup.saturation, 1.0f - 100.4f / 255.0f, 1e-6f);
    // The sliders show whole bytes again.
    EXPECT_EQ(popup.row_sliders[0]->value, std::floor(popup.row_sliders[0]->value));
    EXPECT_EQ(popup.row_sliders[0]->value, 100.0f);
    popup.set_color("C", 0.7f, 1.0f, 1.0f);  // max blue, negative hue path not taken
    // The colour before this is about (51, 0, 255), so raising red makes it tie with blue.
    popup.handle_row(0, 255.0f, true);       // (255, 0, 255): magenta, hue 5/6
    EXPECT_NEAR(popup.hue, 5.0f / 6.0f, 1e-6f);
    // Here (0 - 10) / 255 / 6 is about -0.0065, and adding 1 gives 0.9935.
    popup.handle_row(2, 10.0f, true);  // (255, 0, 10): hue just below 1 (negative before the wrap)
    EXPECT_NEAR(popup.hue, 1.0f - 10.0f / 255.0f / 6.0f, 1e-6f);
    popup.handle_row(3, 1.0f, true);  // no such row
    // One report for each of the six calls on rows 0 to 2; set_color, set_mode and the call on row
    // 3 add none.
    EXPECT_EQ(reports.size(), 6u);
}

TEST_F(popup_fixture, component_fallback_reports_three_times_in_order) {
    std::vector<std::tuple<std::size_t, float, bool>> parts;
    popup.on_component_changed = [&](std::size_t i, float v, bool c) { parts.emplace_back(i, v, c); };
    popup.set_color("C", 0.2f, 0.3f, 0.4f);
    // With no main callback set, one edit is reported as three calls in index order. Unchanged
    // components are sent too, and the three share one commit flag.
    popup.handle_row(1, 0.75f, false);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], (std::tuple<std::size_t, float, bool>{0, 0.2f, false}));
    EXPECT_EQ(parts[1], (std::tuple<std::size_t, float, bool>{1, 0.75f, false}));
    EXPECT_EQ(parts[2], (std::tuple<std::size_t, float, bool>{2, 0.4f, false}));
    // A callback that removes itself ends the series.
    parts.clear();
    popup.on_component_changed = [&](std::size_t i, float v, bool c) {
        parts.emplace_back(i, v, c);
        // The reset comes last in the lambda, because clearing the callback may destroy the lambda
        // that is running. The popup has to look at the callback again before each of the three
        // calls.
        popup.on_component_changed = nullptr;
    };
    popup.handle_row(0, 0.5f, true);
    EXPECT_EQ(parts.size(), 1u);
    // The main report wins over the fallback.
    int main_reports = 0;
    // This fallback would empty the list, so the one entry still there afterwards proves that it
    // did not run.
    popup.on_component_changed = [&](std::size_t, float, bool) { parts.clear(); };
    popup.set_on_color_changed([&](float, float, float, bool) { ++main_reports; });
    popup.handle_row(0, 0.5f, true);
    EXPECT_EQ(main_reports, 1);
    EXPECT_EQ(parts.size(), 1u);
    // Rows the popup sets itself report nothing.
    popup.suppress_notifications = true;
    // With the flag raised by hand, the row change is treated as the popup's own and main_reports
    // stays at 1.
    popup.handle_row(0, 0.1f, true);
    EXPECT_EQ(main_reports, 1);
}

TEST_F(popup_fixture, save_load_close_buttons) {
    int saves = 0, loads = 0;
    popup.on_save = [&] { ++saves; };
    popup.on_load = [&] { ++loads; };
    popup.show_at(100, 60);
    frame();
    auto [sx, sy] = centre_of(popup.save_button);
    click(ui, manager, sx, sy);
    auto [lx, ly] = centre_of(popup.load_button);
    click(ui, manager, lx, ly);
    // Counted before closing: each button fires its own callback once, and the popup is still open
    // for the next click.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(loads, 1);
    auto [cx, cy] = centre_of(popup.close_button);
    // No callback is set for closing; the button hides the panel by itself.
    click(ui, manager, cx, cy);
    EXPECT_FALSE(popup.panel->visible);
}

TEST_F(popup_fixture, open_popup_golden) {
    popup.set_color("", 0.3f, 0.7f, 0.8f);
    popup.show_at(14, 14);
    frame();
    auto [x, y] = screen_position({popup.panel, window});
    EXPECT_EQ(x, 20.0f);  // window padding 6
    // In bands of 54 rows: a golden image holds at most 64 KiB of pixels.
    for (int band = 0; band * 54 < 244; ++band) {
        // A band of 54 rows takes 300 * 54 * 4 = 64800 bytes, just under 65536; 55 rows would not
        // fit. The tops are 0, 54, 108, 162 and 216, and the last band has the remaining 28 rows.
        const int top = band * 54, rows = std::min(54, 244 - top);
        expect_golden(*crop(*ui.surface.get(), int(x), int(y) + top, 300, rows),
                      "color_popup_open_hsv_band_" + std::to_string(band));
    }
}

TEST(popup_unbuilt, every_call_is_a_no_op_and_detach_forgets) {
    eg::texture_color_popup_component popup;
    popup.show_at(1, 2);
    popup.hide();
    popup.set_visible(true);
    popup.set_font(nullptr);
    popup.set_color("x", 0.5f, 0.5f, 0.5f);
    popup.set_mode(1);
    popup.handle_row(0, 10.0f, true);
    popup.layout({0, 0, 10, 10});
    popup.update();
    popup.detach();
    // Without controls set_color still stores the colour; it merely has nothing to show it in.
    EXPECT_EQ(popup.hue, 0.5f);

    gui::gui_panel window;
    eg::texture_color_popup_component built;
    built.build(window, {});
    // Kept aside because detach clears the popup's own pointer. The window owns the panel, so this
    // one stays valid.
    gui::gui_panel* panel = built.panel;
    built.detach();
    EXPECT_EQ(built.panel, nullptr);
    EXPECT_EQ(built.parent, nullptr);
    EXPECT_EQ(built.row_sliders[0], nullptr);
    // The detached popup has no panel to reach, so neither of these calls may show the one left in
    // the window.
    built.set_visible(true);
    built.show_at(5, 5);
    EXPECT_FALSE(panel->visible);  // the controls stay in the window as they were
    EXPECT_EQ(window.children.back().control.get(), panel);
}

}  // namespace
