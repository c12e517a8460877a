// The recipe tree's right-click menu: its items per node, their enabled rules and their actions on the
// node that was clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "engine/gui/components/editor_test_util.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_editor_rig.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "engine/gui/mesh_editor/modeler_harness.h"
#include "engine/project/project.h"
#include "engine/project/project_file.h"
#include "engine/project_validation/validate_project.h"
#include "engine/project_validation/validated_project_file.h"
#include "gui/gui_context_menu.h"
#include "gui/gui_input_box.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "gui/gui_tree_view.h"

namespace velmar::gamedev::engine::gui {
namespace {

using editor_test_rig::editor_rig;
using editor_test_rig::sample_object;
using path_t = std::vector<std::size_t>;
using labels = std::vector<std::string>;

// Opens the menu on the node; its captions, a disabled one in parentheses. Empty when none shows.
labels open_menu(MeshEditor& e, const std::string& id) {
    // The menu object is shared by all openings, so its old items and visibility are cleared
    // first. Otherwise a node that opens no menu would seem to show the items of the one before.
    toolkit::gui_context_menu& menu = *e.recipe_tree.context_menu;
    menu.items.clear();
    menu.visible = false;
    toolkit::gui_tree_view::tree_node node;
    node.id = id;
    // The handler is called directly with a node that carries only an id, so the id need not be a
    // row of the tree. That lets the tests ask about nodes that do not exist.
    e.recipe_tree.on_node_context_menu(node, 40.0f, 60.0f);
    labels out;
    for (const auto& item : menu.items) out.push_back(item.enabled ? item.label : "(" + item.label + ")");
    // Checks visibility in both directions: a menu shown without items fails, and so do items put
    // into a menu that stays hidden.
    EXPECT_EQ(menu.visible, !out.empty()) << id;
    return out;
}

// The action of the open menu's item with the caption; fails the test when it is missing or disabled.
std::function<void()> item_action(MeshEditor& e, const std::string& caption) {
    // The action is returned as a copy, so it can still be run after a later open_menu has cleared
    // the items. A disabled item fails the test but still hands over its action.
    for (const auto& item : e.recipe_tree.context_menu->items) {
        if (item.label != caption) continue;
        EXPECT_TRUE(item.enabled) << caption;
        return item.action;
    }
    ADD_FAILURE() << "no item " << caption;
    // An empty std::function would throw when called. This one does nothing, so the test goes on
    // after the recorded failure.
    return [] {};
}

// Opens the menu afresh each time, so the action belongs to the node as it is now. Tests that need
// time to pass between opening and choosing call open_menu and item_action themselves.
void choose(MeshEditor& e, const std::string& id, const std::string& caption) {
    open_menu(e, id);
    item_action(e, caption)();
}

std::string string_param(const mesh_recipe_operator& op, const char* name) {
    const parameter* p = find_parameter(op.params, name);
    const std::string* s = p ? std::get_if<std::string>(&p->value) : nullptr;
    return s ? *s : "<none>";
}

// Puts the editing preview in the element mode with elements of `selected` (the mode's own kind
// unless given) selected: ids as given, positions 0, 1, ...
void select(MeshEditor& e, mesh_preview::element_kind mode, const std::vector<std::uint64_t>& ids,
            mesh_preview::element_kind selected = mesh_preview::element_kind::none) {
    mesh_preview& preview = *e.preview_panel.preview;
    preview.element_mode = mode;
    preview.selection.clear();
    // Since none stands for "same as the mode", a selection of another kind has to be named, as
    // the case with faces in edge mode does.
    if (selected == mesh_preview::element_kind::none) selected = mode;
    for (std::size_t i = 0; i < ids.size(); ++i) preview.selection.push_back({selected, ids[i], i});
}

// Validation's findings for a project holding only the object.
std::vector<std::string> issues_of(const object_asset& object) {
    // Returning the messages rather than a count means that a failed comparison with an empty list
    // prints what validation objected to.
    project document;
    document.name = "Modeler";
    document.resources.object_assets.push_back(object);
    std::vector<std::string> out;
    for (const auto& i : project_validation::validate_project(document)) out.push_back(i.message);
    return out;
}

// Compared as whole lists, so the order of the captions counts as well. Compared with the
// top-level list, the operand list lacks "Add Material Selector" and "Add Mesh Edit", leaving 11
// of 13 entries.
const labels k_top_level{"Edit",      "Add Translate",         "Add Rotate",       "Add Scale",
                         "Add Normalize", "Add Bend",          "Add Twirl",        "Add Slice",
                         "Add LOD",   "Add Material Selector", "Add Double Sided", "Add Mesh Edit",
                         "Add Boolean"};
const labels k_operands{"Edit",     "Add Translate", "Add Rotate", "Add Scale", "Add Normalize", "Add Bend",
                        "Add Twirl", "Add Slice",    "Add LOD",    "Add Double Sided", "Add Boolean"};

// Maps node ids to menus. The source, the mesh and the operator list share one menu, an operator's
// "/source" node gets the same items as an operator, and ids outside the known forms get no menu.
TEST(MeshEditorRecipeMenu, ItemsPerNodeKind) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    select(e, mesh_preview::element_kind::none, {});
    // Counted after opening the object, so that only requests caused by opening menus would show
    // up in the comparison at the end.
    const std::size_t requests = rig.requests.size();
    const labels node_items{"Edit", "Enable / Disable", "Delete"};
    struct menu_case {
        const char* id;
        labels items;
    };
    // The sample has five operators, at 0 to 4, and operator 1 has one operand. Operator 9 and
    // operand 3 therefore do not exist: their menus still open, but with "Enable / Disable"
    // disabled. The last three ids check that an empty id, a near miss and a foreign root open
    // nothing.
    const menu_case cases[] = {
        {"mesh/source", k_top_level},
        {"mesh", k_top_level},
        {"mesh/operators", k_top_level},
        {"mesh/operators/1/source/operators", k_operands},
        // Any operator's operand list but a mesh edit's offers the operand operators.
        {"mesh/operators/0/source/operators", k_operands},
        {"mesh/operators/9/source/operators", k_operands},
        {"mesh/operators/2", node_items},
        {"mesh/operators/1/source", node_items},
        {"mesh/operators/1/source/operators/0", node_items},
        {"mesh/operators/4/source/operators/0", node_items},
        {"mesh/operators/9", {"Edit", "(Enable / Disable)", "Delete"}},
        {"mesh/operators/1/source/operators/3", {"Edit", "(Enable / Disable)", "Delete"}},
        {"", {}},
        {"mesh/sources", {}},
        {"scene/operators/1", {}},
    };
    // All cases run on one editor, so a menu that depended on the one opened before it would fail
    // here too.
    for (const menu_case& k : cases) EXPECT_EQ(open_menu(e, k.id), k.items) << k.id;

