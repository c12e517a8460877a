/*
 * Checks the panel component that shows a mesh primitive's parameters as rows of a label and a
 * text box, and turns typed text back into a stored parameter list. Each primitive id has an
 * ordered list of specs, and that order is also the order of the rows. sync_parameter_fields fills
 * the rows from a stored list and read_parameters carries the edits back, so a read only makes
 * sense after a sync: a row counts as typed when its text differs from what the sync showed. Row
 * tests need build to have put the controls into a window, while spec lookup and switch_primitive
 * work on a component that was never built.
 */
#include "engine/gui/mesh_editor/mesh_primitive_component.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/assets/template_registry.h"
#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;

// Turns a spec into one line of text, so a whole schema is compared with a single check and a
// failure prints readable lines. The float spec with range 0.1 to 5 and default 1 becomes "size
// float 0.1 5 1".
std::string spec_line(const primitive_parameter_spec& s) {
    return fmt::format("{} {} {} {} {}", s.name, s.integer ? "int" : "float", s.min, s.max, s.default_value);
}

// Keeps the order of the specs, so a reordered schema fails as well as a changed one. An id
// without specs gives an empty list.
std::vector<std::string> schema_of(std::string_view id) {
    std::vector<std::string> lines;
    for (const primitive_parameter_spec& s : primitive_parameter_specs(id)) lines.push_back(spec_line(s));
    return lines;
}

// The shown rows as "label=text"; hidden rows are left out.
std::vector<std::string> shown_rows(const mesh_primitive_component& c) {
    std::vector<std::string> rows;
    // Goes through all eight rows and not just those of the current schema, so a row left visible
    // from an earlier primitive turns up as an extra entry.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(c.parameter_labels[i]->visible, c.parameter_boxes[i]->visible) << i;
        if (c.parameter_boxes[i]->visible) {
            rows.push_back(c.parameter_labels[i]->text() + "=" + c.parameter_boxes[i]->text);
            // After a sync the committed text has to follow the text, or a row that was merely
            // filled would look like an edit still waiting to be committed.
            EXPECT_EQ(c.parameter_boxes[i]->committed_text, c.parameter_boxes[i]->text);
        }
    }
    return rows;
}

// A primitive and its stored list, and the rows they show.
struct show_case {
    const char* name;
    const char* primitive;
    // Kept in stored order, which may differ from the row order, and may hold a name twice or a
    // value of another kind than the spec asks for.
    parameter_list params;
    // In schema order, whatever the order of the stored list.
    std::vector<std::string> rows;
};

TEST(MeshPrimitivePanel, Schemas) {
    EXPECT_EQ(schema_of("cube"), (std::vector<std::string>{"size float 0.1 5 1", "segments_x int 1 32 1",
                                                            "segments_y int 1 32 1", "segments_z int 1 32 1"}));
    EXPECT_EQ(schema_of("torus"),
              (std::vector<std::string>{"major_radius float 0.1 4 0.6", "minor_radius float 0.05 2 0.2",
                                        "major_segments int 3 64 32", "minor_segments int 3 64 16"}));
    // Cylinder and cone are held to one expected list, so a change to the schema of one has to be
    // made to the other too.
    const std::vector<std::string> round{"radius float 0.05 4 0.5", "height float 0.1 6 1", "segments int 3 64 16",
                                         "horizontal_segments int 1 64 1"};
    EXPECT_EQ(schema_of("cylinder"), round);
    EXPECT_EQ(schema_of("cone"), round);
    EXPECT_EQ(schema_of("sphere"), (std::vector<std::string>{"radius float 0.05 4 0.5", "segments int 3 64 16",
                                                              "rings int 3 64 8"}));
    // Ids are matched with their case. An unknown id gives no specs instead of falling back to the
    // cube's.
    EXPECT_TRUE(schema_of("Cube").empty());
    EXPECT_TRUE(schema_of("").empty());

    for (const char* type : {"boolean_union", "boolean_subtract", "boolean_intersect"}) {
        EXPECT_TRUE(is_boolean_operator(type)) << type;
    }
    // Just the full lower-case names count: neither the prefix "boolean" nor the suffix "union" is
    // enough.
    for (const char* type : {"boolean", "union", "Boolean_union", "mesh_edit", ""}) {
        EXPECT_FALSE(is_boolean_operator(type)) << type;
    }

    const mesh_primitive_component c;
    EXPECT_EQ(c.primitive_index("cube"), 0);
    EXPECT_EQ(c.primitive_index("cone"), 3);
    EXPECT_EQ(c.primitive_index("sphere"), 4);
    // An unknown id gives index 0, the same as "cube", so the result alone can't tell whether the
    // id was found.
    EXPECT_EQ(c.primitive_index("Sphere"), 0);
    EXPECT_EQ(c.primitive_index("plane"), 0);
}

