/*
 * Exercises the CSG tuning window, where each of four parameters has a caption, a slider and a
 * value box that must agree. Values enter through set_values and leave through read_fields, a
 * committed box or a moved slider; the last two also report the full set to a callback. Three
 * sliders work on base-10 logarithms while their boxes show plain values, and the depth slider is
 * linear. The fixture records each report as text, so the tests can compare short strings.
 */
#include "engine/gui/mesh_editor/mesh_csg_tuning_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "gui/gui_button.h"
#include "gui/gui_label.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;
using renderer::csg::tuning_parameters;

// The arguments follow the order of the boxes and sliders, index 0 to 3.
tuning_parameters tuning(float eps, float min_area, std::int32_t depth, float cut_eps) {
    tuning_parameters t;
    t.eps = eps;
    t.min_area = min_area;
    t.max_depth = depth;
    t.cut_eps = cut_eps;
    return t;
}

// Six significant digits hide float noise, so 1e-5f prints as 1e-05. A test that needs the exact
// value compares the floats themselves.
std::string text_of(const tuning_parameters& t) {
    return fmt::format("{:.6g} {:.6g} {} {:.6g}", t.eps, t.min_area, t.max_depth, t.cut_eps);
}

std::string boxes_of(const mesh_csg_tuning_component& c) {
    return fmt::format("{} {} {} {}", c.value_boxes[0]->text, c.value_boxes[1]->text, c.value_boxes[2]->text,
                       c.value_boxes[3]->text);
}

// Four significant digits are enough for logarithms: log10(3e-6) = -5.5229 prints as -5.523.
std::string sliders_of(const mesh_csg_tuning_component& c) {
    return fmt::format("{:.4g} {:.4g} {:.4g} {:.4g}", c.sliders[0]->value, c.sliders[1]->value, c.sliders[2]->value,
                       c.sliders[3]->value);
}

// The rig is declared before the component, so its window exists when build runs and is destroyed
// after the component.
struct tuning_fixture : ::testing::Test {
    panel_rig rig;
    mesh_csg_tuning_component c;
    std::vector<std::string> reports;
    tuning_fixture() {
        c.build(*rig.window);
        c.set_on_change([this](const tuning_parameters& t) { reports.push_back(text_of(t)); });
    }
};

TEST_F(tuning_fixture, BuildMakesAHiddenWindow) {
    ASSERT_NE(c.panel, nullptr);
    EXPECT_EQ(c.parent, rig.window);
    EXPECT_EQ(child_position(*rig.window, c.panel), (std::pair<float, float>{760.0f, 84.0f}));
    EXPECT_EQ((std::array<float, 4>{c.panel->w, c.panel->h, c.panel->min_width, c.panel->min_height}),
              (std::array<float, 4>{320.0f, 274.0f, 320.0f, 274.0f}));
    EXPECT_EQ(c.panel->padding, 8.0f);
    EXPECT_EQ(c.panel->background, (std::array<std::uint8_t, 4>{10, 10, 14, 248}));
    EXPECT_EQ(c.panel->border_color, (std::array<std::uint8_t, 4>{120, 150, 180, 255}));
    EXPECT_FALSE(c.panel->resizable);
    EXPECT_TRUE(c.panel->movable);
    EXPECT_FALSE(c.panel->scrollable);
    EXPECT_EQ(c.panel->title, "CSG TUNING");
    EXPECT_FALSE(c.panel->visible);

    struct row {
        const char* label;
        float min, max, y;
    };
    // Rows are 48 apart, and the slider ranges set the limits of the parameters: -6 to -2 means
    // 1e-06 to 0.01, -8 to -3 means 1e-08 to 0.001, and the depth runs from 1 to 10 directly.
    const row rows[] = {{"Boundary Epsilon", -6, -2, 18},
                        {"Min Fragment Area (log10)", -8, -3, 66},
                        {"Max Refine Depth", 1, 10, 114},
                        {"Cut Segment Epsilon", -6, -2, 162}};
    for (std::size_t i = 0; i < 4; ++i) {
        // The caption above the slider and its box, drawn by a label of its own.
        const toolkit::gui_label* caption = c.captions[i];
        EXPECT_EQ(caption->text(), rows[i].label);
        EXPECT_EQ(child_position(*c.panel, caption), (std::pair<float, float>{10.0f, rows[i].y - 2.0f}));
        const toolkit::gui_slider* s = c.sliders[i];
        EXPECT_EQ(s->label, "");
        EXPECT_EQ((std::array<float, 2>{s->min_value, s->max_value}), (std::array<float, 2>{rows[i].min, rows[i].max}));
        EXPECT_TRUE(s->clamp_to_range);
        EXPECT_EQ(child_position(*c.panel, s), (std::pair<float, float>{10.0f, rows[i].y + 14.0f}));
        EXPECT_EQ((std::array<float, 2>{s->w, s->h}), (std::array<float, 2>{220.0f, 28.0f}));
        const toolkit::gui_input_box* b = c.value_boxes[i];
        EXPECT_EQ(child_position(*c.panel, b), (std::pair<float, float>{236.0f, rows[i].y + 14.0f}));
        EXPECT_EQ((std::array<float, 2>{b->w, b->h}), (std::array<float, 2>{74.0f, 24.0f}));
        EXPECT_EQ(b->input_mode, 1);
    }
    EXPECT_EQ(child_position(*c.panel, c.reset_button), (std::pair<float, float>{10.0f, 208.0f}));
    EXPECT_EQ(c.reset_button->text, "Reset");
    EXPECT_EQ((std::array<float, 2>{c.reset_button->w, c.reset_button->h}), (std::array<float, 2>{96.0f, 24.0f}));
}

