#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_editor_rig.h"
#include "gui/gui_button.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_dropdown.h"
#include "gui/gui_input_box.h"
#include "gui/gui_label.h"
#include "gui/gui_menu_bar.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {
namespace {

using editor_test_rig::editor_rig;
using editor_test_rig::sample_object;

const parameter* param(const mesh_recipe_operator& op, const char* name) { return find_parameter(op.params, name); }

std::string string_param(const mesh_recipe_operator& op, const char* name) {
    const parameter* p = param(op, name);
    const std::string* s = p ? std::get_if<std::string>(&p->value) : nullptr;
    return s ? *s : "<none>";
}

TEST(MeshEditorWindow, ConstructionBuildsAHiddenWindowWithEveryPanel) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    toolkit::gui_panel& w = *rig.window;
    EXPECT_EQ(w.w, 1180.0f);
    EXPECT_EQ(w.h, 660.0f);
    EXPECT_EQ(w.min_width, 860.0f);
    EXPECT_EQ(w.min_height, 520.0f);
    EXPECT_EQ(w.padding, 10.0f);
    EXPECT_EQ(w.title, "MESH MODELER");
    EXPECT_FALSE(w.visible);
    EXPECT_FALSE(w.scrollable);
    EXPECT_FALSE(w.header_visible);
    ASSERT_NE(w.header, nullptr);
    EXPECT_FALSE(w.header->visible);

    ASSERT_EQ(e.operator_types.size(), 13u);
    EXPECT_EQ(e.operator_types.front(), "translate");
    EXPECT_EQ(e.operator_types[9], "mesh_edit");
    EXPECT_EQ(e.operator_types.back(), "boolean_intersect");
    EXPECT_EQ(e.primitive_panel.primitive_ids, (std::vector<std::string>{"cube", "torus", "cylinder", "cone", "sphere"}));
    EXPECT_EQ(e.view, 1);
    EXPECT_EQ(e.selected_node, "mesh/source");
    EXPECT_EQ(e.display_mode, mesh_preview::mode::textured);
    EXPECT_EQ(e.working_object.csg_tuning.max_depth, 4);

    // Two previews: the read-only list preview and the editing one.
    ASSERT_NE(e.list_preview, nullptr);
    ASSERT_NE(e.preview_panel.preview, nullptr);
    EXPECT_NE(e.list_preview, e.preview_panel.preview);
    EXPECT_TRUE(e.list_preview->navigation_only);
    EXPECT_EQ(e.list_preview_title->text(), "3D Preview");
    for (toolkit::gui_panel* p : e.inspector_panels) {
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->header_visible);
        EXPECT_FALSE(p->movable);
    }
    EXPECT_EQ(e.edit_space.upper_panel, e.inspector_panels[0]);
    EXPECT_EQ(e.edit_space.recipe_tree_view, e.recipe_tree.tree);
    EXPECT_EQ(e.edit_space.preview, e.preview_panel.preview);
    EXPECT_EQ(e.shell.edit_space, &e.edit_space);
    EXPECT_EQ(e.shell.navigation.title, "Objects");
    EXPECT_EQ(e.shell.navigation.browser_label, "Actions");
    ASSERT_NE(e.object_menu, nullptr);
    EXPECT_FALSE(e.object_menu->visible);
    ASSERT_NE(e.group_dialog, nullptr);
    EXPECT_FALSE(e.group_dialog->visible);
    EXPECT_EQ(e.group_apply_button->text, "Apply");
    EXPECT_EQ(e.group_cancel_button->text, "Cancel");
    ASSERT_NE(e.menu.view_menu, nullptr);
    ASSERT_NE(e.menu.csg_debug_menu, nullptr);
    ASSERT_NE(e.csg_tuning.panel, nullptr);
    EXPECT_EQ(e.csg_tuning.panel->h, k_csg_tuning_height);

    // Without a window only the members exist.
    toolkit::gui_manager manager;
    MeshEditor bare(manager, nullptr);
    EXPECT_EQ(bare.object_menu, nullptr);
    EXPECT_EQ(bare.recipe_tree.tree, nullptr);
    bare.open_object(0, sample_object());
    bare.show_list();
    EXPECT_EQ(bare.view, 0);
}