TEST(MeshPrimitivePanel, BuildPlacesTheRows) {
    panel_rig rig;
    mesh_primitive_component c;
    c.build(*rig.window);
    struct place {
        const toolkit::gui_control* control;
        float x, y, w, h;
        bool visible;
    };
    // Rows are 32 units apart: the box of row i is at y = 100 + 32 * i and its label 4 lower,
    // which puts row 7 at 324 and 328. The operand pair has the same place as the primitive pair,
    // so the two must not be visible together; after build it is the primitive pair that shows.
    const place places[] = {
        {c.primitive_caption, 0, 72, 90, 18, true},    {c.primitive_dropdown, 110, 68, 250, 24, true},
        {c.operand_caption, 0, 72, 90, 18, false},     {c.operand_dropdown, 110, 68, 250, 24, false},
        {c.parameter_labels[0], 0, 104, 100, 18, false}, {c.parameter_boxes[0], 110, 100, 100, 24, false},
        {c.parameter_labels[7], 0, 328, 100, 18, false}, {c.parameter_boxes[7], 110, 324, 100, 24, false},
    };
    for (const place& p : places) {
        // Stops the test on a missing control, since the checks below dereference it.
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(child_position(*rig.window, p.control), (std::pair<float, float>{p.x, p.y}));
        EXPECT_EQ(p.control->w, p.w);
        EXPECT_EQ(p.control->h, p.h);
        EXPECT_EQ(p.control->visible, p.visible);
    }
    EXPECT_EQ(c.primitive_caption->text(), "Primitive");
    EXPECT_EQ(c.operand_caption->text(), "Operand");
    EXPECT_FALSE(c.primitive_caption->draw_background);
    EXPECT_FALSE(c.parameter_labels[3]->draw_background);
    for (const toolkit::gui_dropdown* d : {c.primitive_dropdown, c.operand_dropdown}) {
        // The size is asserted before items 0 and 4 are indexed. Both dropdowns offer the same
        // five entries, with capitalised labels in place of the lower-case ids.
        ASSERT_EQ(d->items.size(), 5u);
        EXPECT_EQ(d->items[0].label, "Cube");
        EXPECT_EQ(d->items[4].label, "Sphere");
    }
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(c.parameter_boxes[i]->input_mode, 1);
        // Tab indices follow the rows from 1 to 8, so row 0 has 1 and row 7 has 8.
        EXPECT_EQ(c.parameter_boxes[i]->tab_index, static_cast<int>(i) + 1);
    }
}

TEST(MeshPrimitivePanel, ShowingTheFields) {
    panel_rig rig;
    mesh_primitive_component c;
    c.build(*rig.window);
    // Of two entries named radius the first wins, so 2 is shown and not 7. An integer row rounds a
    // float: 12.5 gives 13 and -2.5 gives -3, which is not raised to the spec's minimum of 1. A
    // string in a number row counts as absent, so rings shows its default 8. A float beyond the
    // int range stops at 2147483647, and a NaN size is shown as it is.
    const show_case cases[] = {
        {"torus defaults", "torus", {},
         {"major_radius=0.6", "minor_radius=0.2", "major_segments=32", "minor_segments=16"}},
        {"stored kinds converted", "sphere",
         {{"segments", 12.5f}, {"radius", 2}, {"rings", std::string("9")}, {"radius", 7.0f}},
         {"radius=2", "segments=13", "rings=8"}},
        {"halves away from zero, four digits", "cube",
         {{"segments_x", -2.5f}, {"size", 1.23456f}, {"segments_z", 7}},
         {"size=1.235", "segments_x=-3", "segments_y=1", "segments_z=7"}},
        {"cone as cylinder", "cone", {{"height", 1e-7f}},
         {"radius=0.5", "height=1e-07", "segments=16", "horizontal_segments=1"}},
        {"hostile floats", "cube", {{"size", std::numeric_limits<float>::quiet_NaN()}, {"segments_y", 1e30f}},
         {"size=nan", "segments_x=1", "segments_y=2147483647", "segments_z=1"}},
    };
    for (const show_case& s : cases) {
        // One component serves all cases, so each sync also has to clear up after the one before:
        // the sphere's three rows follow the torus's four, and the fourth must be hidden again.
        c.sync_parameter_fields(s.primitive, s.params);
        EXPECT_EQ(shown_rows(c), s.rows) << s.name;
        EXPECT_EQ(c.parameter_specs.size(), s.rows.size()) << s.name;
    }
    // An unknown id hides every row; hidden rows keep their old texts.
    c.sync_parameter_fields("torus", {});
    c.sync_parameter_fields("plane", {});
    EXPECT_TRUE(shown_rows(c).empty());
    EXPECT_TRUE(c.parameter_specs.empty());
    // Text in a box is therefore no sign that its row is in use; visibility and parameter_specs
    // decide that.
    EXPECT_EQ(c.parameter_boxes[0]->text, "0.6");
    EXPECT_EQ(c.parameter_labels[3]->text(), "minor_segments");
}

