// The texture parameter panel: filling rows by kind, the 40 slots of the sky, untouched rows given back
// exactly as loaded, edits by slider, typed number and dropdown, by-name reads and adjustments, and the
// wheel over the rows.

#include "engine/gui/asset_editors/texture_parameter_component.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/gui/components/editor_test_util.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
namespace engine = velmar::gamedev::engine;
using namespace editor_test;
using P = engine::parameter;

// The bounds and value are floats even for an integer row; the flag alone decides that it is shown
// and collected as a whole number.
eg::texture_parameter_row float_row(const char* name, float lo, float hi, float v, bool integer = false) {
    eg::texture_parameter_row r;
    r.name = name;
    r.min_value = lo;
    r.max_value = hi;
    r.value = v;
    r.integer = integer;
    return r;
}

const P* find(const engine::parameter_list& list, const std::string& name) { return engine::find_parameter(list, name); }

// The type is compared first, so an int 3 does not pass for a float 3.0, and the later get of a
// float cannot throw. Floats are compared by their bits, so a value that went through rounded
// display text would fail. A missing parameter counts as a mismatch.
bool same(const P* p, const P& expected) {
    if (!p || p->value.index() != expected.value.index()) return false;
    if (const auto* f = std::get_if<float>(&p->value))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(expected.value));
    return *p == expected;
}

// Members are destroyed in reverse order, so the panel goes before the manager that supplied its
// window. The vectors record callbacks in order, which lets a test check their sequence as well as
// their number.
struct parameter_fixture : ::testing::Test {
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::texture_parameter_component panel;
    std::vector<bool> commits;
    std::vector<std::size_t> colour_edits;
    int scrolled = 0;

    void SetUp() override {
        panel.on_value_changed = [this](bool commit) { commits.push_back(commit); };
        panel.on_edit_color = [this](std::size_t row) { colour_edits.push_back(row); };
        panel.on_scrolled = [this] { ++scrolled; };
        panel.build(*window, {});
    }
    engine::parameter_list collect() {
        // A failed collect is recorded without stopping the test, since a fatal assertion cannot
        // be used in a function that returns a value.
        engine::parameter_list out;
        EXPECT_TRUE(panel.collect_parameters(out));
        return out;
    }
};

TEST_F(parameter_fixture, builds_forty_hidden_slots_and_a_wheel_area) {
    for (std::size_t i = 0; i < eg::texture_parameter_component::slot_count; ++i) {
        // Fatal, so that a slot that was not built ends the test before the lines below
        // dereference its controls.
        ASSERT_NE(panel.labels[i], nullptr);
        EXPECT_FALSE(panel.sliders[i]->visible);
        EXPECT_EQ(panel.value_fields[i]->input_mode, 1);
        EXPECT_EQ(panel.edit_buttons[i]->text, "Edit");
        EXPECT_EQ(panel.swatches[i]->w, 46.0f);
    }
    EXPECT_EQ(child_position(*window, panel.scroll_area), (std::pair{0.0f, 176.0f}));
    EXPECT_EQ(panel.scroll_area->w, 400.0f);
    EXPECT_TRUE(panel.scroll_area->visible);
}

TEST_F(parameter_fixture, every_sky_row_has_controls_and_comes_back_as_stored) {
    const std::vector<eg::texture_parameter_row> rows = eg::build_texture_parameter_rows("texture.procedural.sky");
    ASSERT_EQ(rows.size(), 40u);
    // The values are picked to expose any loss: a float with more digits than the field shows, and
    // a time of day of 30, beyond the slider's limit of 24. They must come back from the stored
    // list, not from the controls.
    const engine::parameter_list stored = {P{"post_warp_mode", 2}, P{"post_bump_y", 0.123456789f},
                                           P{"post_pinch_strength", 0.3f}, P{"time_of_day", 30.0f}};
    panel.set_rows(rows, stored);
    EXPECT_TRUE(panel.labels[39]->visible);
    EXPECT_EQ(panel.labels[39]->text(), "post_warp_mode");
    EXPECT_TRUE(panel.choice_dropdowns[39]->visible);
    EXPECT_EQ(panel.choice_dropdowns[39]->selected_index, 2);
    EXPECT_EQ(panel.value_text(39), "2");
    const engine::parameter_list out = collect();
    for (const P& p : stored) EXPECT_TRUE(same(find(out, p.name), p)) << p.name;  // unrounded, unclamped
    EXPECT_EQ(panel.sliders[0]->value, 24.0f);                                      // the slider shows it clamped

    // Safe Tile's adjustments reach the last rows too.
    std::vector<std::string> changes;
    // The target is a float but the dropdown row is collected as an int again. Both calls append
    // to the same list, so it holds the two changes in call order.
    EXPECT_TRUE(panel.adjust_parameter("post_warp_mode", 1.0f, &changes));
    EXPECT_TRUE(panel.adjust_parameter("post_pinch_strength", 0.0f, &changes));
    EXPECT_EQ(changes, (std::vector<std::string>{"post_warp_mode 2->1", "post_pinch_strength 0.3->0"}));
    const engine::parameter_list after = collect();
    EXPECT_TRUE(same(find(after, "post_warp_mode"), P{"post_warp_mode", 1}));
    EXPECT_TRUE(same(find(after, "post_pinch_strength"), P{"post_pinch_strength", 0.0f}));
    // Adjusting two rows must not disturb a third, which still returns its stored bits.
    EXPECT_TRUE(same(find(after, "post_bump_y"), P{"post_bump_y", 0.123456789f}));
}