TEST_F(tuning_fixture, SetValuesShowsRealValuesAndLogarithms) {
    struct shown_case {
        tuning_parameters values;
        const char* boxes;
        const char* sliders;
    };
    // The boxes show the values as given, while the sliders stop at their ends: 1e-7 would be -7
    // but sits at -6, 0.5 sits at -2, and depths 0 and 11 sit at 1 and 10. A zero area has no
    // logarithm and goes to the lower end, -8.
    const shown_case cases[] = {
        {tuning(1e-5f, 1e-5f, 4, 1e-5f), "1e-05 1e-05 4 1e-05", "-5 -5 4 -5"},
        {tuning(1e-7f, 0.0f, 0, 0.5f), "1e-07 0 0 0.5", "-6 -8 1 -2"},
        {tuning(0.001f, 1e-4f, 11, 3e-6f), "0.001 0.0001 11 3e-06", "-3 -4 10 -5.523"},
    };
    for (const shown_case& s : cases) {
        c.set_values(s.values);
        EXPECT_EQ(boxes_of(c), s.boxes);
        EXPECT_EQ(sliders_of(c), s.sliders);
        // The committed text follows the shown text, so a box that was just filled does not look
        // like one with uncommitted typing.
        EXPECT_EQ(c.value_boxes[0]->committed_text, c.value_boxes[0]->text);
    }
    // Values set from outside are not reported; only the user's changes are.
    EXPECT_TRUE(reports.empty());
}

TEST_F(tuning_fixture, ReadFieldsClampsEachBoxOnItsOwn) {
    struct read_case {
        std::array<const char*, 4> texts;
        const char* read;
    };
    // Each parameter has a different fallback, so a value taken from the wrong one would show.
    const tuning_parameters base = tuning(2e-5f, 3e-5f, 5, 4e-5f);
    // Numbers out of range are clamped: 0.5 becomes 0.01 and -3 becomes depth 1. Empty text,
    // words, nan, inf and numbers too large for the type keep the base value and are not clamped.
    // Spaces before a number and text after it are ignored, and a depth of 7.9 is cut to 7.
    const read_case cases[] = {
        {{"0.5", "1", "15", "0"}, "0.01 0.001 10 1e-06"},
        {{"0", "1e-12", "0", "-1"}, "1e-06 1e-08 1 1e-06"},
        {{"", "abc", "-3", "  2e-3 tail"}, "2e-05 3e-05 1 0.002"},
        {{"nan", "inf", "99999999999", "1e99"}, "2e-05 3e-05 5 4e-05"},
        {{"3e-4", "", "7.9", ""}, "0.0003 3e-05 7 4e-05"},
    };
    for (const read_case& r : cases) {
        for (std::size_t i = 0; i < 4; ++i) c.value_boxes[i]->text = r.texts[i];
        EXPECT_EQ(text_of(c.read_fields(base)), r.read) << r.texts[0];
    }
}

// Values shown and not typed over are read back as they were: no six-digit rounding, no clamp.
TEST_F(tuning_fixture, UntouchedBoxesKeepTheirValues) {
    // Each of these would change if it were parsed from its box: 0.5 and 40 lie above the limits,
    // and the other two have more digits than the six a box shows.
    const tuning_parameters stored = tuning(0.5f, 1.23456789e-5f, 40, 1.0000001e-3f);
    c.set_values(stored);
    const tuning_parameters read = c.read_fields(c.values);
    EXPECT_EQ(read.eps, stored.eps);
    EXPECT_EQ(read.min_area, stored.min_area);
    EXPECT_EQ(read.max_depth, stored.max_depth);
    EXPECT_EQ(read.cut_eps, stored.cut_eps);
    // One box typed: only it changes, clamped.
    c.value_boxes[2]->text = "12";
    // The untouched 0.5 stays above its limit of 0.01 even though another box was edited.
    const tuning_parameters typed = c.read_fields(c.values);
    EXPECT_EQ(typed.max_depth, 10);
    EXPECT_EQ(typed.eps, 0.5f);
}

