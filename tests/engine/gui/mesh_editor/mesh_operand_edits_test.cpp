// Operand operators and edit actions added under an operator of a plain operator list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gui/mesh_editor/mesh_recipe_edits.h"
#include "recipe_fixture.h"

namespace velmar::gamedev::engine::gui {
namespace {

using operator_list = std::vector<mesh_recipe_operator>;
using path_t = std::vector<std::size_t>;
using recipe_test::make_op;

// A union whose operand holds a nested subtract, then a mesh edit with one action, then a translate.
operator_list nested_recipe() {
    // The operand numbers in use are 4, 5 and 9 under op_1 and 2 under op_2. The largest, 9, sits
    // two levels down at path {0, 1, 0}, so a search limited to one parent's operands would pick a
    // different next number than a search of the whole tree.
    return {
        make_op("op_1", "boolean_union", {{"primitive", std::string("cube")}},
                {make_op("operand_op_4", "scale"),
                 make_op("operand_op_5", "boolean_subtract", {{"primitive", std::string("sphere")}},
                         {make_op("operand_op_9", "translate")})}),
        make_op("op_2", "mesh_edit", {},
                {make_op("operand_op_2", "edit_delete",
                         {{"component", std::string("face")}, {"target_ids", std::string("3")}})}),
        make_op("op_3", "translate"),
    };
}

// Compares two lists depth first, and order counts. The size test comes first because the loop
// indexes b with positions taken from a.
bool same_tree(const operator_list& a, const operator_list& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].type != b[i].type || a[i].enabled != b[i].enabled || a[i].params != b[i].params ||
            !same_tree(a[i].operand_operators, b[i].operand_operators))
            return false;
    }
    return true;
}

std::string string_param(const mesh_recipe_operator& op, const char* name) {
    return parameter_string(op.params, name, "<none>");
}