TEST_F(parameter_fixture, set_rows_resolves_values_by_row_kind) {
    eg::texture_parameter_row choice = eg::make_sky_mode_row(1.0f);
    // One row for each way of resolving a value: plain float, integer with a fractional default,
    // equal bounds, an int stored for a float row, a float stored for an integer row, a dropdown
    // and a colour.
    const std::vector<eg::texture_parameter_row> rows = {
        float_row("f", 0, 10, 1.5f),          float_row("i", 0, 10, 4.7f, true), float_row("fixed", 5, 5, 5),
        float_row("from_int", 0, 10, 0),      float_row("half", 0, 10, 0, true), choice,
        eg::make_texture_color_row("Tint", "tint", 0.1f, 0.2f, 0.3f),
    };
    panel.set_rows(rows, {});
    EXPECT_EQ(panel.value_fields[0]->text, "1.5");
    EXPECT_EQ(panel.value_fields[1]->text, "4");  // an integer default is truncated
    // Equal bounds of 5 and 5 are widened by one to 5 and 6, so the slider has a range to move in.
    EXPECT_EQ(panel.sliders[2]->min_value, 5.0f);
    EXPECT_EQ(panel.sliders[2]->max_value, 6.0f);
    EXPECT_TRUE(panel.choice_dropdowns[5]->visible);
    EXPECT_FALSE(panel.sliders[5]->visible);
    EXPECT_TRUE(panel.swatches[6]->visible);
    EXPECT_TRUE(panel.edit_buttons[6]->visible);
    // Seven rows fill slots 0 to 6, so slot 7 is the first that must stay hidden.
    EXPECT_FALSE(panel.labels[7]->visible);
    EXPECT_FALSE(panel.swatches[7]->visible);

    // A colour row reads three parameters, its name plus _h, _s and _v, and each resolves
    // separately: tint_s accepts an int, while the string in tint_v leaves the default 0.3. A
    // stored 2.5 for an integer row is rounded to 3, unlike an integer default, which is
    // truncated.
    panel.set_rows(rows, {P{"from_int", 3}, P{"half", 2.5f}, P{"f", std::string("x")}, P{"tint_h", 0.75f},
                          P{"tint_s", 1}, P{"tint_v", std::string("no")}, P{choice.name, 12345}});
    EXPECT_EQ(panel.value_fields[3]->text, "3");
    EXPECT_EQ(panel.value_fields[4]->text, "3");
    EXPECT_EQ(panel.sliders[4]->value, 3.0f);
    EXPECT_EQ(panel.value_fields[0]->text, "1.5");  // a string counts as no value
    // 12345 matches no option, so the dropdown shows the first one, yet the untouched row still
    // gives back 12345 below.
    EXPECT_EQ(panel.choice_dropdowns[5]->selected_index, 0);
    EXPECT_EQ(panel.rows[6].hue, 0.75f);
    EXPECT_EQ(panel.rows[6].saturation, 1.0f);
    EXPECT_EQ(panel.rows[6].brightness, 0.3f);
    EXPECT_EQ(panel.swatches[6]->hue, 0.75f);
    // Filling the rows is not an edit, so it must not reach the value callback.
    EXPECT_TRUE(commits.empty());

    // Untouched rows give back what they were filled from, types included; defaults come back exactly.
    const engine::parameter_list out = collect();
    EXPECT_TRUE(same(find(out, "half"), P{"half", 2.5f}));
    EXPECT_TRUE(same(find(out, "from_int"), P{"from_int", 3}));
    EXPECT_TRUE(same(find(out, "f"), P{"f", 1.5f}));
    EXPECT_TRUE(same(find(out, "i"), P{"i", 4}));
    EXPECT_TRUE(same(find(out, choice.name), P{choice.name, 12345}));
    EXPECT_TRUE(same(find(out, "tint_s"), P{"tint_s", 1}));
    EXPECT_TRUE(same(find(out, "tint_v"), P{"tint_v", 0.3f}));
    // Six single-value rows and three values for the colour make nine, which puts tint_h at index
    // 6.
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[6].name, "tint_h");  // row order, a colour's three in h, s, v order
}