TEST(MeshPrimitivePanel, ReadingTheFields) {
    panel_rig rig;
    mesh_primitive_component c;
    c.build(*rig.window);
    struct read_case {
        const char* name;
        std::array<const char*, 4> texts;  // size, segments_x, segments_y, segments_z; shown: 1 1 1 1
        parameter_list expected;
        const char* refusal;  // "" when every typed row was taken
    };
    // Differs on purpose from the rows, which are synced from an empty list and all show 1.
    // segments_x is stored as a float and "keep" has no spec, so a write that should not happen, a
    // lost entry or a changed kind all become visible.
    const parameter_list before{{"segments_x", 3.0f}, {"keep", 1}, {"size", 2.0f}};
    // In the first case "4" replaces the float 3 by the int 4 in its old place, while segments_y
    // and segments_z are appended in schema order. "70" is above the spec's maximum of 32 but is
    // taken, since a count is refused only above 1024. " 2x" is read as 2: leading blanks and
    // trailing letters don't matter. A typed "2.9" is cut to 2, although showing a stored float
    // rounds it.
    const read_case cases[] = {
        {"typed rows read, kinds replaced in place",
         {"1.5", "4", "70", " 2x"},
         {{"segments_x", 4}, {"keep", 1}, {"size", 1.5f}, {"segments_y", 70}, {"segments_z", 2}},
         ""},
        {"empty rows are not typed", {"", "", "2.9", ""}, {{"segments_x", 3.0f}, {"keep", 1}, {"size", 2.0f}, {"segments_y", 2}}, ""},
        {"the bound itself is taken", {"", "1024", "", ""}, {{"segments_x", 1024}, {"keep", 1}, {"size", 2.0f}}, ""},
        {"rows left as shown write nothing", {"1", "1", "1", "1"}, before, ""},
        // A refusal writes no row, also the ones typed well.
        {"a count past what the builder makes", {"0.5", "5000", "1", "1"}, before,
         "segments_x '5000' not applied: at most 1024 can be built"},
        {"a count past the int range", {"1", "1", "99999999999", "1"}, before,
         "segments_y '99999999999' not applied: at most 1024 can be built"},
        {"a count far below it", {"1", "1", "1", "-99999999999"}, before,
         "segments_z '-99999999999' not applied: out of range"},
        {"no number", {"1", "abc", "2", "1"}, before, "segments_x 'abc' not applied: not a number"},
        {"a size that is no finite number", {"1e400", "2", "1", "1"}, before, "size '1e400' not applied: out of range"},
        {"nan", {"nan", "1", "1", "1"}, before, "size 'nan' not applied: out of range"},
    };
    for (const read_case& r : cases) {
        // Syncs anew for each case, because the texts of the previous case are still in the boxes
        // and the comparison needs rows that show 1 again.
        c.sync_parameter_fields("cube", {});
        for (std::size_t i = 0; i < 4; ++i) c.parameter_boxes[i]->text = r.texts[i];
        parameter_list params = before;
        // The returned text is the whole report: empty when the typed rows were taken, otherwise
        // it names the row, quotes its text and gives the reason.
        EXPECT_EQ(c.read_parameters(params), r.refusal) << r.name;
        EXPECT_EQ(params, r.expected) << r.name;
        // Reading never rewrites a box, whether the row was taken or refused, so the user can
        // correct what was typed.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(c.parameter_boxes[i]->text, r.texts[i]) << r.name << ": typed text kept";
    }
    // Mended, the refused rows are read with the others.
    c.sync_parameter_fields("cube", {});
    c.parameter_boxes[0]->text = "0.5";
    c.parameter_boxes[1]->text = "5000";
    parameter_list params = before;
    // The good "0.5" is held back along with the bad "5000". It must still count as typed
    // afterwards, or the next read would take the count and lose the size.
    EXPECT_FALSE(c.read_parameters(params).empty());
    c.parameter_boxes[1]->text = "500";
    EXPECT_EQ(c.read_parameters(params), "");
    EXPECT_EQ(params, (parameter_list{{"segments_x", 500}, {"keep", 1}, {"size", 0.5f}}));
    // Rows beyond the schema are never read.
    c.sync_parameter_fields("sphere", {});
    // The sphere has three rows, so box 3 is hidden. Its text now differs from what was last shown
    // there, yet it must not be taken as a parameter.
    c.parameter_boxes[3]->text = "5";
    c.parameter_boxes[0]->text = "0.7";
    params.clear();
    c.read_parameters(params);
    // segments and rings were shown but not typed, so they stay out of the list.
    EXPECT_EQ(params, (parameter_list{{"radius", 0.7f}}));
}

