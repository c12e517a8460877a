/*
 * Shows operators in the panel, compares the visible controls with a text form, and checks what
 * the panel writes back and reports. An operator goes in through show_operator, and shown()
 * flattens the widgets into one string. In the other direction a test changes widgets and
 * apply_to_operator stores the result in a copy of the operator. Callbacks append to a shared list
 * of reports, so their order can be compared too. The component must be built in a window first,
 * and an operator must be shown before its edits are read back.
 */
#include "engine/gui/mesh_editor/mesh_operator_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/gui/mesh_editor/mesh_panel_rig.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_label.h"
#include "gui/gui_slider.h"

namespace velmar::gamedev::engine::gui {
namespace {

using namespace mesh_panel_test;

// The ids become owned strings because show_operator is handed a list of strings as the choices
// for the type dropdown.
std::vector<std::string> type_ids() {
    std::vector<std::string> ids;
    for (const mesh_operator_type& t : operator_types) ids.emplace_back(t.id);
    return ids;
}

// Only type and parameters are set. The operator has no id and keeps the default enabled state,
// which the list test reads as "[on]".
mesh_recipe_operator op(std::string type, parameter_list params = {}) {
    mesh_recipe_operator o;
    o.type = std::move(type);
    o.params = std::move(params);
    return o;
}

// A selection of -1 turns into a huge index in the cast, and at() then throws instead of reading
// outside the items.
std::string item(const toolkit::gui_dropdown* d) {
    return d->items.at(static_cast<std::size_t>(d->selected_index)).label;
}

// The visible part of the operator panel below its action buttons: heading, type choice, rows
// ("caption box" or "caption ~value" for a slider) and the type-specific controls.
std::string shown(const mesh_operator_component& c) {
    std::string out = c.type_label->text();
    if (c.type_dropdown->visible) {
        std::string items;
        for (const auto& i : c.type_dropdown->items) items += (items.empty() ? "" : ",") + i.label;
        // The full type list is longer than 40 characters and is cut to the word "types". The
        // three boolean modes, "Union,Subtract,Common", take 21 and are printed in full, so the
        // reduced choice shows up in the expected text.
        out += fmt::format(" [{}: {}]", items.size() > 40 ? std::string("types") : items, item(c.type_dropdown));
    }
    for (std::size_t j = 0; j < c.row_labels.size(); ++j) {
        if (!c.row_labels[j]->visible) {
            // A hidden caption has to take both of its controls with it, otherwise a box or slider
            // would stand in the panel without a name.
            EXPECT_FALSE(c.row_boxes[j]->visible || c.row_sliders[j]->visible) << j;
            continue;
        }
        // Comparing the two flags for inequality demands exactly one visible control per row, and
        // fails for both as well as for neither.
        EXPECT_NE(c.row_boxes[j]->visible, c.row_sliders[j]->visible) << j;
        // The slider's own value is printed and not the text of the hidden box beside it. The two
        // can differ: a rotation of 270 prints as ~180 while the box holds 270.
        if (c.row_sliders[j]->visible) out += fmt::format(" | {} ~{}", c.row_labels[j]->text(), c.row_sliders[j]->value);
        else out += fmt::format(" | {} {}", c.row_labels[j]->text(), c.row_boxes[j]->text);
    }
    if (c.keep_side_dropdown->visible) out += fmt::format(" | {} {}", item(c.keep_side_dropdown), item(c.normals_dropdown));
    if (c.flip_winding_dropdown->visible) out += " | " + item(c.flip_winding_dropdown);
    if (c.texture_dropdown->visible) out += fmt::format(" | {}: {}", c.texture_label->text(), item(c.texture_dropdown));
    if (c.color_label->visible)
        out += fmt::format(" | {} {} {} {}", c.color_label->text(), c.color_boxes[0]->text, c.color_boxes[1]->text,
                           c.color_boxes[2]->text);
    if (c.uv_mapping_dropdown->visible)
        out += fmt::format(" | {} {} | {} {} {} | {} {} {}", item(c.uv_mapping_dropdown), item(c.uv_axis_dropdown),
                           c.texture_size_boxes[0]->text, c.texture_size_boxes[1]->text, c.texture_size_boxes[2]->text,
                           c.texture_shift_boxes[0]->text, c.texture_shift_boxes[1]->text,
                           c.texture_shift_boxes[2]->text);
    if (c.impacted_faces_button->visible) out += " | faces";
    // The add and clear buttons carry no text of their own in the result, so their visibility is
    // tied here to that of the projection choice.
    EXPECT_EQ(c.uv_mapping_dropdown->visible, c.material_add_button->visible);
    EXPECT_EQ(c.uv_mapping_dropdown->visible, c.clear_selection_button->visible);
    return out;
}

struct operator_fixture : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the window exists before the
    // component is built into it and outlives it.
    panel_rig rig;
    mesh_operator_component c;
    // Each callback adds one entry, which lets a test check the number and order of reports as
    // well as their kind.
    std::vector<std::string> reports;
    operator_fixture() {
        c.build(*rig.window);
        texture_asset a, b;
        a.id = "tex_a";
        a.name = "Marble";
        // The second texture gets no name on purpose, so that its dropdown label has to fall back
        // to the id.
        b.id = "tex_b";
        c.set_texture_choices({a, b});
        c.set_on_parameters_edited([this] { reports.push_back("edited"); });
        c.set_on_parameters_dragged([this] { reports.push_back("dragged"); });
        c.set_on_type_selected([this](int i) { reports.push_back(fmt::format("type {}", i)); });
        c.set_on_select_operator([this](std::size_t i) { reports.push_back(fmt::format("select {}", i)); });
        c.set_on_delete_operator([this] { reports.push_back("delete"); });
        c.set_on_toggle_impacted_faces([this] { reports.push_back("faces"); });
        c.set_on_keep_side_selected([this](int i) { reports.push_back(fmt::format("keep {}", i)); });
    }
};

TEST_F(operator_fixture, BuildStateChoicesAndList) {
    // These checks run before show_operator is called, so they describe the panel as build alone
    // leaves it.
    EXPECT_EQ(c.title_label->text(), "Operators");
    EXPECT_EQ(c.type_label->text(), "Op Type");
    EXPECT_TRUE(c.type_dropdown->visible && c.delete_button->visible && c.enable_button->visible);
    EXPECT_FALSE(c.add_button->visible || c.impacted_faces_button->visible || c.operator_buttons[0]->visible);
    EXPECT_EQ(item(c.type_dropdown), "Translate");
    EXPECT_EQ(c.type_dropdown->items.size(), 13u);
    for (std::size_t j = 0; j < 9; ++j) {
        EXPECT_TRUE(c.row_labels[j]->visible && c.row_boxes[j]->visible) << j;
        EXPECT_FALSE(c.row_sliders[j]->visible) << j;
        EXPECT_EQ(c.row_boxes[j]->input_mode, 1);
    }
    EXPECT_EQ(c.row_labels[1]->text(), "Y");
    EXPECT_EQ(c.row_labels[8]->text(), "Z");
    // The slider of the last row is hidden at this point, yet its position is already fixed by
    // build.
    EXPECT_EQ(child_position(*rig.window, c.row_sliders[8]), (std::pair<float, float>{110, 736}));
    EXPECT_FALSE(c.uv_mapping_dropdown->visible || c.color_boxes[0]->visible || c.keep_side_dropdown->visible);
    EXPECT_EQ(c.texture_size_boxes[2]->text, "1");
    EXPECT_EQ(c.texture_shift_boxes[0]->text, "0");

    std::vector<std::string> labels;
    for (const auto& i : c.texture_dropdown->items) labels.push_back(i.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"None", "Marble", "tex_b"}));
    // The empty id in front belongs to the "None" entry. Both lists run in step, so a dropdown
    // index can be used directly to look up the texture id.
    EXPECT_EQ(c.texture_ids, (std::vector<std::string>{"", "tex_a", "tex_b"}));

    // Eight operators meet six buttons. The last one has a type of its own, so it would be noticed
    // if the list ran past the buttons.
    std::vector<mesh_recipe_operator> list(8, op("scale"));
    list[2].type = "bend";
    list[3].enabled = false;
    list[7].type = "never_shown";
    // Old text on a button has to be replaced by the refresh, as the sixth entry of the expected
    // texts shows.
    c.operator_buttons[5]->set_text("stale");
    c.refresh_operator_list(list, {2});
    std::vector<std::string> texts;
    for (const toolkit::gui_button* b : c.operator_buttons) {
        texts.push_back(b->text);
        // Refreshing fills in the texts but leaves the buttons hidden.
        EXPECT_FALSE(b->visible);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"scale [on]", "scale [on]", "> bend [on]", "scale [off]",
                                               "scale [on]", "scale [on]"}));
    // The path now leads to an operand below operator 2, so the top-level entry loses its ">"
    // mark.
    c.refresh_operator_list(list, {2, 0});
    EXPECT_EQ(c.operator_buttons[2]->text, "bend [on]");

    c.set_impacted_faces_shown(true);
    EXPECT_EQ(c.impacted_faces_button->text, "Hide Impacted Faces");
    EXPECT_TRUE(c.impacted_faces_button->active);
    c.set_impacted_faces_shown(false);
    EXPECT_EQ(c.impacted_faces_button->text, "Show Impacted Faces");
    EXPECT_FALSE(c.impacted_faces_button->active);
}