TEST(MeshOperandEdits, NewOperandsTakeIdsFreeInTheWholeTreeAndTheirDefaults) {
    operator_list ops = nested_recipe();
    recipe_selection sel;

    // The id is one above the largest "operand_op" anywhere, not only among the parent's operands.
    ASSERT_TRUE(append_operand_operator(ops, {0}, "scale", "", {}, sel));
    // This reference points into the operand vector, so it is read before a later append to the
    // same list could move its elements.
    const mesh_recipe_operator& scale = ops[0].operand_operators.back();
    EXPECT_EQ(scale.id, "operand_op_10");
    EXPECT_TRUE(scale.enabled);
    EXPECT_EQ(scale.params, (parameter_list{{"x", 1.0f}, {"y", 1.0f}, {"z", 1.0f}}));
    // op_1 already held two operands, so the new one lands at index 2. In the node text each level
    // below the top adds "/source/operators/" and its index.
    EXPECT_EQ(sel.path, (path_t{0, 2}));
    EXPECT_EQ(sel.node, "mesh/operators/0/source/operators/2");

    // A nested boolean selects its own operand source, so its primitive is edited next.
    ASSERT_TRUE(append_operand_operator(ops, {0, 1}, "boolean_subtract", "", {}, sel));
    // The scale took number 10 under another parent, and the nested boolean still has to count
    // past it.
    EXPECT_EQ(ops[0].operand_operators[1].operand_operators.back().id, "operand_op_11");
    EXPECT_EQ(string_param(ops[0].operand_operators[1].operand_operators.back(), "primitive"), "cube");
    EXPECT_EQ(sel.path, (path_t{0, 1, 1}));
    // The closing "/source" is what differs from the scale above, whose node ends at the operator
    // itself.
    EXPECT_EQ(sel.node, "mesh/operators/0/source/operators/1/source/operators/1/source");

    // Outside a mesh edit the element kind and targets are not written.
    ASSERT_TRUE(append_operand_operator(ops, {2}, "bend", "face", {1, 2}, sel));
    // The call passed "face" and two targets, yet the translate at index 2 is no mesh edit, so
    // both are dropped.
    EXPECT_EQ(string_param(ops[2].operand_operators.back(), "target_ids"), "<none>");
    // The fallback 0 differs from the expected default 1, so a parameter that was never written
    // fails here.
    EXPECT_EQ(parameter_float(ops[2].operand_operators.back().params, "direction_y", 0.0f), 1.0f);

    // Sorting puts equal ids next to each other, which is what adjacent_find needs to see a repeat
    // between distant branches.
    std::vector<std::string> ids;
    for (std::string_view id : operator_ids_in_tree(ops)) ids.emplace_back(id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id repeats in the tree";
}

TEST(MeshOperandEdits, ActionsOfAMeshEditTargetTheGivenElements) {
    struct action_case {
        const char* type;
        const char* component;
        std::vector<std::uint64_t> targets;
        parameter_list params;
    };
    // With no targets the target_ids parameter is still written, as an empty string, and the
    // component is stored beside it.
    const action_case cases[] = {
        // The targets in the order given; the defaults of step one are replaced.
        {"edit_translate", "face", {9, 4},
         {{"x", 0.0f}, {"y", 0.0f}, {"z", 0.0f}, {"component", std::string("face")},
          {"target_ids", std::string("9,4")}, {"pivot", std::string("median")}}},
        {"edit_weld", "vertex", {5, 6},
         {{"target_mode", std::string("average")}, {"component", std::string("vertex")},
          {"target_ids", std::string("5,6")}}},
        {"edit_bevel", "object", {}, {{"width", 0.05f}, {"component", std::string("object")}, {"target_ids", std::string()}}},
        {"edit_remove_orphans", "face", {}, {{"component", std::string("face")}, {"target_ids", std::string()}}},
    };
    // Every case starts from a fresh recipe, so the expected id and path are the same for each
    // action type.
    for (const action_case& k : cases) {
        operator_list ops = nested_recipe();
        recipe_selection sel;
        ASSERT_TRUE(append_operand_operator(ops, {1}, k.type, k.component, k.targets, sel)) << k.type;
        const mesh_recipe_operator& action = ops[1].operand_operators.back();
        EXPECT_EQ(action.type, k.type);
        // The mesh edit itself holds only operand_op_2. Number 10 follows from operand_op_9 under
        // the union.
        EXPECT_EQ(action.id, "operand_op_10") << k.type;
        EXPECT_EQ(action.params, k.params) << k.type;
        EXPECT_EQ(sel.path, (path_t{1, 1})) << k.type;
        EXPECT_EQ(sel.node, "mesh/operators/1/source/operators/1") << k.type;
    }
}

// Nothing is touched when the parent is gone or the recipe would no longer validate.
TEST(MeshOperandEdits, RefusedWhereTheRecipeWouldNotValidate) {
    struct refused_case {
        const char* name;
        path_t parent;
        const char* type;
    };
    // The recipe has three top-level operators and the first has two operands, so {7} and {0, 5}
    // each miss at a different level. The last case has a valid parent, which leaves the empty
    // type as the only ground for refusal.
    const refused_case cases[] = {
        {"no parent path", {}, "translate"},
        {"parent out of range", {7}, "translate"},
        {"operand out of range", {0, 5}, "translate"},
        {"a mesh edit below an operator", {0}, "mesh_edit"},
        {"a material selector below an operator", {0}, "material_selector"},
        {"an edit action outside a mesh edit", {0}, "edit_translate"},
        {"no type", {1}, ""},
    };
    for (const refused_case& k : cases) {
        operator_list ops = nested_recipe();
        const operator_list before = ops;
        // The selection starts at a path that no append in this recipe would give, so a refused
        // call that still moved it is noticed.
        recipe_selection sel{{3}, "mesh/operators/3"};
        EXPECT_FALSE(append_operand_operator(ops, k.parent, k.type, "face", {1}, sel)) << k.name;
        EXPECT_TRUE(same_tree(ops, before)) << k.name;
        EXPECT_EQ(sel.path, (path_t{3})) << k.name;
    }

    // Operands nested as deep as a project holds take no further level.
    operator_list deep{make_op("op_1", "translate")};
    // The path always names the operator tip points at, so both are advanced together in the loop.
    path_t path{0};
    // Each vector receives one element and only its descendants grow afterwards, so the pointer
    // stays valid while the chain is built.
    mesh_recipe_operator* tip = &deep[0];
    // The top-level operator is level one, so the loop adds one level fewer than the limit. With a
    // limit of 4 it runs three times and the path ends as {0, 0, 0, 0}.
    for (int depth = 1; depth < k_max_operator_depth; ++depth) {
        tip->operand_operators.push_back(make_op("operand_op_" + std::to_string(depth), "translate"));
        tip = &tip->operand_operators.back();
        path.push_back(0);
    }
    recipe_selection sel;
    EXPECT_FALSE(append_operand_operator(deep, path, "scale", "", {}, sel));
    // Without its last index the path names the parent of the deepest operator, and the new
    // operand becomes a sibling on the last level allowed.
    path.pop_back();
    EXPECT_TRUE(append_operand_operator(deep, path, "scale", "", {}, sel));
}

TEST(MeshOperandEdits, OperatorPathsFoundByIdAnywhereInTheTree) {
    const operator_list ops = nested_recipe();
    EXPECT_EQ(operator_path_of(ops, "op_3"), (path_t{2}));
    EXPECT_EQ(operator_path_of(ops, "operand_op_9"), (path_t{0, 1, 0}));
    EXPECT_EQ(operator_path_of(ops, "operand_op_2"), (path_t{1, 0}));
    // Only operand_op_9 exists, so ids have to match whole and not by their ending. An empty path
    // is the answer for not found.
    EXPECT_TRUE(operator_path_of(ops, "op_9").empty());
    EXPECT_TRUE(operator_path_of(ops, "").empty());
    // A repeated id (a file before repair) names the first in depth-first order.
    operator_list twice = ops;
    // The operator at {2} is nearer the top, but the walk finishes everything below index 0 before
    // it gets there.
    twice[2].id = "operand_op_9";
    EXPECT_EQ(operator_path_of(twice, "operand_op_9"), (path_t{0, 1, 0}));
    EXPECT_EQ(join_id_list({9, 4, 12}), "9,4,12");
    EXPECT_EQ(join_id_list({}), "");
}

}  // namespace
}  // namespace velmar::gamedev::engine::gui