TEST(MeshPrimitivePanel, UntouchedRowsKeepTheirBitsAndTypedRowsWhatWasTyped) {
    panel_rig rig;
    mesh_primitive_component c;
    c.build(*rig.window);
    // Rows show four digits; the cube's axis scales have no row at all.
    const parameter_list stored{{"size", 0.123456789f}, {"segments_x", 2.6f}, {"axis_scale_x", 1.5f},
                                {"axis_scale_y", 2.0f}, {"axis_scale_z", 0.25f}};
    c.sync_parameter_fields("cube", stored);
    // The box holds a rounded text. Parsing it back would store 0.1235 in place of 0.123456789,
    // which is why an unchanged row must not be written.
    EXPECT_EQ(c.parameter_boxes[0]->text, "0.1235");
    EXPECT_EQ(c.parameter_boxes[1]->text, "3");
    parameter_list params = stored;
    c.read_parameters(params);
    EXPECT_EQ(params, stored) << "nothing typed: every value keeps its bits, no parameter goes";

    rig.type_into(c.parameter_boxes[0], "1234.5");
    c.read_parameters(params);
    // The value lies above the spec's maximum of 5 and has more digits than a row shows. It is
    // neither clamped nor rounded.
    EXPECT_EQ(parameter_float(params, "size", 0.0f), 1234.5f) << "typed, kept as typed";
    // Compares the stored value itself, so 2.6 must not have turned into the 3 on display.
    EXPECT_EQ(find_parameter(params, "segments_x")->value, stored[1].value);
    EXPECT_EQ(parameter_float(params, "axis_scale_z", 0.0f), 0.25f);
}

TEST(MeshPrimitivePanel, SwitchingThePrimitiveKeepsWhatBothShareAndWhatNoRowShows) {
    parameter_list params{{"radius", 0.75f}, {"height", 2.0f}, {"segments", 12}, {"horizontal_segments", 3},
                          {"texture_hint", std::string("x")}};
    const mesh_primitive_component c;  // no templates: the schema's defaults
    // height and horizontal_segments belong to the cylinder alone and go. radius and segments are
    // in both schemas and keep their values. texture_hint is in neither schema and stays, and
    // rings is appended with its default of 8.
    c.switch_primitive(params, "cylinder", "sphere");
    EXPECT_EQ(params, (parameter_list{{"radius", 0.75f}, {"segments", 12}, {"texture_hint", std::string("x")},
                                      {"rings", 8}}));
    // Sphere and cube share no parameter, so all the sphere's values go and the cube's four
    // defaults are appended behind the entry that neither schema knows.
    c.switch_primitive(params, "sphere", "cube");
    EXPECT_EQ(params, (parameter_list{{"texture_hint", std::string("x")}, {"size", 1.0f}, {"segments_x", 1},
                                      {"segments_y", 1}, {"segments_z", 1}}));
}