TEST_F(tuning_fixture, CommittedBoxesReadAllFourAndShowTheResult) {
    c.set_values(tuning(1e-5f, 1e-5f, 4, 1e-5f));
    c.panel->visible = true;
    // Committing one box reads all of them, so this text is taken along when box 0 is committed.
    c.value_boxes[3]->text = "0.003";  // typed, not committed
    rig.type_into(c.value_boxes[0], "0.5", c.panel);
    EXPECT_EQ(reports, (std::vector<std::string>{"0.01 1e-05 4 0.003"}));
    EXPECT_EQ(boxes_of(c), "0.01 1e-05 4 0.003");
    // The slider follows the clamped result, log10(0.01) = -2, and not the typed 0.5.
    EXPECT_EQ(c.sliders[0]->value, -2.0f);

    rig.type_into(c.value_boxes[0], "0", c.panel);
    EXPECT_EQ(c.value_boxes[0]->text, "1e-06");
    rig.type_into(c.value_boxes[2], "15", c.panel);
    EXPECT_EQ(c.value_boxes[2]->text, "10");
    // An emptied box keeps its parameter and gets its text back.
    rig.type_into(c.value_boxes[1], "", c.panel);
    EXPECT_EQ(c.value_boxes[1]->text, "1e-05");
    EXPECT_EQ(reports.back(), "1e-06 1e-05 10 0.003");
    EXPECT_EQ(text_of(c.values), "1e-06 1e-05 10 0.003");
}

TEST_F(tuning_fixture, SliderDragsSnapTheDepthAndReportEachMove) {
    c.set_values(tuning(1e-5f, 1e-5f, 4, 1e-5f));
    // The handler works from its argument. Depth is rounded to the nearest whole number, 6.4 to 6
    // and 6.5 to 7, and the slider itself is moved onto that number.
    c.sliders[2]->on_change(6.4f);
    EXPECT_EQ(c.values.max_depth, 6);
    EXPECT_EQ(c.sliders[2]->value, 6.0f);
    c.sliders[2]->on_change(6.5f);
    EXPECT_EQ(c.values.max_depth, 7);
    c.sliders[0]->on_change(-3.0f);
    c.sliders[1]->on_change(-7.0f);
    c.sliders[3]->on_change(-4.0f);
    // Five moves give five reports, each with the full set. The logarithms are turned back into
    // values: -3 gives 0.001 and -7 gives 1e-07.
    EXPECT_EQ(reports, (std::vector<std::string>{"1e-05 1e-05 6 1e-05", "1e-05 1e-05 7 1e-05",
                                                 "0.001 1e-05 7 1e-05", "0.001 1e-07 7 1e-05",
                                                 "0.001 1e-07 7 0.0001"}));
    EXPECT_EQ(boxes_of(c), "0.001 1e-07 7 0.0001");

    // A real drag of the depth slider to its right end.
    c.panel->visible = true;
    rig.frame();
    const toolkit::gui_slider* depth = c.sliders[2];
    const auto [sx, sy] = screen_position({depth, c.panel, rig.window});
    const toolkit::gui_slider::layout g = depth->geometry();
    // The geometry is in the same coordinates as the slider's own position, so that position is
    // subtracted before the screen position is added.
    const float y = sy + (g.centre_y - depth->y);
    // The drag starts in the middle of the track and ends 40 past its right end, so the depth must
    // stop at 10.
    drag(rig.ui, rig.manager, sx + (g.track_left + g.track_right) / 2 - depth->x, y, sx + g.track_right - depth->x + 40,
         y);
    EXPECT_EQ(c.values.max_depth, 10);
    EXPECT_EQ(c.value_boxes[2]->text, "10");
}

TEST_F(tuning_fixture, ResetAndClose) {
    int resets = 0, closes = 0;
    c.on_reset = [&] { ++resets; };
    c.set_on_close([&] { ++closes; });
    c.set_values(tuning(1e-3f, 1e-3f, 2, 1e-3f));
    c.panel->visible = true;
    // Clicked where it is drawn: the whole button lies inside the window.
    rig.frame();
    const auto [bx, by] = screen_position({c.reset_button, c.panel, rig.window});
    const auto [px, py] = screen_position({c.panel, rig.window});
    // The button's lower edge must not pass the window's, or part of it could not be clicked.
    EXPECT_LE(by + c.reset_button->h, py + c.panel->h);
    click(rig.ui, rig.manager, bx + c.reset_button->w / 2, by + c.reset_button->h / 2);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(text_of(c.values), "0.001 0.001 2 0.001");  // the editor puts the defaults back, not the panel
    c.panel->on_close();
    EXPECT_FALSE(c.panel->visible);
    EXPECT_EQ(closes, 1);
    // Neither setting the values nor Reset nor closing goes through the change callback.
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