    // Opening a menu changes nothing.
    EXPECT_EQ(e.selected_node, "mesh/source");
    EXPECT_TRUE(rig.applies.empty());
    EXPECT_EQ(rig.requests.size(), requests);
}

// First checks which mesh edit actions are enabled for each kind and size of selection, then what
// the actions do when the selection changes between opening and choosing.
TEST(MeshEditorRecipeMenu, MeshEditActionsFollowTheSelection) {
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    using kind = mesh_preview::element_kind;
    // The enabled captions may stand in any order, because the expected menu takes its order from
    // a separate list. The last member is only set when the selected elements are of another kind
    // than the mode.
    struct selection_case {
        const char* name;
        kind mode;
        std::vector<std::uint64_t> ids;
        labels enabled;
        kind selected = kind::none;
    };
    const labels transforms{"Add Move Action", "Add Rotate Action", "Add Scale Action"};
    // Takes the first list by value, so the shared lists stay as they are and calls can be nested.
    const auto with = [](labels a, const labels& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // These two work on the whole mesh edit and stay enabled even when nothing is selected.
    const labels always{"Add Remove Degenerate Faces", "Add Remove Orphans"};
    const labels face_actions{"Add Duplicate Faces", "Add Detach Faces", "Add Delete Faces", "Add Flip Winding",
                              "Add Recalculate Normals", "Add Subdivide Faces"};
    // The vertex cases sit at the limits of the rules: "Add Create Face" is enabled for three
    // vertices but not for four or one, while "Add Weld Vertices" is enabled for three and four
    // but not for one. Object mode has an empty selection and still enables the transforms.
    const selection_case cases[] = {
        {"three vertices", kind::vertex, {4, 8, 9},
         with(with(transforms, always), {"Add Create Face", "Add Weld Vertices", "Add Split Vertices",
                                          "Add Smooth Selection"})},
        {"four vertices", kind::vertex, {1, 2, 3, 4},
         with(with(transforms, always), {"Add Weld Vertices", "Add Split Vertices", "Add Smooth Selection"})},
        {"one vertex", kind::vertex, {7},
         with(with(transforms, always), {"Add Split Vertices", "Add Smooth Selection"})},
        {"no vertex", kind::vertex, {}, always},
        {"faces", kind::face, {5, 6}, with(with(with(transforms, always), face_actions), {"Add Smooth Selection"})},
        {"faces selected in edge mode count nothing", kind::edge, {5}, always, kind::face},
        {"edges", kind::edge, {3}, with(with(transforms, always), {"Add Smooth Selection", "Add Bevel Selection"})},
        {"corners", kind::corner, {3}, with(with(transforms, always), {"Add Smooth Selection"})},
        {"the object counts as one", kind::object, {}, with(with(transforms, always), {"Add Smooth Selection",
                                                                                       "Add Bevel Selection"})},
        {"no element mode", kind::none, {}, always},
    };
    // The full menu after "Edit", in display order. A new action has to be added here as well as
    // to the cases that enable it.
    const labels order{"Add Move Action",        "Add Rotate Action",          "Add Scale Action",
                       "Add Duplicate Faces",    "Add Detach Faces",           "Add Delete Faces",
                       "Add Create Face",        "Add Flip Winding",           "Add Weld Vertices",
                       "Add Split Vertices",     "Add Recalculate Normals",    "Add Remove Degenerate Faces",
                       "Add Remove Orphans",     "Add Subdivide Faces",        "Add Smooth Selection",
                       "Add Bevel Selection"};
    for (const selection_case& k : cases) {
        select(e, k.mode, k.ids, k.selected);
        // Builds the list in the form open_menu returns, with disabled captions in parentheses.
        // For "one vertex" seven of the 16 actions are enabled, three transforms, two that are
        // always on, split and smooth, so nine appear in parentheses.
        labels expected{"Edit"};
        for (const std::string& caption : order) {
            const bool on = std::find(k.enabled.begin(), k.enabled.end(), caption) != k.enabled.end();
            expected.push_back(on ? caption : "(" + caption + ")");
        }
        EXPECT_EQ(open_menu(e, "mesh/operators/4/source/operators"), expected) << k.name;
    }

    // The enabled states are those of the moment the menu opened; an item whose selection is gone when
    // it is chosen (a build answered meanwhile) adds nothing that would not validate.
    select(e, kind::vertex, {4, 8, 9});
    open_menu(e, "mesh/operators/4/source/operators");
    // Both actions are taken while three vertices are selected, since item_action fails the test
    // for a disabled item.
    std::function<void()> create_face = item_action(e, "Add Create Face");
    std::function<void()> weld = item_action(e, "Add Weld Vertices");
    select(e, kind::vertex, {4});
    // Item 7 is "Add Create Face": "Edit" is item 0 and the six actions before it take 1 to 6. It
    // keeps its enabled state although only one vertex is selected now.
    EXPECT_TRUE(e.recipe_tree.context_menu->items[7].enabled) << "Add Create Face";
    create_face();
    // The one operand is the sample's own, so nothing was added.
    EXPECT_EQ(e.working_object.recipe.operators[4].operand_operators.size(), 1u);
    select(e, kind::vertex, {4, 9});
    // The action reads the selection when it runs, not when the menu opened: the result targets 4
    // and 9, without the 8 that was selected at opening.
    weld();
    ASSERT_EQ(e.working_object.recipe.operators[4].operand_operators.size(), 2u);
    EXPECT_EQ(string_param(e.working_object.recipe.operators[4].operand_operators[1], "target_ids"), "4,9");
}

TEST(MeshEditorRecipeMenu, ActionsEditTheClickedNode) {
    // With this rig an edit is built and applied by the time the action returns, so the counters
    // can be read straight after each choice.
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    rig.open({sample_object()}, 0);
    // Refers to the list itself, so it stays usable while operators are added and removed. A
    // reference to a single operator may dangle after such a change.
    std::vector<mesh_recipe_operator>& ops = e.working_object.recipe.operators;

    // Edit selects the node without a rebuild.
    int builds = rig.sync_builds;
    choose(e, "mesh/operators/1/source", "Edit");
    EXPECT_EQ(e.selected_node, "mesh/operators/1/source");
    // The path holds only the operator indices of the node id, so an operator and its source node
    // share the path {1}.
    EXPECT_EQ(e.selected_path, (path_t{1}));
    EXPECT_TRUE(e.is_operand_source_node());
    EXPECT_EQ(rig.sync_builds, builds);
    EXPECT_TRUE(rig.applies.empty());

    // A top-level operator from the source's menu, whatever is selected.
    choose(e, "mesh/source", "Add Bend");
    // The five sample operators become six. The new one goes to the end, at index 5, and gets the
    // next free id. The check stops the test before ops[5] could be read out of range.
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(ops[5].type, "bend");
    EXPECT_EQ(ops[5].id, "op_6");
    EXPECT_EQ(e.selected_node, "mesh/operators/5");
    EXPECT_EQ(rig.applies.size(), 1u);
    choose(e, "mesh", "Add Boolean");
    EXPECT_EQ(ops[6].type, "boolean_subtract");
    // A new boolean selects its source node rather than the operator, unlike the bend above.
    EXPECT_EQ(e.selected_node, "mesh/operators/6/source");

    // An operand boolean under the boolean: its operand source is selected; the id is new in the tree.
    choose(e, "mesh/operators/1/source/operators", "Add Boolean");
    ASSERT_EQ(ops[1].operand_operators.size(), 2u);
    EXPECT_EQ(ops[1].operand_operators[1].type, "boolean_subtract");
    // This list held one operand, so counting within the list would give operand_op_2. The number
    // 3 comes from also counting the operand under the mesh edit.
    EXPECT_EQ(ops[1].operand_operators[1].id, "operand_op_3");
    EXPECT_EQ(e.selected_node, "mesh/operators/1/source/operators/1/source");
    // One index per level: operand 1 of operator 1.
    EXPECT_EQ(e.selected_path, (path_t{1, 1}));
    choose(e, "mesh/operators/1/source/operators/1/source/operators", "Add Twirl");
    EXPECT_EQ(ops[1].operand_operators[1].operand_operators[0].id, "operand_op_4");
    EXPECT_EQ(e.selected_node, "mesh/operators/1/source/operators/1/source/operators/0");

    // A mesh edit action on the editing preview's selection.
    select(e, mesh_preview::element_kind::face, {12, 7});
    choose(e, "mesh/operators/4/source/operators", "Add Delete Faces");
    // Valid only until the operand list changes again, so all checks on it come before the next
    // choice.
    const mesh_recipe_operator& action = ops[4].operand_operators.back();
    EXPECT_EQ(action.type, "edit_delete");
    EXPECT_EQ(action.id, "operand_op_5");
    EXPECT_EQ(string_param(action, "component"), "face");
    EXPECT_EQ(string_param(action, "target_ids"), "7,12");
    EXPECT_EQ(e.selected_node, "mesh/operators/4/source/operators/1");

    // Enable / Disable flips the clicked operator and selects it.
    builds = rig.sync_builds;
    choose(e, "mesh/operators/2", "Enable / Disable");
    EXPECT_FALSE(ops[2].enabled);
    EXPECT_EQ(e.selected_node, "mesh/operators/2");
    EXPECT_EQ(e.selected_path, (path_t{2}));
    EXPECT_GT(rig.sync_builds, builds);
    choose(e, "mesh/operators/2", "Enable / Disable");
    EXPECT_TRUE(ops[2].enabled);

    // Delete: the neighbour, or the emptied list, becomes the selection.
    choose(e, "mesh/operators/1/source/operators/0", "Delete");
    ASSERT_EQ(ops[1].operand_operators.size(), 1u);
    EXPECT_EQ(ops[1].operand_operators[0].type, "boolean_subtract");
    EXPECT_EQ(e.selected_node, "mesh/operators/1/source/operators/0");
    // Removes the boolean together with the twirl inside it. With no neighbour left, the selection
    // falls back to the list node, whose path is that of the owning operator.
    choose(e, "mesh/operators/1/source/operators/0", "Delete");
    EXPECT_TRUE(ops[1].operand_operators.empty());
    EXPECT_EQ(e.selected_node, "mesh/operators/1/source/operators");
    EXPECT_EQ(e.selected_path, (path_t{1}));
    // "Delete" on a source node removes the operator that owns it. Operator 6 was the last of
    // seven, so the selection goes to the one before it, 5.
    choose(e, "mesh/operators/6/source", "Delete");
    EXPECT_EQ(ops.size(), 6u);
    EXPECT_EQ(e.selected_node, "mesh/operators/5");

    // Every edit went out in an apply; the applied object validates.
    ASSERT_FALSE(rig.applies.empty());
    EXPECT_EQ(rig.applies.back().object.id, "mesh_7");
    EXPECT_EQ(issues_of(rig.applies.back().object), std::vector<std::string>{});
}

// A chosen item acts on what was clicked: an operator moved since is followed by its id; one removed,
// or another object opened, makes the item do nothing.
TEST(MeshEditorRecipeMenu, ActionsResolveTheNodeCapturedAtOpening) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    // Made by the same helper as the first object, so the operator ids of the two are alike and
    // only the object id tells them apart.
    object_asset other = sample_object("mesh_8", "Barrel");
    rig.open({sample_object(), other}, 0);
    std::vector<mesh_recipe_operator>& ops = e.working_object.recipe.operators;

    // The translate (op_1) moves down one place between opening and choosing.
    open_menu(e, "mesh/operators/0");
    // Opening the second menu clears the items of the first, but the copied action still stands
    // for the operator that was at index 0.
    std::function<void()> remove_translate = item_action(e, "Delete");
    open_menu(e, "mesh/operators/1/source/operators");
    std::function<void()> add_to_union = item_action(e, "Add Scale");
    e.recipe_tree.on_node_selected("mesh/operators/0");
    // op_1 goes from 0 to 1 and op_2 from 1 to 0. An action that remembered the position would now
    // delete op_2.
    e.move_selected_operator(+1);
    ASSERT_EQ(ops[0].id, "op_2");
    remove_translate();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_TRUE(std::none_of(ops.begin(), ops.end(), [](const auto& op) { return op.id == "op_1"; }));
    EXPECT_EQ(ops[0].id, "op_2") << "the union stays";
    // The menu was opened on the list of operator 1, but its owner op_2 is now at 0, so the new
    // operand ends up under operators/0.
    add_to_union();
    ASSERT_EQ(ops[0].operand_operators.size(), 2u);
    EXPECT_EQ(ops[0].operand_operators[1].type, "scale");
    EXPECT_EQ(e.selected_node, "mesh/operators/0/source/operators/1");

    // Removed before the choice: nothing happens, not even to the operator now at its place.
    open_menu(e, "mesh/operators/2");
    std::function<void()> toggle = item_action(e, "Enable / Disable");
    std::function<void()> edit = item_action(e, "Edit");
    std::function<void()> remove = item_action(e, "Delete");
    e.recipe_tree.on_node_selected("mesh/operators/2");
    e.remove_selected_operator();
    // Puts the selection elsewhere, so that a stale "Edit" would be noticed as a change of the
    // selected node.
    e.recipe_tree.on_node_selected("mesh/source");
    // Taken after the removal, whose own apply must not count.
    const std::size_t applies = rig.applies.size();
    const std::vector<std::string> before{ops[0].id, ops[1].id, ops[2].id};
    toggle();
    edit();
    remove();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{ops[0].id, ops[1].id, ops[2].id}), before);
    // A toggle that went by position would have disabled the operator that moved up to index 2.
    EXPECT_TRUE(std::all_of(ops.begin(), ops.end(), [](const auto& op) { return op.enabled; }));
    EXPECT_EQ(e.selected_node, "mesh/source");
    EXPECT_EQ(rig.applies.size(), applies);

    // Another object opened: the first one's menu items do nothing to it.
    open_menu(e, "mesh/source");
    std::function<void()> add_translate = item_action(e, "Add Translate");
    open_menu(e, "mesh/operators/0");
    std::function<void()> delete_first = item_action(e, "Delete");
    // The second object also has an operator op_2, the id the delete was captured on. Matching the
    // operator id alone would delete it, so the object has to be matched too.
    rig.open({sample_object(), other}, 1);
    ASSERT_EQ(e.working_object.id, "mesh_8");
    const std::size_t applied = rig.applies.size();
    add_translate();
    delete_first();
    EXPECT_EQ(e.working_object.recipe.operators.size(), 5u);
    EXPECT_EQ(rig.applies.size(), applied);

    // The object moved in the list is still the one the menu was opened on; once gone, nothing.
    open_menu(e, "mesh/operators/0");
    delete_first = item_action(e, "Delete");
    std::function<void()> delete_second = item_action(e, "Delete");
    // The open object moves from index 1 to 0. The delete still finds it by id, takes its five
    // operators to four, and the apply carries the new index 0.
    e.set_objects({other, sample_object()});
    delete_first();
    EXPECT_EQ(e.working_object.recipe.operators.size(), 4u);
    EXPECT_EQ(e.working_object.recipe.operators[0].id, "op_2");
    ASSERT_EQ(rig.applies.size(), applied + 1);
    EXPECT_EQ(rig.applies.back().object.id, "mesh_8");
    EXPECT_EQ(rig.applies.back().object_index, 0u);
    open_menu(e, "mesh/operators/0");
    delete_second = item_action(e, "Delete");
    // The object the menu was opened on is no longer in the list, so the action must not apply
    // anything, not even to the object that took its place.
    e.set_objects({sample_object()});
    delete_second();
    EXPECT_EQ(rig.applies.size(), applied + 1);
}

