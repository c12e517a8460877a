// The texture source panel (filling, collecting, the template handler) and the left column's layout:
// source rows, colour-cell pairing, columns, scroll clamp and rows hidden out of view.

#include "engine/gui/asset_editors/texture_panel_layout.h"
#include "engine/gui/asset_editors/texture_source_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/asset_editors/texture_parameter_component.h"
#include "engine/gui/components/editor_test_util.h"
#include "engine/gui/components/texture_color_swatch_control.h"
#include "engine/gui/components/texture_template_catalog.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"

namespace {

namespace eg = velmar::gamedev::engine::gui;
using namespace editor_test;

// Builds the source panel in a bare window and logs its three callbacks as strings in one list, so
// a test can check which ones fired and in what order.
struct source_fixture : ::testing::Test {
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::texture_source_component source;
    std::vector<std::string> calls;

    void SetUp() override {
        source.build(*window, {});
        std::vector<std::string> names;
        // Names and ids are pushed in step, because a dropdown index is turned into a template id
        // by looking up the same index in template_ids.
        for (const eg::texture_template_entry& e : eg::texture_template_catalog()) {
            names.push_back(e.display_name);
            source.template_ids.push_back(e.id);
        }
        source.template_dropdown->set_options(names);
        source.on_changed = [this] { calls.push_back("changed"); };
        source.on_template_changed = [this](const std::string& id) { calls.push_back("template " + id); };
        source.on_browse = [this] { calls.push_back("browse"); };
    }
};

TEST_F(source_fixture, set_source_fills_silently_and_collect_reads_back) {
    // The values run id, name, template id, path, width, height. An empty id shows as "<auto>",
    // and "texture.file" selects index 0.
    source.set_source({"", "Bricks", "texture.file", "a/b.png", 640, 480});
    EXPECT_EQ(source.id_value_label->text(), "<auto>");
    EXPECT_EQ(source.template_dropdown->selected_index, 0);
    EXPECT_EQ(source.width_field->text, "640");
    // The fill sets text and committed_text together, so a filled field holds no pending edit.
    EXPECT_EQ(source.width_field->committed_text, "640");
    EXPECT_TRUE(calls.empty());
    // With true the caller's id is used. With false, further down, the same "tex7" is ignored in
    // favour of the fixed preview id.
    eg::texture_source_fields f = source.collect_source(true, "tex7");
    EXPECT_EQ(f.id, "tex7");
    EXPECT_EQ(f.name, "Bricks");
    EXPECT_EQ(f.template_id, "texture.file");
    EXPECT_EQ(f.path, "a/b.png");
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(source.collect_source(false, "tex7").id, "__texture_editor_preview");

    // An id outside the catalog gets an entry of its own and reads back unchanged, never as the
    // checkerboard; the next fill takes the entry away again.
    const std::size_t catalog = source.template_ids.size();
    source.set_source({"tex1", "", "texture.marble_tileable", "", 1, 1});
    EXPECT_EQ(source.id_value_label->text(), "tex1");
    // The extra entry is appended, so its index equals the old catalog size and the indices of the
    // catalog entries do not shift.
    EXPECT_EQ(source.template_dropdown->selected_index, static_cast<int>(catalog));
    EXPECT_EQ(source.template_dropdown->items.back().label, "texture.marble_tileable (not in catalog)");
    EXPECT_TRUE(source.keeps_unknown_template());
    EXPECT_EQ(source.collect_source(true, "").template_id, "texture.marble_tileable");
    // A second unknown id replaces the first entry, so the list stays at catalog + 1 and does not
    // grow with each fill.
    source.set_source({"tex1", "", "texture.old_noise", "", 1, 1});
    EXPECT_EQ(source.template_ids.size(), catalog + 1);
    EXPECT_EQ(source.collect_source(true, "").template_id, "texture.old_noise");
    // The answer follows the selection, not the list: the extra entry is still present here, yet
    // keeps_unknown_template turns false once a catalog index is selected.
    source.template_dropdown->selected_index = 5;  // a pick from the catalog
    EXPECT_FALSE(source.keeps_unknown_template());
    EXPECT_EQ(source.selected_template_id(), "texture.procedural.plasma");
    // Filling with a known id must shorten template_ids and the dropdown items together, or their
    // indices would stop matching.
    source.set_source({"tex1", "", "texture.procedural.plasma", "", 1, 1});
    EXPECT_EQ(source.template_ids.size(), catalog);
    EXPECT_EQ(source.template_dropdown->items.size(), catalog);
    EXPECT_FALSE(source.keeps_unknown_template());

    struct size_case {
        const char* text;
        int size;
    };
    // Empty text means the default 1024, but text without a digit gives 0. Parsing skips a leading
    // space and stops at the first character that does not fit, so "12.5" is 12 and " 77px" is 77.
    // A number too large for int gives 0, and a negative one passes through unclamped.
    for (const size_case& c : {size_case{"", 1024}, size_case{"12.5", 12}, size_case{"-", 0}, size_case{".", 0},
                               size_case{" 77px", 77}, size_case{"99999999999", 0}, size_case{"-3", -3}}) {
        // Text is written without a commit, so this also shows that collect_source reads what is
        // typed at the moment.
        source.width_field->text = c.text;
        EXPECT_EQ(source.collect_source(true, "").width, c.size) << c.text;
    }
}

TEST_F(source_fixture, template_pick_reports_the_id_then_a_change) {
    // Assigning the index calls no handler, so the test plays a pick in two steps: the index
    // first, then on_change.
    source.template_dropdown->selected_index = 5;
    source.template_dropdown->on_change(5);
    // The template id goes out before the general change, so whoever handles "changed" has already
    // been told of the new template.
    EXPECT_EQ(calls, (std::vector<std::string>{"template texture.procedural.plasma", "changed"}));
    calls.clear();
    source.name_field->text = "Renamed";
    source.name_field->commit_text();
    // Browsing reports just "browse"; the "changed" before it comes from committing the name.
    source.browse_button->on_click();
    EXPECT_EQ(calls, (std::vector<std::string>{"changed", "browse"}));
    // Index 5 is still selected but now has no id behind it, so the lookup falls back to the
    // checkerboard instead of reading past the end.
    source.template_ids.clear();
    EXPECT_EQ(source.selected_template_id(), "texture.procedural.checkerboard");
    source.set_visible(false);
    EXPECT_FALSE(source.height_field->visible);
    // After detach there is no width field to read, and collect_source gives the same 1024 as for
    // an empty one.
    source.detach();
    EXPECT_EQ(source.collect_source(true, "x").width, 1024);
}

// Builds the source and parameter panels in one window and hands their controls to the layout
// function through request(). The controls live on between layout calls within a test, so a
// position or visibility left by one call can still be seen after the next.
struct layout_fixture : ::testing::Test {
    gui::gui_manager manager;
    gui::gui_panel* window = manager.add_panel();
    eg::texture_source_component source;
    eg::texture_parameter_component params;