// A row the mesh leaves out shows what the builder takes: its primitive's template default, not the schema's.
TEST(MeshPrimitivePanel, RowsTheMeshLeavesOutShowTheTemplatesValues) {
    assets::TemplateRegistry templates;
    std::string error;
    // The template's 0.75, 24 and 16 all differ from the schema's 0.5, 16 and 8, so each expected
    // row tells which source was used. A failed load would leave just the schema's defaults, hence
    // the assert.
    ASSERT_TRUE(templates.load_text("mesh_template { id mesh.primitive.sphere kind generator generator_id mesh.sphere\n"
                                    "  default radius float 0.75 default segments int 24 default rings int 16 }",
                                    &error))
        << error;
    panel_rig rig;
    mesh_primitive_component c;
    c.build(*rig.window);
    // The component keeps a pointer to the registry, so the registry has to stay alive while rows
    // are synced or primitives switched. It has to be set before the sync that should use it.
    c.templates = &templates;
    // The order of preference is a stored number, then the template's value, then the schema's
    // default. A stored string is skipped like an absent value, so segments shows 24 from the
    // template and not the schema's 16.
    const show_case cases[] = {
        {"nothing stored", "sphere", {}, {"radius=0.75", "segments=24", "rings=16"}},
        {"stored values win", "sphere", {{"segments", 9}, {"radius", 2}}, {"radius=2", "segments=9", "rings=16"}},
        {"a string stored leaves the builder's value", "sphere", {{"segments", std::string("x")}},
         {"radius=0.75", "segments=24", "rings=16"}},
        {"no template: the schema's defaults", "cone", {},
         {"radius=0.5", "height=1", "segments=16", "horizontal_segments=1"}},
    };
    for (const show_case& s : cases) {
        c.sync_parameter_fields(s.primitive, s.params);
        EXPECT_EQ(shown_rows(c), s.rows) << s.name;
    }

    // Shown and not typed, nothing is written.
    c.sync_parameter_fields("sphere", {});
    parameter_list params;
    // Template values that are only shown stay out of the mesh, which goes on leaving those
    // parameters to the builder.
    EXPECT_EQ(c.read_parameters(params), "");
    EXPECT_TRUE(params.empty());

    // A pick of the primitive stores the values the rows then show.
    params = {{"radius", 0.25f}, {"height", 2.0f}};
    // Unlike a sync, a switch does write: radius stays, height goes, and segments 24 and rings 16
    // are stored from the template.
    c.switch_primitive(params, "cylinder", "sphere");
    EXPECT_EQ(params, (parameter_list{{"radius", 0.25f}, {"segments", 24}, {"rings", 16}}));
}

TEST(MeshPrimitivePanel, CallbacksReportChoicesAndCommits) {
    panel_rig rig;
    mesh_primitive_component c;
    c.build(*rig.window);
    std::vector<std::string> events;
    c.set_on_primitive_changed([&](const std::string& id) { events.push_back("primitive " + id); });
    c.set_on_operand_changed([&](const std::string& id) { events.push_back("operand " + id); });
    c.set_on_parameters_changed([&] { events.push_back("parameters"); });
    // The index counts in the order that primitive_index gives, so 3 is the cone and, for the
    // operand, 4 the sphere. The callback gets the id and not the label.
    c.primitive_dropdown->on_change(3);
    c.primitive_dropdown->on_change(5);  // outside the list
    c.primitive_dropdown->on_change(-1);
    c.operand_dropdown->on_change(4);
    c.sync_parameter_fields("cube", {});
    // The two indices outside the list leave no event, and neither does the sync: filling the rows
    // must not be reported as an edit by the user.
    EXPECT_EQ(events, (std::vector<std::string>{"primitive cone", "operand sphere"}));

    rig.type_into(c.parameter_boxes[1], "6");
    EXPECT_EQ(c.parameter_boxes[1]->text, "6");
    EXPECT_EQ(events.back(), "parameters");
    parameter_list params;
    c.read_parameters(params);
    EXPECT_EQ(params, (parameter_list{{"segments_x", 6}})) << "only the typed row";

    // Callbacks are optional: a choice or a commit without one set must do nothing instead of
    // calling an empty function.
    mesh_primitive_component quiet;  // callbacks unset
    quiet.build(*rig.window);
    quiet.primitive_dropdown->on_change(1);
    quiet.parameter_boxes[0]->on_commit("1");
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