TEST_F(parameter_fixture, edits_report_commits_and_collect_what_is_shown) {
    panel.set_rows({float_row("f", 0, 1, 0), float_row("n", 0, 10, 0, true), eg::make_sky_mode_row(0.0f)},
                   {P{"f", 0.123456789f}, P{"n", 2}});
    // The control's value is set and its callback called by hand, as a drag would. The integer row
    // rounds 7.6 to 8 for the field; the drag step reports false and the release true.
    panel.sliders[1]->set_value(7.6f);  // a drag step
    panel.sliders[1]->on_change(7.6f);
    EXPECT_EQ(panel.value_fields[1]->text, "8");
    panel.sliders[1]->on_release(7.6f);
    EXPECT_EQ(commits, (std::vector<bool>{false, true}));
    engine::parameter_list out = collect();
    EXPECT_TRUE(same(find(out, "n"), P{"n", 8}));
    EXPECT_TRUE(same(find(out, "f"), P{"f", 0.123456789f}));

    // Typed numbers: the leading number counts; nan, inf and text leave the slider; each commits.
    struct typed_case {
        const char* text;
        float slider;
    };
    // The cases run in order on one row, so each expected slider value may come from an earlier
    // case: 0.5 is set by "  0.5x" and must survive the three rejected texts. 7 is clamped to the
    // upper bound 1, and the empty text then leaves that 1.
    const typed_case cases[] = {{"0.25", 0.25f}, {"  0.5x", 0.5f}, {"nan", 0.5f}, {"inf", 0.5f}, {"abc", 0.5f},
                                {"7", 1.0f},     {"", 1.0f}};
    for (const typed_case& c : cases) {
        // Cleared for each case, so that exactly one commit is seen per typed text, rejected texts
        // included.
        commits.clear();
        panel.value_fields[0]->text = c.text;
        panel.value_fields[0]->commit_text();
        EXPECT_EQ(panel.sliders[0]->value, c.slider) << c.text;
        EXPECT_EQ(commits, (std::vector<bool>{true})) << c.text;
    }
    out = collect();
    // Once edited, the row gives what the slider shows instead of the stored 0.123456789.
    EXPECT_TRUE(same(find(out, "f"), P{"f", 1.0f}));

    // The index is set before the callback runs by hand. What is collected is the option's value
    // at that index, not the index itself.
    panel.choice_dropdowns[2]->selected_index = 2;
    panel.choice_dropdowns[2]->on_change(2);
    out = collect();
    EXPECT_TRUE(same(find(out, panel.rows[2].name), P{panel.rows[2].name, panel.rows[2].option_values[2]}));
}