TEST_F(operator_fixture, ShowsEachKindOfOperator) {
    struct show_case {
        mesh_recipe_operator shown_op;
        std::string shown;
    };
    // Values are brought into range for display: level 9 shows as 4, colours 300 and -4 as 255 and
    // 0, and a texture size of 0 as 0.001. Integers are accepted where a float is usual, while the
    // text "big" falls back to the default 1. A scope that is not the text "selection" means the
    // whole mesh. Older projection names map to current choices, an unknown texture id shows as
    // "None", and an unknown type gets three plain boxes with the dropdown on Translate.
    const show_case cases[] = {
        {op("bend"), "Op: bend [types: Bend] | Center X ~0 | Center Y ~0 | Center Z ~0 | Direction X 0 | "
                     "Direction Y 1 | Direction Z 0 | Strength Deg/Unit ~0"},
        {op("scale"), "Op: scale [types: Scale] | Scale X ~1 | Scale Y ~1 | Scale Z ~1"},
        {op("scale", {{"x", 7.0f}, {"y", 2}, {"z", std::string("big")}}),
         "Op: scale [types: Scale] | Scale X ~7 | Scale Y ~2 | Scale Z ~1"},
        {op("rotate", {{"x", 270.0f}}),
         "Op: rotate [types: Rotate] | Rotate X (deg) ~180 | Rotate Y (deg) ~0 | Rotate Z (deg) ~0"},
        {op("boolean_subtract"), "Boolean Mode [Union,Subtract,Common: Subtract]"},
        {op("boolean_intersect"), "Boolean Mode [Union,Subtract,Common: Common]"},
        {op("edit_translate"), "Op: edit_translate | Move X ~0 | Move Y ~0 | Move Z ~0 | faces"},
        {op("edit_create_face", {{"flip_winding", 0.6f}}), "Op: edit_create_face | Reversed"},
        {op("lod", {{"scope", std::string("selection")}, {"level", 9}}), "LOD (Selected Fragment) [types: LOD] | LOD Level (0-4) ~4"},
        {op("lod", {{"scope", 1}}), "LOD (Whole Mesh) [types: LOD] | LOD Level (0-4) ~0"},
        {op("unknown_kind", {{"y", 0.123456f}}), "Op: unknown_kind [types: Translate] | X 0 | Y 0.1235 | Z 0"},
        {op("slice", {{"cut_material", std::string("tex_b")}, {"keep_side", std::string("negative")},
                      {"cut_color_r", 300}, {"cut_color_g", -4.0f}}),
         "Op: slice [types: Slice] | Plane X ~0 | Plane Y ~0 | Plane Z ~0 | Rotate X ~0 | Rotate Y ~0 | Rotate Z ~0 | "
         "Negative Preserve | Cut Texture: tex_b | Cut R/G/B 255 0 255"},
        {op("material_selector", {{"texture", std::string("tex_a")}, {"uv_mapping", std::string("linear")},
                                  {"uv_axis", std::string("z")}, {"texture_size_x", 0.0f}, {"texture_shift_y", -2.5f},
                                  {"color_g", 12}}),
         "Material Selector | Texture: Marble | Color R/G/B 255 12 255 | Planar Z (XY plane) | 0.001 1 1 | 0 -2.5 0"},
        {op("material_selector", {{"uv_mapping", std::string("cylindric")}, {"texture", std::string("gone")}}),
         "Material Selector | Texture: None | Color R/G/B 255 255 255 | Cylindrical Y (XZ plane) | 1 1 1 | 0 0 0"},
    };
    // One component serves all cases in turn, so a control left visible by the previous operator
    // would turn up in the next string.
    for (const show_case& k : cases) {
        c.show_operator(&k.shown_op, true, type_ids());
        EXPECT_EQ(shown(c), k.shown) << k.shown_op.type;
        EXPECT_TRUE(c.delete_button->visible && c.type_label->visible);
    }
    // The hidden box of a slider row holds the parameter's own value.
    const mesh_recipe_operator rotate = op("rotate", {{"x", 270.0f}});
    c.show_operator(&rotate, true, type_ids());
    EXPECT_EQ(c.row_boxes[0]->text, "270");
    // Filling the widgets from an operator must not count as an edit, or showing a recipe would
    // already report changes.
    EXPECT_TRUE(reports.empty());

    // No operator: the action buttons stay as they are, every row goes.
    const mesh_recipe_operator off = [] {
        // The button names the action and not the state, so a disabled operator offers "Enable".
        mesh_recipe_operator o = op("material_selector");
        o.enabled = false;
        return o;
    }();
    c.show_operator(&off, true, type_ids());
    EXPECT_EQ(c.enable_button->text, "Enable");
    // With no operator but a true flag the heading and buttons keep their last content. The false
    // flag further down hides them as well.
    c.show_operator(nullptr, true, type_ids());
    EXPECT_EQ(shown(c), "Material Selector");
    EXPECT_TRUE(c.enable_button->visible);
    EXPECT_EQ(c.enable_button->text, "Enable");
    c.show_operator(nullptr, false, type_ids());
    EXPECT_FALSE(c.delete_button->visible || c.up_button->visible || c.type_label->visible || c.enable_button->visible);
}

