/*
 * Pins the mesh editor's layout to exact pixel positions, with the real editor in a test rig and
 * no drawing or input. The tests open an object, select a recipe node or switch to the list view,
 * then read where controls landed relative to the window and which are visible. Opening an object
 * and selecting a node refresh the layout themselves, while a change made directly to the window's
 * size needs an explicit layout() call before the results are read. The recipe's row count sets
 * the tree height, which in turn sets where the inspector below it begins. Two helper functions
 * without a window, the row counter and the object list tree builder, are tested on plain data.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/gui/components/editor_test_util.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_editor_rig.h"
#include "engine/gui/mesh_editor/mesh_inspector_layout.h"
#include "engine/gui/mesh_editor/mesh_object_list_tree.h"
#include "gui/gui_button.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {
namespace {

using editor_test::child_position;
using editor_test_rig::editor_rig;
using editor_test_rig::sample_object;
using recipe_test::make_op;
using xy = std::pair<float, float>;

// Keeps the sample object's source and replaces only its operators, so tests vary the recipe while
// the source rows stay the same. The list is taken by value and moved in, so a temporary costs no
// copy.
object_asset with_operators(std::vector<mesh_recipe_operator> operators) {
    object_asset o = sample_object();
    o.recipe.operators = std::move(operators);
    return o;
}

// A translate has no nested rows, so n operators give exactly n recipe rows and the height
// formulas can be checked directly from n. The ids start at op_1, although node paths count
// operators from 0.
std::vector<mesh_recipe_operator> plain_operators(int n) {
    std::vector<mesh_recipe_operator> out;
    for (int i = 0; i < n; ++i) out.push_back(make_op("op_" + std::to_string(i + 1), "translate"));
    return out;
}

// The window of the worked example: 1180 x 660, padding 10, a 20-pixel header.
void example_window(editor_rig& rig) {
    // With the header shown, the content height is 660 - 2 x 10 - 20 = 620; the expected heights
    // in the tests that use this window rest on it.
    rig.window->header_height = 20.0f;
    rig.window->set_header_visible(true);
}

TEST(MeshEditorLayout, CountsRecipeRows) {
    EXPECT_EQ(count_recipe_rows({}), 0);
    EXPECT_EQ(count_recipe_rows(plain_operators(3)), 3);
    // A boolean and a mesh edit add their source and operand list rows, and their operands' rows.
    EXPECT_EQ(count_recipe_rows(sample_object().recipe.operators), 11);
    // Nesting two levels deep checks that the count recurses. The outer boolean gives 1 + 2 rows,
    // the inner one 1 + 2 and its scale 1, and the lod 1: 8 in all.
    const std::vector<mesh_recipe_operator> nested{make_op(
        "op_1", "boolean_subtract", {},
        {make_op("operand_op_1", "boolean_union", {}, {make_op("operand_op_2", "scale")}), make_op("operand_op_3", "lod")})};
    EXPECT_EQ(count_recipe_rows(nested), 1 + 2 + (1 + 2 + 1) + 1);
}

TEST(MeshEditorLayout, TreeHeightFollowsTheRecipeAndTheWindow) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    example_window(rig);
    // Five rows ask for (5 + 3) x 22 + 48 = 224 pixels, which is under the 240 minimum, so the
    // tree gets 240. The lower panel then starts 12 below it: 104 + 240 + 12 = 356.
    rig.open({with_operators(plain_operators(5))}, 0);
    EXPECT_EQ(e.edit_space.tree_top, 104.0f);
    EXPECT_EQ(e.edit_space.tree_height, 240.0f);
    EXPECT_EQ(e.edit_space.lower_top, 356.0f);
    EXPECT_EQ(e.edit_space.lower_height, 620.0f - 356.0f - 12.0f);
    // The inspector rows start 18 below the lower panel's top: the source's texture row.
    EXPECT_EQ(child_position(*rig.window, e.surface_panel.texture_label), (xy{10.0f, 374.0f}));
    EXPECT_EQ(child_position(*rig.window, e.surface_panel.texture_dropdown), (xy{160.0f, 370.0f}));
    EXPECT_EQ(child_position(*rig.window, e.inspector_panels[0]), (xy{0.0f, 104.0f}));
    EXPECT_EQ(e.inspector_panels[0]->w, 390.0f);
    // The tree view sits 10 inside its panel on each side, hence y 104 + 10 and a height of 240 -
    // 20.
    EXPECT_EQ(child_position(*rig.window, e.recipe_tree.tree), (xy{10.0f, 114.0f}));
    EXPECT_EQ(e.recipe_tree.tree->h, 220.0f);

    // Forty rows: capped at 240 in a 620-pixel content height (0.38 x 620 is below it), at 380 in 1000.
    e.open_object(0, with_operators(plain_operators(40)));
    // Forty rows ask for 43 x 22 + 48 = 994. The cap is 0.38 of the content height but not below
    // 240, and 0.38 x 620 = 235.6, so 240 wins.
    EXPECT_EQ(e.edit_space.tree_height, 240.0f);
    // The two added twenties are the header and the top and bottom padding, leaving a content
    // height of exactly 1000. Writing to h moves nothing by itself, so layout() has to follow.
    rig.window->h = 1000.0f + 20.0f + 20.0f;
    e.layout();
    EXPECT_EQ(e.edit_space.tree_height, 380.0f);
    // Few rows in a tall window: (n + 3) x 22 + 48.
    e.open_object(0, with_operators(plain_operators(12)));
    // This gives 378, just under the 380 cap of the still tall window, so the row formula is what
    // decides. One more row would reach the cap and no longer test it.
    EXPECT_EQ(e.edit_space.tree_height, 15.0f * 22.0f + 48.0f);
}

TEST(MeshEditorLayout, InspectorRowsFollowTheSelectedNode) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    example_window(rig);
    // One operator for each inspector variant. The recipe has 1 + 1 + 3 + 4 = 9 rows, which ask
    // for 312 pixels and are capped at 240, so the lower panel again starts at 356.
    object_asset o = with_operators({make_op("op_1", "translate"), make_op("op_2", "lod"),
                                     make_op("op_3", "boolean_union", {{"primitive", std::string("cone")}}),
                                     make_op("op_4", "mesh_edit", {}, {make_op("operand_op_1", "edit_translate")})});
    rig.open({o}, 0);
    // Read once and used for each node selected below: selecting a node changes the rows shown,
    // not the recipe, so the tree height and this origin stay put.
    const float y0 = e.edit_space.lower_top + 18.0f;
    const auto at = [&](const toolkit::gui_control* c) { return child_position(*rig.window, c); };

    // The source: surface and primitive rows with the primitive's fields; no operator rows.
    EXPECT_TRUE(e.surface_panel.texture_dropdown->visible);
    EXPECT_TRUE(e.primitive_panel.primitive_dropdown->visible);
    EXPECT_FALSE(e.primitive_panel.operand_dropdown->visible);
    EXPECT_EQ(at(e.primitive_panel.primitive_dropdown), (xy{160.0f, y0 + 156.0f}));
    EXPECT_TRUE(e.primitive_panel.parameter_boxes[0]->visible);
    // Parameter rows are 32 apart from y0 + 188, so index 1 is one step down.
    EXPECT_EQ(at(e.primitive_panel.parameter_boxes[1]), (xy{160.0f, y0 + 188.0f + 32.0f}));
    EXPECT_FALSE(e.operator_panel.delete_button->visible);

    // An operand source: the operand list in the primitive's place, the rows below it.
    e.recipe_tree.on_node_selected("mesh/operators/2/source");
    EXPECT_FALSE(e.primitive_panel.primitive_dropdown->visible);
    EXPECT_TRUE(e.primitive_panel.operand_dropdown->visible);
    EXPECT_EQ(at(e.primitive_panel.operand_dropdown), (xy{160.0f, y0 + 156.0f}));
    EXPECT_TRUE(e.primitive_panel.parameter_labels[0]->visible);
    EXPECT_TRUE(e.surface_panel.texture_dropdown->visible);

    // A lod uses the two-column grid for its row 0; no impacted-faces button.
    e.recipe_tree.on_node_selected("mesh/operators/1");
    EXPECT_TRUE(e.operator_panel.delete_button->visible);
    EXPECT_EQ(at(e.operator_panel.delete_button), (xy{10.0f, y0 + 6.0f}));
    EXPECT_EQ(at(e.operator_panel.row_labels[0]), (xy{10.0f, y0 + 70.0f}));
    EXPECT_EQ(e.operator_panel.row_labels[0]->w, 118.0f);
    EXPECT_EQ(at(e.operator_panel.row_boxes[0]), (xy{132.0f, y0 + 66.0f}));
    // Index 6 sits on the second line of the right column, so the fields run down a column before
    // going on to the next. Filled across in pairs, it would be on the fourth line.
    EXPECT_EQ(at(e.operator_panel.row_boxes[6]), (xy{328.0f, y0 + 66.0f + 32.0f}));
    EXPECT_FALSE(e.operator_panel.impacted_faces_button->visible);
    EXPECT_FALSE(e.surface_panel.texture_dropdown->visible);
    EXPECT_FALSE(e.primitive_panel.parameter_boxes[0]->visible);

    // An edit_translate action: one column, and "Show Impacted Faces" at y0 + 166.
    e.recipe_tree.on_node_selected("mesh/operators/3/source/operators/0");
    EXPECT_EQ(at(e.operator_panel.row_labels[0]), (xy{10.0f, y0 + 70.0f}));
    // With one column the labels widen from 118 to 148 and the controls move from x 132 to 160.
    EXPECT_EQ(e.operator_panel.row_labels[0]->w, 148.0f);
    EXPECT_EQ(at(e.operator_panel.row_sliders[2]), (xy{160.0f, y0 + 66.0f + 64.0f}));
    EXPECT_TRUE(e.operator_panel.impacted_faces_button->visible);
    // Rows 0 to 2 take 3 x 32 pixels from y0 + 66 and end at y0 + 162; the button follows 4 below.
    EXPECT_EQ(at(e.operator_panel.impacted_faces_button), (xy{160.0f, y0 + 166.0f}));

    // The operator panel's own list and title never show in the window.
    EXPECT_FALSE(e.operator_panel.title_label->visible);
    EXPECT_FALSE(e.operator_panel.add_button->visible);
    for (const toolkit::gui_button* b : e.operator_panel.operator_buttons) EXPECT_FALSE(b->visible);

    // A snapshot's source shows its surface but no primitive.
    object_asset snapshot = sample_object();
    snapshot.source_kind = object_source_kind::snapshot;
    snapshot.recipe.operators.clear();
    // The last selected node was an action inside op_4. Opening an object returns the selection to
    // the source, which is why the surface rows are expected without another selection.
    e.open_object(0, snapshot);
    EXPECT_TRUE(e.surface_panel.texture_dropdown->visible);
    EXPECT_FALSE(e.primitive_panel.primitive_dropdown->visible);
    EXPECT_FALSE(e.primitive_panel.parameter_boxes[0]->visible);
}

TEST(MeshEditorLayout, ListViewShowsTheListAndItsPreviewOnly) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    example_window(rig);
    rig.open({sample_object()}, 0);
    e.show_list();
    EXPECT_EQ(e.view, 0);
    EXPECT_FALSE(rig.window->header_visible);
    // Header hidden now: W = 1160, H = 640.
    EXPECT_TRUE(e.list_preview_panel->visible);
    // The panel leaves 10 pixels at the right (418 + 732 = 1150 of 1160) and 12 at the bottom (44
    // + 584 = 628 of 640).
    EXPECT_EQ(child_position(*rig.window, e.list_preview_panel), (xy{418.0f, 44.0f}));
    EXPECT_EQ(e.list_preview_panel->w, 1160.0f - 428.0f);
    EXPECT_EQ(e.list_preview_panel->h, 640.0f - 56.0f);
    EXPECT_EQ(e.list_preview->w, 1160.0f - 428.0f - 20.0f);
    EXPECT_EQ(e.edit_space.tree_top, 44.0f);
    EXPECT_EQ(e.edit_space.tree_height, 640.0f - 56.0f);
    // The element type is spelled out because the pointers are of different control classes, and a
    // plain braced list could not deduce a common one.
    for (const toolkit::gui_control* c :
         std::initializer_list<const toolkit::gui_control*>{e.identity.name_box, e.identity.id_label, e.inspector_panels[0],
                                                            e.inspector_panels[1], e.recipe_tree.tree,
                                                            e.surface_panel.texture_dropdown, e.preview_panel.preview,
                                                            e.preview_panel.pan_button, e.operator_panel.type_dropdown})
        EXPECT_FALSE(c->visible);
    EXPECT_TRUE(e.shell.list.panel->visible);
    EXPECT_TRUE(e.shell.navigation.browser_button->visible);

    // A narrow window still gives the preview 240 pixels.
    rig.window->w = 400.0f;
    e.layout();
    EXPECT_EQ(e.list_preview_panel->w, 240.0f);

    // Delete only with objects.
    EXPECT_TRUE(e.shell.navigation.action_buttons[0]->enabled);
    e.set_objects({});
    e.layout();
    EXPECT_FALSE(e.shell.navigation.action_buttons[0]->enabled);
}

TEST(MeshEditorLayout, EditSpacePlacesTheToolbarAndPreview) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    mesh_asset_edit_space& s = e.edit_space;
    // Places the space directly, without the window's own layout, so the numbers depend only on
    // this rectangle: x, y, width, height.
    s.layout(418.0f, 8.0f, 742.0f, 632.0f);
    const auto at = [&](const toolkit::gui_control* c) { return child_position(*rig.window, c); };
    // b is the usable width, 742 less a margin of 10, and g = 620 is where the deselect button
    // starts. Controls on the right of the top row are measured back from g, those of the second
    // row from the left edge.
    const float b = 732.0f, g = b - 112.0f;
    EXPECT_EQ(at(s.status_label), (xy{418.0f, 8.0f}));
    // Here 620 - 518 = 102, so the 80-pixel minimum does not apply.
    EXPECT_EQ(s.status_label->w, std::max(g - 518.0f, 80.0f));
    EXPECT_EQ(at(s.view_dropdown), (xy{418.0f + (g - 510.0f), 6.0f}));
    EXPECT_EQ(at(s.deselect_button), (xy{418.0f + g, 6.0f}));
    EXPECT_EQ(at(s.reset_view_button), (xy{418.0f + 234.0f, 34.0f}));
    EXPECT_EQ(at(s.grid_button), (xy{418.0f + 344.0f, 34.0f}));
    EXPECT_EQ(at(s.xyz_button), (xy{418.0f + 432.0f + 3.0f * 84.0f, 34.0f}));
    EXPECT_EQ(at(s.value_boxes[2]), (xy{418.0f + 772.0f + 116.0f, 34.0f}));
    EXPECT_EQ(at(s.apply_button), (xy{418.0f + 950.0f, 34.0f}));
    EXPECT_EQ(at(s.cancel_button), (xy{418.0f + 1020.0f, 34.0f}));
    EXPECT_EQ(at(s.preview), (xy{418.0f, 66.0f}));
    EXPECT_EQ(s.preview->w, b);
    EXPECT_EQ(s.preview->h, 632.0f - 80.0f);
    // A tiny area keeps the preview usable.
    s.layout(418.0f, 8.0f, 50.0f, 100.0f);
    EXPECT_EQ(s.preview->w, 240.0f);
    EXPECT_EQ(s.preview->h, 200.0f);

    // The value fields show only with the XYZ entry open.
    s.set_visible(true);
    EXPECT_FALSE(s.apply_button->visible);
    e.preview_panel.transform_fields_shown = true;
    // The flag is set first and set_visible(true) called again, since that call is what applies it
    // to the value fields.
    s.set_visible(true);
    EXPECT_TRUE(s.apply_button->visible);
    s.set_visible(false);
    EXPECT_FALSE(s.preview->visible);
    // Hiding the space must also leave the preview panel marked as not shown, not just hide its
    // controls.
    EXPECT_FALSE(e.preview_panel.shown);
}

TEST(MeshEditorLayout, ObjectListTreeFilesObjectsIntoGroups) {
    std::vector<object_asset> list(6);
    // The last path has an empty segment and a trailing slash. Both are dropped, so object 5 joins
    // object 2 in Props/Doors.
    const char* groups[] = {"", "Props", "Props/Doors", "", "Lights", "Props//Doors/"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].id = "mesh_" + std::to_string(i);
        list[i].name = i == 3 ? "" : "M" + std::to_string(i);
        list[i].group = groups[i];
    }
    const auto tree = make_object_list_tree(list);
    // Entries stand where their object or group first appears: object 0, Props (from object 1),
    // object 3, Lights.
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[0].id, "object/0");
    EXPECT_EQ(tree[0].detail, "mesh_0");
    EXPECT_EQ(tree[1].id, "group/Props");
    EXPECT_EQ(tree[1].label, "Props");
    // Counts include subgroups: object 1 directly, and 2 and 5 through Doors.
    EXPECT_EQ(tree[1].detail, "3 meshes");
    ASSERT_EQ(tree[1].children.size(), 2u);
    EXPECT_EQ(tree[1].children[0].id, "object/1");
    EXPECT_EQ(tree[1].children[1].id, "group/Props/Doors");
    EXPECT_EQ(tree[1].children[1].detail, "2 meshes");
    ASSERT_EQ(tree[1].children[1].children.size(), 2u);
    EXPECT_EQ(tree[1].children[1].children[1].id, "object/5");
    // An object without a name is labelled by its position counted from 1, so index 3 shows as
    // Object 4, while entry ids keep the zero-based index.
    EXPECT_EQ(tree[2].label, "Object 4");
    EXPECT_EQ(tree[3].id, "group/Lights");
    EXPECT_EQ(tree[3].detail, "1 meshes");

    // Only slashes: the top level.
    list.assign(1, object_asset{});
    list[0].group = "//";
    ASSERT_EQ(make_object_list_tree(list).size(), 1u);
    EXPECT_EQ(make_object_list_tree(list)[0].id, "object/0");
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