TEST(MeshEditorWindow, WindowAndShellCallbacks) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    const std::vector<object_asset> list{sample_object("a", "A"), sample_object("b", "B")};
    rig.open(list, 1);
    ASSERT_TRUE(rig.window->visible);

    // Delete passes the index unchecked; the application ignores what it cannot use.
    e.object_index = 9;
    e.shell.navigation.action_buttons[0]->on_click();
    EXPECT_EQ(rig.calls, std::vector<std::string>{"delete 9"});
    e.object_index = 1;

    // The title button goes to the list.
    e.shell.navigation.title_button->on_click();
    EXPECT_EQ(e.view, 0);

    // "Actions" opens the five entries below that button; each reaches its callback.
    e.shell.navigation.browser_button->on_click();
    ASSERT_TRUE(e.object_menu->visible);
    std::vector<std::string> labels;
    for (const auto& item : e.object_menu->items) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"New Mesh", "Load Mesh...", "Load Mesh Group...", "Undo", "Redo"}));
    EXPECT_EQ(e.object_menu->y, rig.window->y + 8.0f + 24.0f);
    rig.calls.clear();
    for (const auto& item : e.object_menu->items) item.action();
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"new", "load", "load group", "undo", "redo"}));

    // The constructor's close handler hides the window, then tells the application.
    rig.calls.clear();
    rig.window->on_close();
    EXPECT_FALSE(rig.window->visible);
    EXPECT_EQ(rig.calls, std::vector<std::string>{"close"});
}

TEST(MeshEditorWindow, ObjectListSelectsAndOpensByListId) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    std::vector<object_asset> list{sample_object("a", "Alpha"), sample_object("b", ""), sample_object("c", "Gamma")};
    e.set_objects(list);
    e.show_list();

    e.shell.list.on_item_selected("object/2");
    EXPECT_EQ(e.object_index, 2u);
    EXPECT_EQ(e.list_preview_title->text(), "Gamma");
    e.shell.list.on_item_selected("object/1");
    EXPECT_EQ(e.list_preview_title->text(), "3D Preview") << "an unnamed object";
    for (const char* ignored : {"object/", "object/x", "object/7", "group/props", "object/99999999999999999999999"})
        e.shell.list.on_item_selected(ignored);
    EXPECT_EQ(e.object_index, 1u);

    e.shell.list.on_item_activated("object/2");
    e.shell.list.on_item_activated("object/3");
    e.shell.list.on_item_activated("group/a");
    EXPECT_EQ(rig.calls, std::vector<std::string>{"open 2"});
    EXPECT_EQ(e.object_index, 1u) << "opening goes through the application";
}

TEST(MeshEditorWindow, GroupDialogChecksTheName) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    std::vector<std::string> accepted;
    const auto arm = [&] { e.on_group_name_accepted = [&](const std::string& n) { accepted.push_back(n); }; };
    arm();
    e.group_dialog->visible = true;
    for (const char* bad : {"   ", "a/b", "a\\b"}) {
        e.group_name_box->set_text(bad);
        e.group_apply_button->on_click();
        EXPECT_EQ(e.group_error_label->text(), "Enter one non-empty group name without / or \\.") << bad;
        EXPECT_TRUE(e.group_dialog->visible);
    }
    e.group_name_box->set_text("  Crates\t");
    e.group_name_box->on_commit(e.group_name_box->text);
    EXPECT_EQ(accepted, std::vector<std::string>{"Crates"});
    EXPECT_FALSE(e.group_dialog->visible);
    EXPECT_FALSE(e.on_group_name_accepted) << "an accepted name is used once";

    // Cancel and the close button only hide.
    arm();
    e.group_dialog->visible = true;
    e.group_cancel_button->on_click();
    EXPECT_FALSE(e.group_dialog->visible);
    e.group_dialog->visible = true;
    e.group_dialog->on_close();
    EXPECT_FALSE(e.group_dialog->visible);
    EXPECT_TRUE(e.on_group_name_accepted);
    EXPECT_EQ(accepted.size(), 1u);
}