// The edits a user reaches through the menu and the panels never leave a recipe validation rejects.
TEST(MeshEditorRecipeMenu, EditedObjectsValidate) {
    editor_rig rig(true);
    MeshEditor& e = *rig.editor;
    object_asset o = sample_object();
    // Goes to index 5 and carries an x that the last edit of this test must leave alone.
    o.recipe.operators.push_back(recipe_test::make_op("op_6", "rotate", {{"x", 270.0f}}));
    rig.open({o}, 0);
    // The starting object has to be free of findings, otherwise those at the end could not be put
    // down to the edits.
    ASSERT_EQ(issues_of(e.working_object), std::vector<std::string>{});
    std::vector<mesh_recipe_operator>& ops = e.working_object.recipe.operators;

    // Operands of several lists take ids new in the whole tree.
    choose(e, "mesh/operators/1/source/operators", "Add Translate");
    choose(e, "mesh/operators/0/source/operators", "Add Scale");
    choose(e, "mesh/operators/1/source/operators", "Add Boolean");
    choose(e, "mesh/operators/1/source/operators/2/source/operators", "Add Bend");
    for (const char* caption : {"Add Create Face", "Add Weld Vertices", "Add Move Action", "Add Remove Orphans"}) {
        // Each build drops the selected ids the tiny test mesh does not have.
        select(e, mesh_preview::element_kind::vertex, {3, 4, 5});
        choose(e, "mesh/operators/4/source/operators", caption);
    }
    // Object mode counts as a selection without any ids, which is enough to enable the bevel.
    select(e, mesh_preview::element_kind::object, {});
    choose(e, "mesh/operators/4/source/operators", "Add Bevel Selection");
    std::vector<std::string> ids;
    for (std::string_view id : operator_ids_in_tree(ops)) ids.emplace_back(id);
    // Sorting puts equal ids next to each other, which is what adjacent_find needs to find a
    // repeat.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an operator id repeats";

    // An operand asked to become a mesh edit stays what it was.
    e.recipe_tree.on_node_selected("mesh/operators/1/source/operators/0");
    e.change_selected_operator_type(9);
    EXPECT_EQ(ops[1].operand_operators[0].type, "scale");

    // A bend's direction typed all zero keeps the old one.
    e.recipe_tree.on_node_selected("mesh/operators/1/source/operators/2/source/operators/0");
    for (std::size_t row : {3, 4, 5}) e.operator_panel.row_boxes[row]->set_text("0");
    e.edit_operator_parameters(true);
    const mesh_recipe_operator& bend = ops[1].operand_operators[2].operand_operators[0];
    // The fallback is 0, so a missing direction_y fails here as well instead of passing for the
    // old value 1.
    EXPECT_EQ(parameter_float(bend.params, "direction_y", 0.0f), 1.0f);

    // Another row of the rotate changed: its untouched 270 stays.
    e.recipe_tree.on_node_selected("mesh/operators/5");
    // Only the y row is changed, and the edit then runs over the whole panel. x has to come out as
    // the stored 270 and not as whatever its row can show.
    e.operator_panel.row_sliders[1]->set_value(30.0f);
    e.edit_operator_parameters(true);
    EXPECT_EQ(parameter_float(ops[5].params, "x", 0.0f), 270.0f);
    EXPECT_EQ(parameter_float(ops[5].params, "y", 0.0f), 30.0f);

    EXPECT_EQ(issues_of(e.working_object), std::vector<std::string>{});
    EXPECT_EQ(issues_of(rig.applies.back().object), std::vector<std::string>{});
}