TEST_F(operator_fixture, ReadsThePanelBack) {
    struct edit_case {
        const char* name;
        mesh_recipe_operator shown_op;
        std::function<void(mesh_operator_component&)> edit;
        parameter_list stored;
    };
    // Sets the text directly, without key presses or a commit, so these cases depend only on what
    // apply_to_operator finds in the widgets.
    const auto type_in = [](toolkit::gui_input_box* box, const char* text) { box->set_text(text); };
    // A parameter is written only when its control was changed after showing. Untouched ones keep
    // their stored value and kind, such as the integer 7, and those that were absent stay absent
    // instead of being filled with defaults.
    const edit_case cases[] = {
        {"untouched rotate keeps 270 while another row changes", op("rotate", {{"x", 270.0f}}),
         [](mesh_operator_component& p) { p.row_sliders[1]->set_value(45.0f); },
         {{"x", 270.0f}, {"y", 45.0f}}},
        {"a moved clamped slider writes where it is", op("rotate", {{"x", 270.0f}}),
         [](mesh_operator_component& p) { p.row_sliders[0]->set_value(-90.0f); },
         {{"x", -90.0f}}},
        {"unclamped scale; an untouched row keeps its stored kind", op("scale", {{"x", 7}}),
         [](mesh_operator_component& p) { p.row_sliders[2]->set_value(9.0f); }, {{"x", 7}, {"z", 9.0f}}},
        {"unreadable boxes keep their parameters", op("unknown", {{"x", 3.0f}}),
         [&](mesh_operator_component& p) {
             // "." and "nan" give no usable number, so x keeps 3 and y stays absent. In the third
             // box the leading space and trailing letters are ignored, and 2.5e1 gives 25.
             type_in(p.row_boxes[0], ".");
             type_in(p.row_boxes[1], "nan");
             type_in(p.row_boxes[2], " 2.5e1xyz");
         },
         {{"x", 3.0f}, {"z", 25.0f}}},
        {"all-zero bend direction keeps the old one", op("bend", {{"direction_x", 1.0f}, {"direction_y", 0.0f}}),
         [&](mesh_operator_component& p) {
             // Rows 3 to 5 hold the direction. Y already shows 0, so the typed zeros would leave
             // no direction at all, and the three values are refused together.
             type_in(p.row_boxes[3], "0");
             type_in(p.row_boxes[5], "0");
         },
         {{"direction_x", 1.0f}, {"direction_y", 0.0f}}},
        {"all-zero twirl axis through an unreadable box", op("twirl", {{"direction_y", 2.0f}}),
         [&](mesh_operator_component& p) {
             // Row 5 is not touched and shows its default 0, so it counts towards the all-zero
             // test along with the two typed boxes.
             type_in(p.row_boxes[3], "0");
             type_in(p.row_boxes[4], "0");
         },
         {{"direction_y", 2.0f}}},
        {"a bend direction with one non-zero axis is written", op("bend"),
         [&](mesh_operator_component& p) {
             // X already showed 0 and is not written. Y changes from its default 1 to 0, which is
             // accepted because Z is now -1.
             type_in(p.row_boxes[3], "0");
             type_in(p.row_boxes[4], "0");
             type_in(p.row_boxes[5], "-1");
         },
         {{"direction_y", 0.0f}, {"direction_z", -1.0f}}},
        {"slice: an untouched cut_material stays, typed colours are clamped",
         op("slice", {{"cut_material", std::string("tex_b")}, {"cut_color_r", 3}, {"cut_color_g", 3}}),
         [&](mesh_operator_component& p) {
             // 300 is stored as 255, "." leaves green at 3, and the empty box adds no blue
             // parameter.
             type_in(p.color_boxes[0], "300");
             type_in(p.color_boxes[1], ".");
             type_in(p.color_boxes[2], "");
         },
         {{"cut_material", std::string("tex_b")}, {"cut_color_r", 255}, {"cut_color_g", 3}}},
        {"slice colour and choices", op("slice"),
         [&](mesh_operator_component& p) {
             type_in(p.color_boxes[1], "-5");
             p.keep_side_dropdown->set_selected_index(1);
             p.normals_dropdown->set_selected_index(1);
             // Entry 0 is "None", and choosing it adds no texture parameter to a slice that had
             // none.
             p.texture_dropdown->set_selected_index(0);
         },
         {{"keep_side", std::string("negative")}, {"normal_direction", std::string("inverted")},
          {"cut_color_g", 0}}},
        {"material: older projection names stay", op("material_selector", {{"uv_mapping", std::string("linear")}}),
         [&](mesh_operator_component& p) {
             // Emptied colour boxes add nothing. The size 0 is raised to 0.001 before it is
             // stored, the unreadable shift is skipped, and "linear" stays because the projection
             // dropdown was not used.
             for (toolkit::gui_input_box* b : p.color_boxes) type_in(b, "");
             type_in(p.texture_size_boxes[0], "0");
             type_in(p.texture_shift_boxes[2], "x");
         },
         {{"uv_mapping", std::string("linear")}, {"texture_size_x", 0.001f}}},
        {"material: cylindric stays", op("material_selector", {{"uv_mapping", std::string("cylindric")}}),
         [](mesh_operator_component&) {}, {{"uv_mapping", std::string("cylindric")}}},
        {"material: a picked projection replaces the older name",
         op("material_selector", {{"uv_mapping", std::string("linear")}, {"texture", std::string("tex_a")}}),
         [](mesh_operator_component& p) {
             // Picking an entry stores the current name, "cylindrical", and choosing "None"
             // removes the texture parameter instead of storing an empty id.
             p.uv_mapping_dropdown->set_selected_index(3);
             p.uv_axis_dropdown->set_selected_index(0);
             p.texture_dropdown->set_selected_index(0);
         },
         {{"uv_mapping", std::string("cylindrical")}, {"uv_axis", std::string("x")}}},
        {"slice: a picked cut texture replaces the older name",
         op("slice", {{"cut_material", std::string("tex_b")}}),
         [](mesh_operator_component& p) { p.texture_dropdown->set_selected_index(1); },
         {{"cut_texture", std::string("tex_a")}}},
        {"untouched rows keep every digit", op("translate", {{"x", 0.123456789f}, {"y", 1e-9f}}),
         [](mesh_operator_component&) {}, {{"x", 0.123456789f}, {"y", 1e-9f}}},
        {"create face winding", op("edit_create_face"),
         [](mesh_operator_component& p) { p.flip_winding_dropdown->set_selected_index(1); }, {{"flip_winding", 1}}},
    };
    for (const edit_case& k : cases) {
        c.show_operator(&k.shown_op, true, type_ids());
        k.edit(c);
        // The panel writes into a copy of the operator just shown, because untouched parameters
        // are taken from the operator passed in.
        mesh_recipe_operator stored = k.shown_op;
        c.apply_to_operator(stored);
        EXPECT_EQ(stored.params, k.stored) << k.name;
    }
}