// Recipe tree, identity, surface and primitive callbacks: what they change and whether they rebuild.
TEST(MeshEditorWindow, RecipePanelCallbacks) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    std::size_t sent = rig.requests.size();

    // A node picked in the tree: its path, the panels follow, no rebuild.
    e.recipe_tree.on_node_selected("mesh/operators/1/source/operators/0");
    EXPECT_EQ(e.selected_path, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(e.selected_node, "mesh/operators/1/source/operators/0");
    EXPECT_TRUE(e.is_operand_operator_node());
    EXPECT_EQ(rig.requests.size(), sent);

    // A committed name rebuilds with apply, and is applied with the typed text.
    e.identity.name_box->set_text("Box");
    e.identity.on_name_changed();
    ASSERT_EQ(rig.requests.size(), ++sent);
    EXPECT_TRUE(e.commit_pending);
    EXPECT_EQ(rig.requests.back().object.name, "Box");

    // The source primitive: the recipe takes it and the rows follow its schema.
    e.recipe_tree.on_node_selected("mesh/source");
    e.primitive_panel.on_primitive_changed("torus");
    EXPECT_EQ(e.working_object.recipe.source.primitive, "torus");
    EXPECT_EQ(e.primitive_panel.parameter_specs.size(), primitive_parameter_specs("torus").size());
    EXPECT_EQ(rig.requests.size(), ++sent);

    // The operand primitive of the boolean's source.
    e.recipe_tree.on_node_selected("mesh/operators/1/source");
    EXPECT_TRUE(e.is_operand_source_node());
    e.primitive_panel.on_operand_changed("cone");
    EXPECT_EQ(string_param(e.working_object.recipe.operators[1], "primitive"), "cone");
    EXPECT_EQ(rig.requests.size(), ++sent);
    // With no operator at the path nothing happens.
    e.selected_path = {42};
    e.primitive_panel.on_operand_changed("cube");
    EXPECT_EQ(rig.requests.size(), sent);

    e.recipe_tree.on_node_selected("mesh/source");
    e.primitive_panel.on_parameters_changed();
    e.surface_panel.on_change();
    EXPECT_EQ(rig.requests.size(), sent + 2);
}

// Filling the panels is never an edit: while refreshing_panels is set the panel callbacks do nothing.
TEST(MeshEditorWindow, FillingPanelsIsNoEdit) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    ASSERT_EQ(rig.requests.size(), 1u) << "opening builds once";
    EXPECT_FALSE(e.commit_pending);
    const object_asset before = e.working_object;

    e.refreshing_panels = true;
    e.identity.on_name_changed();
    e.surface_panel.on_change();
    e.primitive_panel.on_primitive_changed("sphere");
    e.primitive_panel.on_operand_changed("sphere");
    e.primitive_panel.on_parameters_changed();
    e.refreshing_panels = false;
    EXPECT_EQ(rig.requests.size(), 1u);
    EXPECT_EQ(e.working_object.recipe.source.primitive, before.recipe.source.primitive);
    EXPECT_FALSE(e.has_unapplied_edit());

    // The panels' own fillers raise no callback either: opening again sends one uncommitted request.
    e.open_object(0, sample_object());
    EXPECT_EQ(rig.requests.size(), 2u);
    EXPECT_FALSE(e.commit_pending);
    rig.answer_newest();
    EXPECT_TRUE(rig.applies.empty());
}

TEST(MeshEditorWindow, OpeningNeverApplies) {
    for (const bool sync : {true, false}) {
        editor_rig rig(sync);
        MeshEditor& e = *rig.editor;
        object_asset o = sample_object();
        o.recipe.source.primitive.clear();
        o.id.clear();
        rig.open({o}, 0);
        if (!sync) rig.answer_newest();
        EXPECT_TRUE(rig.applies.empty()) << sync;
        EXPECT_EQ(e.view, 1);
        EXPECT_EQ(e.identity.id_label->text(), "<auto>");
        EXPECT_EQ(e.identity.name_box->text, "Crate");
        EXPECT_EQ(e.working_object.recipe.source.primitive, "cube") << "an empty primitive is built as a cube";
        EXPECT_EQ(e.selected_node, "mesh/source");
        EXPECT_TRUE(e.preview_panel.built);
        EXPECT_EQ(e.shell.selected_id, "object/0");
        if (sync) {
            EXPECT_EQ(rig.sync_builds, 1);
        }
    }
}