    void SetUp() override {
        source.build(*window, {});
        params.build(*window, {});
    }
    // Rows of the given kinds ('p' plain, 'c' colour, 'h' choice) with their slot controls.
    eg::texture_panel_layout_request request(const std::string& kinds, bool editing = true, bool file = false) {
        eg::texture_panel_layout_request r;
        r.window = window;
        r.scroll_area = params.scroll_area;
        r.id_label = source.id_label;
        r.id_value_label = source.id_value_label;
        r.template_label = source.template_label;
        r.template_dropdown = source.template_dropdown;
        r.path_label = source.path_label;
        r.path_field = source.path_field;
        r.browse_button = source.browse_button;
        r.width_label = source.width_label;
        r.width_field = source.width_field;
        r.height_label = source.height_label;
        r.height_field = source.height_field;
        // Character i of kinds describes slot i of the parameter component, so the string must not
        // be longer than the number of slots; the longest used here is 20.
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            // The controls are given by position, so their order must match the members of the
            // entry struct. The flags are then set by name.
            eg::texture_parameter_layout_entry e{params.labels[i], params.value_fields[i], params.sliders[i],
                                                 params.choice_dropdowns[i], params.edit_buttons[i], params.swatches[i]};
            e.visible = true;
            e.plain = kinds[i] == 'p';
            e.colour = kinds[i] == 'c';
            e.choice = kinds[i] == 'h';
            r.entries.push_back(e);
        }
        // These sizes fix the numbers in the tests. With 10 free at each side, content runs from x
        // 10 to 380; two columns of 179 with 12 between them fill it, so the second starts at 10 +
        // 179 + 12 = 201.
        r.controls_width = 390;
        r.controls_top = 80;
        r.controls_height = 600;
        r.editing = editing;
        r.file_template = file;
        return r;
    }
    std::pair<float, float> at(const gui::gui_control* c) { return child_position(*window, c); }
};