TEST_F(operator_fixture, EditsAreReported) {
    const mesh_recipe_operator scale = op("scale");
    c.show_operator(&scale, true, type_ids());
    EXPECT_TRUE(reports.empty());
    // A slider drag is reported as a drag; only its release is an edit.
    c.row_sliders[1]->on_change(2.5f);
    EXPECT_EQ(c.row_boxes[1]->text, "2.5");
    c.row_sliders[1]->on_release(3.0f);
    EXPECT_EQ(c.row_boxes[1]->text, "3");
    // The type and keep-side dropdowns report the chosen index through callbacks of their own,
    // while the axis dropdown is reported as a plain edit.
    c.type_dropdown->on_change(4);
    c.keep_side_dropdown->on_change(1);
    c.uv_axis_dropdown->on_change(2);
    EXPECT_EQ(reports, (std::vector<std::string>{"dragged", "edited", "type 4", "keep 1", "edited"}));

    // A box that holds only "." still reports when committed; the value stays as it was.
    reports.clear();
    const mesh_recipe_operator any = op("unknown", {{"x", 4.0f}});
    c.show_operator(&any, true, type_ids());
    // Unlike setting the text, this goes through the rig's input and includes the commit that
    // triggers the report.
    rig.type_into(c.row_boxes[0], ".");
    EXPECT_EQ(reports, std::vector<std::string>{"edited"});
    mesh_recipe_operator stored = any;
    c.apply_to_operator(stored);
    EXPECT_EQ(stored.params, (parameter_list{{"x", 4.0f}})) << "no row was changed";

    reports.clear();
    // An edit action is shown because the faces button is hidden for types such as scale and could
    // not be clicked.
    const mesh_recipe_operator edit = op("edit_scale");
    c.show_operator(&edit, true, type_ids());
    click_centre(rig.ui, rig.manager, c.delete_button, rig.window);
    click_centre(rig.ui, rig.manager, c.impacted_faces_button, rig.window);
    EXPECT_EQ(reports, (std::vector<std::string>{"delete", "faces"}));

    // Without callbacks nothing is called.
    mesh_operator_component bare;
    bare.build(*rig.window);
    bare.row_sliders[0]->on_change(1.0f);
    bare.type_dropdown->on_change(1);
    // The link between slider and box belongs to the panel itself and works with no callback set.
    EXPECT_EQ(bare.row_boxes[0]->text, "1");
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