// The whole path with pointer records: a right press on a row of the recipe tree opens the row's menu
// where it was pressed, and a click on an entry runs it.
TEST(MeshEditorRecipeMenu, PointerScriptThroughTheTreeAndItsMenu) {
    // Drives the same menu through pointer input, which also covers the hit testing and placement
    // that the other tests skip by calling the handler directly.
    editor_rig rig;
    MeshEditor& e = *rig.editor;
    editor_test::ui_driver ui(1280, 720);
    rig.window->set_size(1280.0f, 720.0f);
    rig.open({sample_object()}, 0);
    // The layout and a first frame come before any coordinates are worked out, because the clicks
    // below depend on the positions and rows of the widgets.
    e.layout();
    ui.frame(rig.manager);

    toolkit::gui_tree_view& tree = *e.recipe_tree.tree;
    // Returns the row index as a float for the pixel arithmetic. An unknown id is recorded as a
    // failure and row 0 is used.
    const auto row_of = [&](const std::string& id) {
        for (std::size_t i = 0; i < tree.rows.size(); ++i)
            if (tree.rows[i].node->id == id) return static_cast<float>(i);
        ADD_FAILURE() << "no row " << id;
        return 0.0f;
    };
    const auto [tx, ty] = editor_test::screen_position({&tree, rig.window});
    // tx and ty are captured with initializers because C++17 does not allow structured bindings to
    // be captured by name.
    const auto right_click = [&, tx = tx, ty = ty](const std::string& id) {
        // Aims at the middle of the row, less what is scrolled away. With a row height of 20 and a
        // scroll of 10, row 3 would be hit 20 * 3.5 - 10 = 60 below the top of the tree.
        const float x = tx + 60.0f, y = ty + tree.row_height * (row_of(id) + 0.5f) - tree.scroll;
        editor_test::click(ui, rig.manager, x, y, 1);
        return std::pair{x, y};
    };
    const toolkit::gui_context_menu& menu = *e.recipe_tree.context_menu;
    const auto click_entry = [&](const std::string& label) {
        const auto at = std::find_if(menu.items.begin(), menu.items.end(), [&](const auto& i) { return i.label == label; });
        // The assertion leaves only this lambda, not the test, and needs it to return void.
        ASSERT_NE(at, menu.items.end()) << label;
        const float row = static_cast<float>(at - menu.items.begin());
        // "Add Slice" is entry 7 of the operand menu, so it is clicked 7.5 row heights below the
        // padding.
        editor_test::click(ui, rig.manager, menu.x + 20.0f, menu.y + menu.padding + menu.row_height * (row + 0.5f));
    };

    const auto [x, y] = right_click("mesh/operators/1/source/operators");
    ASSERT_TRUE(menu.visible);
    // The anchor has to be exactly the pressed point, so the coordinates are compared without a
    // tolerance.
    EXPECT_EQ(menu.anchor_x, x);
    EXPECT_EQ(menu.anchor_y, y);
    EXPECT_EQ(menu.items.size(), k_operands.size());
    click_entry("Add Slice");
    EXPECT_FALSE(menu.visible);
    ASSERT_EQ(e.working_object.recipe.operators[1].operand_operators.size(), 2u);
    EXPECT_EQ(e.working_object.recipe.operators[1].operand_operators[1].type, "slice");
    EXPECT_EQ(e.selected_node, "mesh/operators/1/source/operators/1");

    // Lets a frame pass after the edit before row positions are worked out again for the next
    // press.
    ui.frame(rig.manager);
    right_click("mesh/operators/0");
    ASSERT_TRUE(menu.visible);
    click_entry("Enable / Disable");
    EXPECT_FALSE(e.working_object.recipe.operators[0].enabled);
    EXPECT_EQ(e.selected_node, "mesh/operators/0");
}