TEST_F(layout_fixture, source_rows_follow_the_template_kind) {
    eg::layout_texture_editor_panels(request("", true, false));
    EXPECT_EQ(at(source.id_value_label), (std::pair{110.0f, 100.0f}));
    // 110 + 270 = 380, the right edge of the content.
    EXPECT_EQ(source.id_value_label->w, 270.0f);
    EXPECT_EQ(at(source.template_dropdown), (std::pair{110.0f, 130.0f}));
    EXPECT_EQ(at(source.width_field), (std::pair{72.0f, 162.0f}));
    EXPECT_EQ(at(source.height_label), (std::pair{204.0f, 166.0f}));
    EXPECT_EQ(source.height_field->w, 86.0f);
    EXPECT_TRUE(source.width_field->visible);
    EXPECT_FALSE(source.path_field->visible);
    EXPECT_EQ(at(params.scroll_area), (std::pair{10.0f, 210.0f}));

    eg::layout_texture_editor_panels(request("", true, true));
    EXPECT_TRUE(source.path_field->visible);
    EXPECT_TRUE(source.browse_button->visible);
    EXPECT_FALSE(source.width_field->visible);
    // The path row takes the same y of 162 as the size row, which it replaces. The field ends at
    // 110 + 196 = 306, 10 short of the browse button.
    EXPECT_EQ(at(source.path_field), (std::pair{110.0f, 162.0f}));
    EXPECT_EQ(source.path_field->w, 196.0f);
    EXPECT_EQ(at(source.browse_button), (std::pair{316.0f, 162.0f}));
    EXPECT_EQ(at(source.width_field), (std::pair{72.0f, 162.0f}));  // kept from before, hidden

    EXPECT_EQ(eg::layout_texture_editor_panels(request("pphc", false)), 0.0f);
    // The slot indices match the kinds string "pphc": 0 is plain, 2 a choice and 3 a colour, so a
    // control of each kind is checked.
    for (const gui::gui_control* c : std::initializer_list<const gui::gui_control*>{
             source.template_dropdown, source.id_label, params.scroll_area, params.labels[0], params.sliders[0],
             params.choice_dropdowns[2], params.swatches[3]})
        EXPECT_FALSE(c->visible);
    // Four cells make two per column, so cell 1 is at 210 + 50 = 260 and its slider 17 below that.
    EXPECT_EQ(at(params.sliders[1]), (std::pair{10.0f, 277.0f}));  // placed all the same
}

