/*
 * Checks the functions that edit a mesh recipe's operator list in place. An operator is addressed
 * by a path of indices, first into the top list and then into the operand_operators of each
 * operator passed, so {2, 0} is the first operand of the third operator. Tree node ids are parsed
 * into such paths, and a recipe_selection holds a path together with a node id; appending,
 * removing and moving have to keep the two in step. Edits that return a bool answer false and
 * leave the list alone when the path leads nowhere or the change isn't allowed.
 */
#include "engine/gui/mesh_editor/mesh_recipe_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recipe_fixture.h"

namespace velmar::gamedev::engine::gui {
namespace {

using operator_list = std::vector<mesh_recipe_operator>;
using path_t = std::vector<std::size_t>;

using recipe_test::make_op;

// Lists the top level only; ids inside operand_operators are not seen, so operand lists are passed
// in separately.
std::vector<std::string> ids_of(const operator_list& list) {
    std::vector<std::string> ids;
    for (const auto& op : list) ids.push_back(op.id);
    return ids;
}

// Keeps the list's order, because the tests check where defaults are added as well as which ones.
std::vector<std::string> names_of(const parameter_list& params) {
    std::vector<std::string> names;
    for (const auto& p : params) names.push_back(p.name);
    return names;
}

// op_0 .. op_4 at the top; op_2 is a union with one operand operator.
operator_list five_operators() {
    // Built anew on each call, so a second call also serves as the reference for a list that must
    // not have changed.
    operator_list ops;
    for (int i = 0; i < 5; ++i) ops.push_back(make_op("op_" + std::to_string(i), "translate"));
    ops[2] = make_op("op_2", "boolean_union", {{"primitive", std::string("torus")}},
                     {make_op("operand_op_0", "scale")});
    return ops;
}

TEST(MeshRecipeEdits, NodePathsReadFromNodeIds) {
    // Reading stops at the first piece that gives no index and keeps the indices found so far:
    // "mesh/operators/2/source/operators/" still gives {2}. An index too large to hold ends the
    // path like a non-number, so the long row of nines gives an empty path and not a wrapped
    // index.
    const std::vector<std::pair<std::string, path_t>> cases{
        {"mesh/operators/3", {3}},
        {"mesh/operators/3/source/operators/1", {3, 1}},
        {"mesh/operators/12/source/operators/0", {12, 0}},
        {"mesh/operators/3/source", {3}},
        {"mesh/source", {}},
        {"mesh/operators", {}},
        {"mesh/operators/x", {}},
        {"mesh/operators/2/source/operators/", {2}},
        {"mesh/operators/99999999999999999999999", {}},
    };
    for (const auto& [id, path] : cases) EXPECT_EQ(parse_node_path(id), path) << id;
}

TEST(MeshRecipeEdits, FindOperatorFollowsOperandsAndStopsOutOfRange) {
    operator_list ops = five_operators();
    // An empty path names no operator, so the result is null and not the first entry.
    EXPECT_EQ(find_operator(ops, {}), nullptr);
    EXPECT_EQ(find_operator(ops, {5}), nullptr);
    // {5} is one past the top list, {2, 1} one past op_2's single operand, and {1, 0} goes into an
    // operator without operands.
    EXPECT_EQ(find_operator(ops, {2, 1}), nullptr);
    EXPECT_EQ(find_operator(ops, {1, 0}), nullptr);
    ASSERT_NE(find_operator(ops, {2, 0}), nullptr);
    EXPECT_EQ(find_operator(ops, {2, 0})->id, "operand_op_0");
}

TEST(MeshRecipeEdits, DefaultsAddOnlyMissingParametersInTableOrder) {
    mesh_recipe_operator bend = make_op("op_0", "bend", {{"strength", 2.5f}});
    // strength is present, so it keeps its value and its first place; the missing names follow in
    // the table's order, which has direction_z before direction_y.
    ensure_operator_defaults(bend);
    EXPECT_EQ(names_of(bend.params), (std::vector<std::string>{"strength", "center_x", "center_y", "center_z",
                                                                "direction_x", "direction_z", "direction_y"}));
    EXPECT_EQ(parameter_float(bend.params, "strength", 0.0f), 2.5f);
    EXPECT_EQ(parameter_float(bend.params, "direction_y", 0.0f), 1.0f);

    mesh_recipe_operator move = make_op("a", "edit_scale");
    ensure_operator_defaults(move);
    EXPECT_EQ(names_of(move.params), (std::vector<std::string>{"x", "y", "z", "component", "target_ids", "pivot"}));
    // A scale starts at 1 per axis, the factor that leaves the size as it is, and not at 0.
    EXPECT_EQ(parameter_float(move.params, "x", 0.0f), 1.0f);

    mesh_recipe_operator selector = make_op("m", "material_selector", {{"color_g", std::string("kept")}});
    ensure_operator_defaults(selector);
    // A parameter counts as present by its name alone. The text under color_g is not replaced by a
    // number, while the absent color_r gets its default of 255.
    EXPECT_EQ(parameter_string(selector.params, "color_g", ""), "kept");
    EXPECT_EQ(parameter_int(selector.params, "color_r", 0), 255);
    EXPECT_EQ(parameter_string(selector.params, "uv_mapping", ""), "cubic");

    // These types get no parameters added. "Translate" is among them because type names are
    // matched with their case.
    for (const char* bare : {"normalize", "double_sided", "mesh_edit", "edit_flip", "Translate"}) {
        mesh_recipe_operator op = make_op("b", bare);
        ensure_operator_defaults(op);
        EXPECT_TRUE(op.params.empty()) << bare;
    }
}

TEST(MeshRecipeEdits, AppendedOperatorsTakeIdsFreeInTheWholeTree) {
    operator_list ops{make_op("op_0", "translate", {}, {})};
    ops[0].type = "boolean_union";
    // op_1 exists only as an operand. Looking at the top list alone would hand out op_1 a second
    // time, so the next free id has to be op_2.
    ops[0].operand_operators.push_back(make_op("op_1", "scale"));

    recipe_selection sel = append_operator(ops, "translate");
    EXPECT_EQ(ops.back().id, "op_2");
    EXPECT_EQ(sel.path, (path_t{1}));
    EXPECT_EQ(sel.node, "mesh/operators/1");

    sel = append_operator(ops, "boolean_subtract");
    EXPECT_EQ(ops.back().id, "op_3");
    // An appended boolean is selected at its source node, one level below the operator, whereas a
    // plain operator is selected itself.
    EXPECT_EQ(sel.node, "mesh/operators/2/source");
    EXPECT_EQ(parameter_string(ops.back().params, "primitive", ""), "cube");

    // Ids passed along limit the operator to a selection and are stored sorted, so {9, 4} becomes
    // "4,9". Without ids the scope is "whole".
    append_operator(ops, "lod", {9, 4});
    EXPECT_EQ(parameter_string(ops.back().params, "scope", ""), "selection");
    EXPECT_EQ(parameter_string(ops.back().params, "target_ids", ""), "4,9");
    append_operator(ops, "lod");
    EXPECT_EQ(parameter_string(ops.back().params, "scope", ""), "whole");
}

TEST(MeshRecipeEdits, RemoveSelectsTheNeighbourOrTheEmptiedList) {
    struct removal {
        path_t path;
        path_t after;
        std::string node;
        std::vector<std::string> top_ids;
    };
    // Removing the last entry moves the selection up to index 3. Removing index 1 leaves the path
    // as it is, and it now means op_2, which moved up. Removing the only operand selects the
    // emptied operand list, whose path is that of its owner, {2}.
    const std::vector<removal> cases{
        {{4}, {3}, "mesh/operators/3", {"op_0", "op_1", "op_2", "op_3"}},
        {{1}, {1}, "mesh/operators/1", {"op_0", "op_2", "op_3", "op_4"}},
        {{2, 0}, {2}, "mesh/operators/2/source/operators", {"op_0", "op_1", "op_2", "op_3", "op_4"}},
    };
    for (const removal& c : cases) {
        operator_list ops = five_operators();
        recipe_selection sel{c.path, operator_node_id(c.path)};
        ASSERT_TRUE(remove_selected_operator(ops, sel));
        EXPECT_EQ(sel.path, c.after);
        EXPECT_EQ(sel.node, c.node);
        EXPECT_EQ(ids_of(ops), c.top_ids);
    }

    operator_list single{make_op("op_0", "scale")};
    recipe_selection sel{{0}, "mesh/operators/0"};
    ASSERT_TRUE(remove_selected_operator(single, sel));
    // The top list has no owning operator, so emptying it leaves an empty path and selects the
    // "mesh/operators" node.
    EXPECT_TRUE(sel.path.empty());
    EXPECT_EQ(sel.node, "mesh/operators");

    // Nothing selected, out of range, or a parent that is gone: nothing changes.
    for (const path_t& path : {path_t{}, path_t{5}, path_t{2, 1}, path_t{7, 0}}) {
        operator_list ops = five_operators();
        // The node doesn't match the path on purpose: a refused removal that still rebuilt the
        // node from the path would be noticed.
        recipe_selection untouched{path, "mesh/source"};
        EXPECT_FALSE(remove_selected_operator(ops, untouched));
        EXPECT_EQ(untouched.path, path);
        EXPECT_EQ(untouched.node, "mesh/source");
        EXPECT_EQ(ids_of(ops), ids_of(five_operators()));
    }
}

TEST(MeshRecipeEdits, MovesSwapWithTheNeighbourAndStopAtTheEnds) {
    operator_list ops = five_operators();
    recipe_selection sel{{1}, "mesh/operators/1"};
    // -1 moves towards the front. The selection follows the operator and not the position: op_1 is
    // now at index 0, and so is the path.
    ASSERT_TRUE(move_selected_operator(ops, sel, -1));
    EXPECT_EQ(ids_of(ops), (std::vector<std::string>{"op_1", "op_0", "op_2", "op_3", "op_4"}));
    EXPECT_EQ(sel.path, (path_t{0}));
    EXPECT_EQ(sel.node, "mesh/operators/0");
    EXPECT_FALSE(move_selected_operator(ops, sel, -1));

    // Also restores the starting order, which the comparison with a fresh list further down relies
    // on.
    ASSERT_TRUE(move_selected_operator(ops, sel, 1));
    EXPECT_EQ(sel.node, "mesh/operators/1");
    sel = {{4}, "mesh/operators/4"};
    EXPECT_FALSE(move_selected_operator(ops, sel, 1));
    EXPECT_EQ(ids_of(ops), ids_of(five_operators()));

    // A second operand is needed for a neighbour to swap with. The swap stays inside op_2's
    // operand list, and only the last index of the path changes.
    ops[2].operand_operators.push_back(make_op("operand_op_1", "rotate"));
    sel = {{2, 0}, "mesh/operators/2/source/operators/0"};
    ASSERT_TRUE(move_selected_operator(ops, sel, 1));
    EXPECT_EQ(ids_of(ops[2].operand_operators), (std::vector<std::string>{"operand_op_1", "operand_op_0"}));
    EXPECT_EQ(sel.node, "mesh/operators/2/source/operators/1");
}

TEST(MeshRecipeEdits, TypeChangeKeepsABooleansOperandsAndResetsOtherTypes) {
    operator_list ops = five_operators();
    ops[0].params = {{"x", 4.0f}, {"extra", 1.0f}};

    // For a boolean the index chooses among the boolean types, so 1 means subtract here but rotate
    // for the translate operator further down. Operands and parameters stay, since they mean the
    // same for each operation.
    ASSERT_TRUE(change_operator_type(ops, {2}, 1));
    EXPECT_EQ(ops[2].type, "boolean_subtract");
    EXPECT_EQ(ops[2].operand_operators.size(), 1u);
    EXPECT_EQ(parameter_string(ops[2].params, "primitive", ""), "torus");
    // A boolean accepts an index as high as 7 and becomes an intersection, whereas other operators
    // refuse an index outside their list.
    ASSERT_TRUE(change_operator_type(ops, {2}, 7));
    EXPECT_EQ(ops[2].type, "boolean_intersect");

    ASSERT_TRUE(change_operator_type(ops, {0}, 1));
    EXPECT_EQ(ops[0].type, "rotate");
    EXPECT_EQ(names_of(ops[0].params), (std::vector<std::string>{"x", "y", "z"}));
    // The old x of 4 and the extra parameter are gone. The fallback of -1 tells a stored default
    // of 0 from a missing x.
    EXPECT_EQ(parameter_float(ops[0].params, "x", -1.0f), 0.0f);

    EXPECT_FALSE(change_operator_type(ops, {0}, -1));
    EXPECT_FALSE(change_operator_type(ops, {0}, 13));
    EXPECT_FALSE(change_operator_type(ops, {}, 0));
    EXPECT_EQ(ops[0].type, "rotate");

    // A top-level operator may become a mesh edit; an operand may not, and keeps all it had.
    ASSERT_TRUE(change_operator_type(ops, {1}, 9));
    EXPECT_EQ(ops[1].type, "mesh_edit");
    ops[2].operand_operators[0].params = {{"x", 3.0f}};
    // The refusal has to come before anything is reset, or the operand would lose its x of 3
    // although its type stays.
    EXPECT_FALSE(change_operator_type(ops, {2, 0}, 9));
    EXPECT_EQ(ops[2].operand_operators[0].type, "scale");
    EXPECT_EQ(names_of(ops[2].operand_operators[0].params), (std::vector<std::string>{"x"}));
}

TEST(MeshRecipeEdits, SliceChoicesOnlyForSlices) {
    operator_list ops{make_op("op_0", "slice"), make_op("op_1", "translate")};
    const std::vector<std::tuple<int, std::string, std::string>> cases{
        {1, "negative", "inverted"}, {0, "positive", "preserve"}, {2, "positive", "preserve"}, {-1, "positive", "preserve"}};
    // Only index 1 chooses the second option. 0, 2 and -1 all give the first, so an index outside
    // the list is not an error here.
    for (const auto& [index, side, normals] : cases) {
        ASSERT_TRUE(set_slice_keep_side(ops, {0}, index));
        ASSERT_TRUE(set_slice_normal_direction(ops, {0}, index));
        EXPECT_EQ(parameter_string(ops[0].params, "keep_side", ""), side) << index;
        EXPECT_EQ(parameter_string(ops[0].params, "normal_direction", ""), normals) << index;
    }
    // The first call finds an operator that is no slice, the second finds none at all. Both are
    // refused, and the translate operator gains no parameters.
    EXPECT_FALSE(set_slice_keep_side(ops, {1}, 1));
    EXPECT_FALSE(set_slice_normal_direction(ops, {2}, 1));
    EXPECT_TRUE(ops[1].params.empty());
}

TEST(MeshRecipeEdits, MaterialFacesJoinAndLeaveTheSelectorsList) {
    operator_list ops{make_op("op_0", "material_selector", {{"triangles", std::string("5,3")}}),
                      make_op("op_1", "boolean_union", {}, {make_op("operand_op_0", "material_selector")})};
    EXPECT_EQ(material_selector_at(ops, {1}), nullptr);
    // This operand is a material selector, yet the lookup returns null: it accepts selectors in
    // the top list only.
    EXPECT_EQ(material_selector_at(ops, {1, 0}), nullptr);
    EXPECT_EQ(material_selector_at(ops, {}), nullptr);
    mesh_recipe_operator* selector = material_selector_at(ops, {0});
    ASSERT_NE(selector, nullptr);

    // The faces are kept as a sorted text without duplicates: "5,3" joined with 7 and 3 gives
    // "3,5,7", and taking 7 and 3 away leaves "5". The selector points into ops, so the list must
    // not grow or shrink while it is in use.
    edit_material_faces(*selector, {7, 3}, true);
    EXPECT_EQ(parameter_string(selector->params, "triangles", ""), "3,5,7");
    edit_material_faces(*selector, {7, 3}, false);
    EXPECT_EQ(parameter_string(selector->params, "triangles", ""), "5");
    edit_material_faces(*selector, {5}, false);
    // The fallback "-" shows that the parameter is still there with an empty text and was not
    // removed.
    EXPECT_EQ(parameter_string(selector->params, "triangles", "-"), "");

    // A list that is not text starts empty; unreadable pieces are dropped.
    selector->params = {{"triangles", 12.0f}};
    edit_material_faces(*selector, {2}, true);
    EXPECT_EQ(parameter_string(selector->params, "triangles", ""), "2");
    selector->params = {{"triangles", std::string("4,x,,1")}};
    // Even without faces to add the list is rewritten, which sorts it and drops what can't be
    // read: "4,x,,1" becomes "1,4".
    edit_material_faces(*selector, {}, true);
    EXPECT_EQ(parameter_string(selector->params, "triangles", ""), "1,4");
}

TEST(MeshRecipeEdits, DisableFlipsTheFoundOperatorOnly) {
    operator_list ops = five_operators();
    EXPECT_TRUE(toggle_operator_enabled(ops, {2, 0}));
    EXPECT_FALSE(ops[2].operand_operators[0].enabled);
    // Switching an operand off must not touch the boolean that owns it.
    EXPECT_TRUE(ops[2].enabled);
    EXPECT_TRUE(toggle_operator_enabled(ops, {2, 0}));
    EXPECT_TRUE(ops[2].operand_operators[0].enabled);
    EXPECT_FALSE(toggle_operator_enabled(ops, {9}));
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