// Menu edits on the sample project with the real evaluation and build job: each builds and applies, and
// the project saves and loads through validation.
TEST(MeshEditorRecipeMenu, MenuEditsOfTheSampleProjectSaveAndLoad) {
    project sample;
    std::string error;
    // The path is relative, so the test has to run from the directory that contains Resources.
    ASSERT_TRUE(load_project_file("Resources/projects/sample_demo.qdy.txt", &sample, &error)) << error;
    harness::modeler_harness h(std::move(sample));
    MeshEditor& e = *h.editor;
    h.open(h.index_of("mesh_3"));
    ASSERT_TRUE(h.settle());
    // The index the next added operator will get. The node ids below are built from it, so the
    // test does not depend on how many operators the sample object has: with 3, the boolean would
    // be at 3 and the mesh edit at 4.
    const std::size_t first = e.working_object.recipe.operators.size();

    choose(e, "mesh", "Add Boolean");
    choose(e, operand_list_node_id({first}), "Add Rotate");
    choose(e, operand_list_node_id({first}), "Add Boolean");
    choose(e, "mesh/operators", "Add Mesh Edit");
    // Waits for the build, so that the preview has the faces of the edited mesh before their ids
    // are read.
    ASSERT_TRUE(h.settle());
    mesh_preview& preview = *e.preview_panel.preview;
    ASSERT_GE(preview.face_ids.size(), 2u);
    select(e, mesh_preview::element_kind::face, {preview.face_ids[0], preview.face_ids[1]});
    choose(e, operand_list_node_id({first + 1}), "Add Flip Winding");
    choose(e, operand_list_node_id({first + 1}), "Add Remove Orphans");
    // Operand 0 of the boolean is the rotate and operand 1 the nested boolean. The first is
    // disabled, and the second is deleted through its source node, which leaves one operand.
    choose(e, operator_node_id({first, 0}), "Enable / Disable");
    choose(e, operator_node_id({first, 1}) + "/source", "Delete");
    ASSERT_TRUE(h.settle());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(h.dialogs.empty()) << h.dialogs.front();
    EXPECT_FALSE(e.has_unapplied_edit());

    // Read from the project rather than from the editor, which shows that the edits were applied
    // and not just kept in the working copy.
    const object_asset& stored = h.object("mesh_3");
    ASSERT_EQ(stored.recipe.operators.size(), first + 2);
    const mesh_recipe_operator& boolean = stored.recipe.operators[first];
    EXPECT_EQ(boolean.type, "boolean_subtract");
    ASSERT_EQ(boolean.operand_operators.size(), 1u);
    EXPECT_FALSE(boolean.operand_operators[0].enabled);
    const mesh_recipe_operator& edit = stored.recipe.operators[first + 1];
    ASSERT_EQ(edit.operand_operators.size(), 2u);
    EXPECT_EQ(edit.operand_operators[0].type, "edit_flip");
    EXPECT_FALSE(stored.evaluated_mesh->triangles.empty());

    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / "recipe_menu_harness" / "edited.qdy.txt";
    ASSERT_TRUE(save_project_file(h.document, file, &error)) << error;
    project loaded;
    // Does not stop the test on failure, so the directory is still removed below.
    EXPECT_TRUE(load_project_file(file, &loaded, &error)) << error;
    // Removes the whole directory, which is why the project is saved in a subdirectory of its own
    // and not straight in the temporary directory.
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