TEST(MeshEditorWindow, OperatorListHandlers) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    const auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& op : e.working_object.recipe.operators) out.push_back(op.id);
        return out;
    };
    const auto select = [&](const std::string& node) { e.recipe_tree.on_node_selected(node); };

    // A row of the operator list selects that operator.
    e.operator_panel.on_select_operator(2);
    EXPECT_EQ(e.selected_node, "mesh/operators/2");
    EXPECT_TRUE(e.is_operator_node());

    // "Up" on the first and "Down" on the last change nothing and build nothing.
    select("mesh/operators/0");
    int builds = rig.sync_builds;
    e.operator_panel.on_move_up();
    select("mesh/operators/4");
    e.operator_panel.on_move_down();
    EXPECT_EQ(rig.sync_builds, builds);
    e.operator_panel.on_move_up();
    EXPECT_EQ(ids(), (std::vector<std::string>{"op_1", "op_2", "op_3", "op_5", "op_4"}));
    EXPECT_EQ(e.selected_node, "mesh/operators/3");
    EXPECT_EQ(rig.sync_builds, builds + 1);
    ASSERT_EQ(rig.applies.size(), 1u) << "a list edit is applied once built";
    EXPECT_EQ(rig.applies[0].object.id, "mesh_7");

    // Removing the last operator selects the new last one.
    select("mesh/operators/4");
    e.operator_panel.on_delete_operator();
    EXPECT_EQ(ids(), (std::vector<std::string>{"op_1", "op_2", "op_3", "op_5"}));
    EXPECT_EQ(e.selected_path, std::vector<std::size_t>{3});
    // Removing the only operand selects the operand list with the parent's path.
    select("mesh/operators/1/source/operators/0");
    e.operator_panel.on_delete_operator();
    EXPECT_EQ(e.selected_node, "mesh/operators/1/source/operators");
    EXPECT_EQ(e.selected_path, std::vector<std::size_t>{1});
    EXPECT_TRUE(e.working_object.recipe.operators[1].operand_operators.empty());

    // Disable flips the flag.
    select("mesh/operators/0");
    e.operator_panel.on_toggle_enabled();
    EXPECT_FALSE(e.working_object.recipe.operators[0].enabled);

    // Type entry 1: a boolean keeps its operands as "boolean_subtract"; a translate becomes a bare rotate.
    select("mesh/operators/1");
    e.working_object.recipe.operators[1].operand_operators.push_back(recipe_test::make_op("operand_op_9", "scale"));
    e.operator_panel.on_type_selected(1);
    EXPECT_EQ(e.working_object.recipe.operators[1].type, "boolean_subtract");
    EXPECT_EQ(e.working_object.recipe.operators[1].operand_operators.size(), 1u);
    select("mesh/operators/0");
    e.operator_panel.on_type_selected(1);
    EXPECT_EQ(e.working_object.recipe.operators[0].type, "rotate");
    EXPECT_EQ(e.working_object.recipe.operators[0].params,
              (parameter_list{{"x", 0.0f}, {"y", 0.0f}, {"z", 0.0f}}));
    builds = rig.sync_builds;
    e.operator_panel.on_type_selected(-1);
    EXPECT_EQ(rig.sync_builds, builds);

    // Slice choices only for a slice.
    // (The user's pick moves the list first, and the panels are written back before every edit.)
    select("mesh/operators/2");
    e.operator_panel.on_keep_side_selected(2);
    EXPECT_EQ(string_param(e.working_object.recipe.operators[2], "keep_side"), "positive");
    e.operator_panel.keep_side_dropdown->set_selected_index(1);
    e.operator_panel.on_keep_side_selected(1);
    EXPECT_EQ(string_param(e.working_object.recipe.operators[2], "keep_side"), "negative");
    e.operator_panel.normals_dropdown->set_selected_index(1);
    e.operator_panel.on_normal_direction_selected(1);
    EXPECT_EQ(string_param(e.working_object.recipe.operators[2], "normal_direction"), "inverted");
    select("mesh/operators/0");
    builds = rig.sync_builds;
    e.operator_panel.on_keep_side_selected(1);
    EXPECT_EQ(string_param(e.working_object.recipe.operators[0], "keep_side"), "<none>");
    EXPECT_EQ(rig.sync_builds, builds);

    // "Add" appends a translate with an id used nowhere in the tree.
    e.operator_panel.on_add_operator();
    EXPECT_EQ(e.working_object.recipe.operators.back().type, "translate");
    EXPECT_EQ(e.working_object.recipe.operators.back().id, "op_6");
    EXPECT_EQ(e.selected_node, "mesh/operators/4");
}