TEST_F(parameter_fixture, adjust_parameter_clamps_reports_and_skips_small_changes) {
    panel.set_rows(eg::build_texture_parameter_rows("texture.procedural.checkerboard"), {P{"post_warp_mode", 0}});
    std::vector<std::string> changes;
    struct adjust_case {
        const char* name;
        float target;
        bool changed;
        const char* line;
    };
    // State carries from one case to the next. 1.4 rounds to option 1, so asking for 1.0 next
    // changes nothing. 1.7 is clamped to 1, and 0.99995 is then too close to count. Targets that
    // are not finite are refused before clamping; otherwise minus infinity would move the angle to
    // its lower bound.
    const adjust_case cases[] = {
        {"post_warp_mode", 1.4f, true, "post_warp_mode 0->1"},
        {"post_warp_mode", 1.0f, false, nullptr},
        {"post_warp_mode", 7.0f, false, nullptr},  // not an option
        {"color_a_v", 1.7f, true, "color_a_v 0->1"},
        {"color_a_v", 0.99995f, false, nullptr},
        {"post_rotate_angle", 500.0f, true, "post_rotate_angle 0->180"},
        {"post_rotate_angle", 180.00005f, false, nullptr},
        {"post_rotate_angle", std::numeric_limits<float>::quiet_NaN(), false, nullptr},
        {"post_rotate_angle", -std::numeric_limits<float>::infinity(), false, nullptr},
        {"grid_cells", 12.4f, true, "grid_cells 8->12.4"},
        {"no_such_row", 1.0f, false, nullptr},
    };
    for (const adjust_case& c : cases) {
        changes.clear();
        EXPECT_EQ(panel.adjust_parameter(c.name, c.target, &changes), c.changed) << c.name << " " << c.target;
        // A null line stands for an empty list: a call that changes nothing must add no text.
        EXPECT_EQ(changes, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.name;
    }
    EXPECT_EQ(panel.choice_dropdowns.back(), panel.choice_dropdowns[39]);
    // The warp mode is the last of the 13 checkerboard rows, so its slot is 12; the other dropdown
    // slots up to 39 are unused here.
    const std::size_t warp = panel.rows.size() - 1;
    EXPECT_EQ(panel.choice_dropdowns[warp]->selected_index, 1);
    // Adjusting color_a_v has to update both the row's brightness and the swatch that displays it.
    EXPECT_EQ(panel.rows[1].brightness, 1.0f);
    EXPECT_EQ(panel.swatches[1]->value, 1.0f);
    // The field shows 12 although the change line reported 12.4.
    EXPECT_EQ(panel.value_fields[0]->text, "12");
    EXPECT_FLOAT_EQ(panel.read_float("post_rotate_angle", -1), 180.0f);
    EXPECT_EQ(panel.read_float("post_warp_mode", -1), 1.0f);
    // An unknown name returns the fallback passed in.
    EXPECT_EQ(panel.read_float("missing", -1), -1.0f);
    // Adjustments made by name do not call the value callback, so a caller that needs to react
    // must do so itself.
    EXPECT_TRUE(commits.empty());
    EXPECT_TRUE(panel.adjust_parameter("grid_cells", 3.0f, nullptr));  // no change list wanted
}

TEST_F(parameter_fixture, wheel_scrolls_never_above_the_top) {
    panel.scroll_area->set_size(100, 100);
    ui_driver ui(200, 300);
    struct wheel_case {
        float start;
        float wheel;
        float offset;
    };
    // One wheel unit moves the offset by 28, and a positive wheel moves towards the top: 0 + 2 *
    // 28 = 56 and 100 - 14 = 86. 10 - 28 would be -18 and stops at 0.
    for (const wheel_case& c : {wheel_case{10, 1, 0}, wheel_case{0, -2, 56}, wheel_case{100, 0.5f, 86}}) {
        panel.scroll_offset = c.start;
        ui.move(50, 200);
        ui.mouse.wheel_y = c.wheel;
        // Placed here, the 100 by 100 area spans 176 to 276 vertically, so the pointer at (50,
        // 200) is inside it.
        panel.scroll_area->x = 0;
        panel.scroll_area->y = 176;
        ui.frame_of(*panel.scroll_area);
        EXPECT_EQ(panel.scroll_offset, c.offset);
    }
    // The step that was cut off at the top is reported like the other two.
    EXPECT_EQ(scrolled, 3);
    ui.move(150, 20);  // outside
    ui.mouse.wheel_y = 1;
    ui.frame_of(*panel.scroll_area);
    EXPECT_EQ(scrolled, 3);
}

TEST_F(parameter_fixture, colour_slots_report_their_row_and_hiding_covers_every_slot) {
    panel.set_rows(eg::build_texture_parameter_rows("texture.procedural.checkerboard"), {});
    // The edit button and the swatch share one callback, and each passes the index of its own row.
    panel.edit_buttons[2]->on_click();
    panel.swatches[1]->on_click();
    EXPECT_EQ(colour_edits, (std::vector<std::size_t>{2, 1}));
    panel.set_visible(false);
    EXPECT_FALSE(panel.scroll_area->visible);
    EXPECT_FALSE(panel.labels[0]->visible);
    EXPECT_FALSE(panel.swatches[1]->visible);
    // Detaching clears the control pointers but keeps the rows, so setting a value afterwards has
    // to cope with null controls, and all 13 rows are still there.
    panel.detach();
    EXPECT_EQ(panel.sliders[0], nullptr);
    EXPECT_EQ(panel.scroll_area, nullptr);
    panel.set_value(0, 3.0f);  // nothing to show it in
    EXPECT_EQ(panel.rows.size(), 13u);
}

}  // namespace