TEST_F(layout_fixture, cells_pair_colour_rows_and_fill_two_columns) {
    eg::layout_texture_editor_panels(request("ppppp"));
    // Three cells in the left column, two in the right; 50 apart from y 210.
    EXPECT_EQ(at(params.labels[0]), (std::pair{10.0f, 210.0f}));
    EXPECT_EQ(at(params.labels[2]), (std::pair{10.0f, 310.0f}));
    EXPECT_EQ(at(params.labels[3]), (std::pair{201.0f, 210.0f}));
    // Row 4 is second in the right column: 210 + 50, plus 17 from the label down to the slider.
    EXPECT_EQ(at(params.sliders[4]), (std::pair{201.0f, 277.0f}));
    EXPECT_EQ(params.sliders[4]->w, 179.0f);
    EXPECT_TRUE(params.sliders[4]->visible);
    EXPECT_FALSE(params.value_fields[4]->visible);
    EXPECT_EQ(params.value_fields[4]->w, 1.0f);

    eg::layout_texture_editor_panels(request("cccph"));
    // Cells (0, 1), (2), (3), (4): two per column.
    EXPECT_EQ(at(params.swatches[0]), (std::pair{10.0f, 227.0f}));
    // A pair splits the column into halves of (179 - 10) / 2 = 84.5, so the second swatch starts
    // at 10 + 84.5 + 10.
    EXPECT_EQ(at(params.swatches[1]), (std::pair{104.5f, 227.0f}));
    EXPECT_EQ(params.swatches[1]->w, 84.5f);
    EXPECT_EQ(at(params.swatches[2]), (std::pair{10.0f, 277.0f}));
    // Row 2 has no colour row after it to pair with, yet its swatch keeps the half width.
    EXPECT_EQ(params.swatches[2]->w, 84.5f);
    // Columns are split by cells, not rows: five rows make four cells, so row 3, the third cell,
    // opens the right column.
    EXPECT_EQ(at(params.labels[3]), (std::pair{201.0f, 210.0f}));
    EXPECT_TRUE(params.choice_dropdowns[4]->visible);
    EXPECT_FALSE(params.sliders[4]->visible);
    EXPECT_FALSE(params.edit_buttons[0]->visible);

    // The flags say which rows are colours. Pairing runs from the front, so the three colours at
    // 2, 3 and 4 become a pair and a single, while row 0 stays alone because row 1 is no colour.
    const std::vector<eg::texture_parameter_cell> cells = eg::texture_parameter_cells({true, false, true, true, true});
    // An assertion that stops the test, as the lines below index up to cells[3].
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_FALSE(cells[0].paired);
    EXPECT_TRUE(cells[2].paired);
    EXPECT_EQ(cells[2].first, 2u);
    EXPECT_EQ(cells[3].first, 4u);
}

TEST_F(layout_fixture, scroll_is_clamped_and_rows_out_of_view_hide) {
    eg::texture_panel_layout_request r = request(std::string(20, 'p'));
    r.scroll_offset = 100;
    // Twenty rows make ten per column, 500 high, in a view of 426, so the offset 100 is cut to 500
    // - 426 = 74.
    EXPECT_EQ(eg::layout_texture_editor_panels(r), 74.0f);
    EXPECT_EQ(params.scroll_area->h, 426.0f);
    r.scroll_offset = -5;
    EXPECT_EQ(eg::layout_texture_editor_panels(r), 0.0f);
    // NaN compares false with both bounds, so a bare std::clamp would hand it on and every row
    // position would become NaN.
    r.scroll_offset = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(eg::layout_texture_editor_panels(r), 0.0f);
    // With 74 scrolled: row 0 sits at 136, more than 50 above the top (210); row 9 at 586 is shown, and
    // an offset of 0 puts row 9 at 660, below 636 - 12.
    r.scroll_offset = 74;
    eg::layout_texture_editor_panels(r);
    EXPECT_FALSE(params.labels[0]->visible);
    // Row 1 sits at 186, just 24 above the top, so it stays visible although it is partly cut off.
    EXPECT_TRUE(params.labels[1]->visible);
    EXPECT_TRUE(params.labels[9]->visible);
    r.scroll_offset = 0;
    eg::layout_texture_editor_panels(r);
    // Visibility is worked out anew on each call, so a row hidden by the earlier scroll comes
    // back.
    EXPECT_TRUE(params.labels[0]->visible);
    EXPECT_FALSE(params.labels[9]->visible);
    // Row 19 is the tenth of the right column and shares the height of row 9, so its slider hides
    // too.
    EXPECT_FALSE(params.sliders[19]->visible);
}

}  // namespace