TEST(MeshEditorWindow, MaterialSelectorFaces) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    e.recipe_tree.on_node_selected("mesh/operators/3");
    mesh_preview& preview = *e.preview_panel.preview;
    // The preview's selection: faces 7 and 3, as triangle indices (a rebuild prunes them from the tiny mesh).
    const auto select_faces = [&] {
        preview.selection = {{mesh_preview::element_kind::face, 70, 7}, {mesh_preview::element_kind::face, 30, 3}};
    };
    select_faces();
    e.working_object.recipe.operators[3].params = {{"triangles", std::string("5,3")}};
    e.operator_panel.on_material_add();
    EXPECT_EQ(string_param(e.working_object.recipe.operators[3], "triangles"), "3,5,7");
    EXPECT_EQ(string_param(e.working_object.recipe.operators[3], "uv_mapping"), "cubic") << "defaults come first";
    select_faces();
    e.operator_panel.on_material_remove();
    EXPECT_EQ(string_param(e.working_object.recipe.operators[3], "triangles"), "5");

    // Not for another operator.
    e.recipe_tree.on_node_selected("mesh/operators/0");
    const int builds = rig.sync_builds;
    e.operator_panel.on_material_add();
    EXPECT_EQ(rig.sync_builds, builds);

    e.operator_panel.on_clear_selection();
    EXPECT_TRUE(preview.selection.empty());
}

TEST(MeshEditorWindow, PreviewTuningAndMenuCallbacks) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    mesh_preview& preview = *e.preview_panel.preview;
    std::size_t sent = rig.requests.size();

    // Display mode from the preview panel: the menu's choice follows without a callback.
    e.preview_panel.on_display_mode_changed(mesh_preview::mode::solid);
    EXPECT_EQ(e.display_mode, mesh_preview::mode::solid);
    EXPECT_EQ(e.menu.view_menu->selected_index, 1);
    // And from the menu: the preview and its panel's choice follow.
    e.menu.on_view_mode(mesh_preview::mode::wireframe);
    EXPECT_EQ(e.display_mode, mesh_preview::mode::wireframe);
    EXPECT_EQ(preview.render_mode, mesh_preview::mode::wireframe);
    EXPECT_EQ(e.preview_panel.view_dropdown->selected_index, 0);

    e.menu.on_toggle_lights();
    EXPECT_FALSE(e.use_lights);
    EXPECT_FALSE(preview.lighting);
    e.menu.on_toggle_shaders();
    EXPECT_FALSE(e.use_shaders);

    // CSG debug: overlays set the mask bits; entry 6 shows and hides the tuning panel.
    e.menu.on_csg_debug(0);
    e.menu.on_csg_debug(5);
    EXPECT_EQ(e.overlay_mask(), 0b100001);
    EXPECT_EQ(preview.csg_overlay_filter, 0b100001);
    EXPECT_TRUE(preview.csg_overlay);
    e.menu.on_csg_debug(9);
    EXPECT_EQ(e.overlay_mask(), 0b100001);
    e.menu.on_csg_debug(6);
    EXPECT_TRUE(e.show_csg_tuning);
    EXPECT_TRUE(e.csg_tuning.panel->visible);
    e.menu.on_csg_debug(6);
    EXPECT_FALSE(e.csg_tuning.panel->visible);
    EXPECT_EQ(rig.requests.size(), sent) << "view options rebuild nothing";

    // Closing the tuning panel clears the menu's check mark.
    e.menu.on_csg_debug(6);
    e.menu.csg_debug_menu->set_item_checked(6, true);
    e.csg_tuning.panel->on_close();
    EXPECT_FALSE(e.show_csg_tuning);
    EXPECT_FALSE(e.menu.csg_debug_menu->is_item_checked(6));

    // Tuning changes rebuild without apply.
    e.csg_tuning.value_boxes[2]->set_text("7");
    e.csg_tuning.value_boxes[2]->on_commit("7");
    EXPECT_EQ(e.working_object.csg_tuning.max_depth, 7);
    ASSERT_EQ(rig.requests.size(), ++sent);
    EXPECT_FALSE(e.commit_pending);
    EXPECT_EQ(rig.requests.back().object.csg_tuning.max_depth, 7);
    e.csg_tuning.on_reset();
    EXPECT_EQ(e.working_object.csg_tuning.max_depth, 4);
    EXPECT_EQ(e.csg_tuning.values.max_depth, 4);
    EXPECT_EQ(rig.requests.size(), ++sent);
    EXPECT_FALSE(e.commit_pending);

    // A picked CSG triangle goes to the debug dialog.
    renderer::csg::debug_triangle triangle;
    preview.on_csg_pick_report(triangle);
    EXPECT_TRUE(e.debug_triangle_dialog.panel->visible);
}

TEST(MeshEditorWindow, TransformCommitsBecomeMeshEditActions) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    object_asset o = sample_object();
    o.recipe.operators.push_back(recipe_test::make_op("op_6", "mesh_edit"));
    rig.open({o}, 0);
    mesh_preview::transform_commit commit;
    commit.tool = mesh_preview::transform_tool::move;
    commit.element_mode = mesh_preview::element_kind::face;
    commit.element_ids = {9, 4};
    commit.value = {0.0f, 0.5f, 0.0f};

    // With the tree on an action of the first mesh edit, the action goes there, not to the last one.
    e.recipe_tree.on_node_selected("mesh/operators/4/source/operators/0");
    e.preview_panel.preview->on_transform_commit(commit);
    const mesh_recipe_operator& edit = e.working_object.recipe.operators[4];
    ASSERT_EQ(edit.operand_operators.size(), 2u);
    const mesh_recipe_operator& action = edit.operand_operators[1];
    EXPECT_EQ(action.type, "edit_translate");
    EXPECT_EQ(action.id, "operand_op_3");
    EXPECT_EQ(string_param(action, "component"), "face");
    EXPECT_EQ(string_param(action, "target_ids"), "9,4");
    EXPECT_EQ(string_param(action, "pivot"), "median");
    EXPECT_EQ(e.selected_node, "mesh/operators/4/source/operators/1");
    ASSERT_EQ(rig.applies.size(), 1u);

    // Without a mesh edit in the path, the last one takes it; a rotate of the object has no ids.
    e.recipe_tree.on_node_selected("mesh/source");
    commit.tool = mesh_preview::transform_tool::rotate;
    commit.element_mode = mesh_preview::element_kind::object;
    commit.element_ids.clear();
    e.apply_transform_commit(commit);
    ASSERT_EQ(e.working_object.recipe.operators[5].operand_operators.size(), 1u);
    EXPECT_EQ(string_param(e.working_object.recipe.operators[5].operand_operators[0], "component"), "object");
    EXPECT_EQ(string_param(e.working_object.recipe.operators[5].operand_operators[0], "target_ids"), "");

    // No tool or no element kind: nothing.
    commit.tool = mesh_preview::transform_tool::select;
    const int builds = rig.sync_builds;
    e.apply_transform_commit(commit);
    EXPECT_EQ(rig.sync_builds, builds);
}

TEST(MeshEditorWindow, ImpactedFacesFollowTheSelectedAction) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    mesh_preview& preview = *e.preview_panel.preview;
    e.recipe_tree.on_node_selected("mesh/operators/4/source/operators/0");
    e.operator_panel.on_toggle_impacted_faces();
    EXPECT_EQ(e.impacted_faces_operator_id, "operand_op_2");
    EXPECT_EQ(preview.highlight_mode, mesh_preview::element_kind::face);
    EXPECT_EQ(preview.highlight_ids, (std::vector<std::uint64_t>{1, 2}));
    // A rebuild keeps it; another node hides it.
    e.refresh_preview(false);
    EXPECT_EQ(preview.highlight_mode, mesh_preview::element_kind::face);
    e.recipe_tree.on_node_selected("mesh/operators/0");
    EXPECT_TRUE(e.impacted_faces_operator_id.empty());
    EXPECT_EQ(preview.highlight_mode, mesh_preview::element_kind::none);
    // Twice on the same action shows, then hides.
    e.recipe_tree.on_node_selected("mesh/operators/4/source/operators/0");
    e.toggle_impacted_faces();
    e.toggle_impacted_faces();
    EXPECT_TRUE(e.impacted_faces_operator_id.empty());
    EXPECT_TRUE(preview.highlight_ids.empty());
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
