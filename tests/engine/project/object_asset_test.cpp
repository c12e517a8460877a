/*
 * Checks the text form of object assets and the id helpers for nested mesh recipe operators. The
 * read tests pass a braced block through a tokenizer to the reader and look at the resulting
 * struct or the exact error text; the write tests compare the output with expected text or feed it
 * back into the reader. The reader starts at the opening brace while the writer also emits the
 * leading keyword, so that word has to be consumed in between. The id tests build operator trees
 * directly in memory and need no text.
 */
#include "engine/project/object_asset.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "engine/project/project_format.h"
#include "engine/project/project_test_util.h"

namespace velmar::gamedev::engine {
namespace {

using project_format::tokenizer;

// The block starts at its opening brace, because read_object_asset expects the object_asset
// keyword to be consumed already.
object_asset read_asset(const std::string& block) {
    tokenizer tok(block);
    return project_format::read_object_asset(tok);
}

std::string read_error(const std::string& block) {
    return project_test::error_of([&] { read_asset(block); });
}

std::string written(const object_asset& asset) {
    std::ostringstream out;
    project_format::write_object_asset(out, asset);
    return out.str();
}

// Takes the writer's output back through the reader. The next_token call inside the check is what
// moves the tokenizer past the keyword to the brace. The check is an EXPECT because the ASSERT
// macros return without a value and do not compile in a function that returns an object.
object_asset round_trip(const object_asset& asset) {
    const std::string text = written(asset);
    tokenizer tok(text);
    EXPECT_EQ(tok.next_token(), "object_asset");
    return project_format::read_object_asset(tok);
}

mesh_recipe_operator make_op(std::string id, std::string type) {
    mesh_recipe_operator op;
    op.id = std::move(id);
    op.type = std::move(type);
    return op;
}

TEST(ObjectAssetRead, IdOnlyGivesDefaults) {
    const object_asset a = read_asset(R"({ id "m" })");
    EXPECT_EQ(a.id, "m");
    EXPECT_EQ(a.source_kind, object_source_kind::legacy_template);
    EXPECT_TRUE(a.params.empty());
    EXPECT_TRUE(a.recipe.operators.empty());
    EXPECT_TRUE(a.recipe.source.primitive.empty());
    // Component numbering in a fresh topology starts at 1. The topologies are read through a
    // pointer-like handle, and the tests below change them through write().
    EXPECT_EQ(a.editable_topology->next_component_id, 1u);
    EXPECT_EQ(a.evaluated_topology->next_component_id, 1u);
    EXPECT_EQ(a.csg_tuning.eps, 1e-5f);
    EXPECT_EQ(a.csg_tuning.min_area, 1e-5f);
    EXPECT_EQ(a.csg_tuning.max_depth, 4);
    EXPECT_EQ(a.csg_tuning.cut_eps, 1e-5f);
}

// Matching is case-sensitive, and an unrecognised word falls back to 0 without an error: recipe
// gives 1, but Recipe gives 0, the same value as legacy_template.
TEST(ObjectAssetRead, SourceKindTexts) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"recipe", 1}, {"file", 2}, {"snapshot", 3}, {"linked_object", 4}, {"Recipe", 0}, {"legacy_template", 0},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(read_asset(std::string("{ source_kind ") + text + " }").source_kind, kind) << text;
    }
}

// A later block replaces the earlier one of its kind, while operator and param entries add up
// inside their parent. The second mesh_recipe drops cube and bend; within it the second source
// drops torus together with its radius. That leaves sphere, no source params, two operators and
// two asset params.
TEST(ObjectAssetRead, RepeatedBlocksReplaceListsAppend) {
    const object_asset a = read_asset(R"({
      source_kind recipe
      mesh_recipe { source { primitive "cube" } operator { type "bend" } }
      mesh_recipe {
        source { primitive "torus" param "radius" float 2 }
        source { primitive "sphere" }
        operator { id "op_1" enabled false type "boolean_union" secondary_mesh_id "mesh_2"
          operand_operator { type "scale" operand_operator { type "twirl" } } }
        operator { type "twirl" }
      }
      param "template_id" string "mesh.primitive.cube"
      param "size" float 2
    })");
    EXPECT_EQ(a.recipe.source.primitive, "sphere");
    EXPECT_TRUE(a.recipe.source.params.empty());
    ASSERT_EQ(a.recipe.operators.size(), 2u);
    const mesh_recipe_operator& op = a.recipe.operators[0];
    EXPECT_FALSE(op.enabled);
    EXPECT_EQ(op.secondary_mesh_id, "mesh_2");
    ASSERT_EQ(op.operand_operators.size(), 1u);
    EXPECT_EQ(op.operand_operators[0].operand_operators[0].type, "twirl");
    // The second operator has no enabled line, so this is the default.
    EXPECT_TRUE(a.recipe.operators[1].enabled);
    EXPECT_EQ(a.params.size(), 2u);
}

// Messages are compared in full, so rewording an error breaks this test. Unknown words and early
// ends name the block being read, and a nested operand_operator is reported with the same wording
// as a top-level operator. The bad value and the missing brace also report their line.
TEST(ObjectAssetRead, ErrorsWordForWord) {
    const std::pair<const char*, const char*> cases[] = {
        {"{ id", "Unexpected EOF inside object_asset"},
        {"{ colour 1 }", "Unexpected object_asset token 'colour'"},
        {"{ mesh_recipe {", "Unexpected EOF inside mesh_recipe"},
        {"{ mesh_recipe { step } }", "Unexpected mesh_recipe token 'step'"},
        {"{ mesh_recipe { source {", "Unexpected EOF inside mesh recipe source"},
        {"{ mesh_recipe { source { kind } } }", "Unexpected mesh recipe source token 'kind'"},
        {"{ mesh_recipe { operator { operand_operator {", "Unexpected EOF inside mesh recipe operator"},
        {"{ mesh_recipe { operator { name x } } }", "Unexpected mesh recipe operator token 'name'"},
        {"{ mesh_recipe { operator { enabled yes } } }", "line 1: enabled expects true or false, found 'yes'"},
        {"id", "Expected '{' at line 1, got 'id'"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text), message) << text;
}

// The top-level operator counts as level 1, so 256 levels are accepted and 257 are rejected. The
// 100000 case must give the same message, so the reader has to stop at the limit instead of
// recursing as deep as the input asks.
TEST(ObjectAssetRead, OperandNestingIsBounded) {
    auto nested = [](int depth) {
        std::string text = "{ mesh_recipe { operator { ";
        // Starts at 1 because the operator itself is the first level. A depth of 2 gives one
        // operator and one operand_operator, then two closing braces for them and two more for
        // mesh_recipe and the asset.
        for (int i = 1; i < depth; ++i) text += "operand_operator { ";
        for (int i = 0; i < depth; ++i) text += "} ";
        return text + "} }";
    };
    const object_asset deepest = read_asset(nested(256));
    const mesh_recipe_operator* op = &deepest.recipe.operators[0];
    int depth = 1;
    while (!op->operand_operators.empty()) op = &op->operand_operators[0], ++depth;
    EXPECT_EQ(depth, 256);
    EXPECT_EQ(read_error(nested(257)), "Mesh recipe operators nested deeper than 256 levels");
    EXPECT_EQ(read_error(nested(100000)), "Mesh recipe operators nested deeper than 256 levels");
}

// Fixes the line order, the indentation and which lines are omitted. The bend operator has an
// empty id and gets no id line, whereas enabled is written even at its default. Whole floats lose
// their fraction, so 30.0f becomes 30.
TEST(ObjectAssetWrite, RecipeAssetLayout) {
    object_asset a;
    a.id = "mesh_1";
    a.name = "Ring \"A\"";
    a.group = "props/rings";
    a.source_kind = object_source_kind::recipe;
    a.shader_id = "shader.metal";
    a.recipe.source.primitive = "torus";
    a.recipe.source.params.push_back({"major_radius", 2.5f});
    mesh_recipe_operator op = make_op("", "bend");
    op.params.push_back({"strength", 30.0f});
    mesh_recipe_operator nested = make_op("operand_op_1", "scale");
    // Parent and child carry the same id and the expected text keeps both, so writing does not
    // renumber. The child must be attached before nested is pushed below, since push_back stores a
    // copy.
    nested.operand_operators.push_back(make_op("operand_op_1", "twirl"));
    op.operand_operators.push_back(nested);
    a.recipe.operators.push_back(op);
    a.params.push_back({"template_id", std::string("mesh.primitive.torus")});
    EXPECT_EQ(written(a), R"(  object_asset {
    id "mesh_1"
    name "Ring \"A\""
    group "props/rings"
    source_kind recipe
    shader_id "shader.metal"
    mesh_recipe {
      source {
        primitive "torus"
        param "major_radius" float 2.5
      }
      operator {
        enabled true
        type "bend"
        param "strength" float 30
        operand_operator {
          id "operand_op_1"
          enabled true
          type "scale"
          operand_operator {
            id "operand_op_1"
            enabled true
            type "twirl"
          }
        }
      }
    }
    param "template_id" string "mesh.primitive.torus"
  }
)");
}

// One asset holds a recipe, a mesh, tuning and a param at once, and the source kind decides which
// of them reach the text. The legacy and file kinds write neither recipe nor mesh, a snapshot
// writes both, and a linked object writes the recipe without the mesh.
TEST(ObjectAssetWrite, WhatEachKindKeeps) {
    object_asset a;
    a.id = "m";
    a.recipe.operators.push_back(make_op("op_1", "twirl"));
    a.editable_mesh.write().vertices.resize(1);
    a.csg_tuning.eps = 0.5f;
    a.params.push_back({"template_id", std::string("mesh.snapshot.inline")});

    for (std::int32_t kind : {object_source_kind::legacy_template, object_source_kind::file}) {
        a.source_kind = kind;
        const object_asset back = round_trip(a);
        EXPECT_TRUE(back.recipe.operators.empty());
        EXPECT_TRUE(back.editable_mesh->vertices.empty());
        EXPECT_EQ(back.csg_tuning.eps, 1e-5f);  // tuning is never written
    }

    a.source_kind = object_source_kind::snapshot;
    std::string text = written(a);
    // A missing text makes find return npos, the largest value, so an absent mesh_recipe or
    // editable_mesh fails one of these two comparisons.
    EXPECT_LT(text.find("mesh_recipe {"), text.find("editable_mesh {"));
    EXPECT_LT(text.find("editable_mesh {"), text.find("param \"template_id\""));
    const object_asset back = round_trip(a);
    EXPECT_EQ(back.recipe.operators.size(), 1u);
    EXPECT_EQ(back.editable_mesh->vertices.size(), 1u);
    // The test never fills the topology, yet the single vertex comes back with one id, so the id
    // is supplied on the way through the text.
    EXPECT_EQ(back.editable_topology->vertex_ids.size(), 1u);

    // With no operators and an untouched source the recipe counts as empty, and a snapshot then
    // leaves the block out.
    a.recipe.operators.clear();
    text = written(a);
    EXPECT_EQ(text.find("mesh_recipe"), std::string::npos);
    EXPECT_NE(text.find("editable_mesh {"), std::string::npos);

    a.source_kind = object_source_kind::linked_object;
    a.source_object_id = "base";
    text = written(a);
    // A linked object keeps its recipe block even when the recipe is empty, down to the empty
    // source. Searching for one joined string also proves that the block directly follows
    // source_object_id.
    EXPECT_NE(text.find("    source_object_id \"base\"\n    mesh_recipe {\n      source {\n      }\n"), std::string::npos);
    EXPECT_EQ(text.find("editable_mesh"), std::string::npos);
}

// The copy is taken after the mesh and topology were changed through write(), so it must show 4
// vertices and the counter 9 instead of fresh defaults. The last lines check that assigning {}
// clears both the log and the count.
TEST(ObjectAssetValue, CopiesEverything) {
    object_asset a;
    a.csg_diagnostics.log_lines.push_back("split");
    a.csg_diagnostics.splits = 3;
    a.evaluated_mesh.write().vertices.resize(4);
    a.evaluated_topology.write().next_component_id = 9;
    const object_asset copy = a;
    EXPECT_EQ(copy.csg_diagnostics.log_lines.size(), 1u);
    EXPECT_EQ(copy.csg_diagnostics.splits, 3);
    EXPECT_EQ(copy.evaluated_mesh->vertices.size(), 4u);
    EXPECT_EQ(copy.evaluated_topology->next_component_id, 9u);
    a.csg_diagnostics = {};
    EXPECT_TRUE(a.csg_diagnostics.log_lines.empty());
    EXPECT_EQ(a.csg_diagnostics.splits, 0);
}

// Each list first numbers its own blanks and repeats, so the third-level blank becomes
// operand_op_1 and the blank beside operand_op_4 becomes operand_op_5. Ids repeated across the
// tree are then renamed past the highest number present: the third-level operand_op_1 clashes with
// the first nested list and turns into operand_op_6. Nested lists use the operand_op prefix
// although the call passes op.
TEST(OperatorIds, NormalizeNumbersEachListThenRenamesRepeatsAcrossTheTree) {
    std::vector<mesh_recipe_operator> ops = {make_op("op_1", "bend"), make_op("op_1", "twirl"), make_op(" ", "x")};
    // This reference stays valid because ops is not resized afterwards.
    mesh_recipe_operator& first = ops[0];
    first.operand_operators = {make_op("", "scale"), make_op("", "scale")};
    first.operand_operators[0].operand_operators = {make_op("", "rotate")};
    first.operand_operators[0].operand_operators[0].operand_operators = {make_op("operand_op_4", "a"),
                                                                         make_op("", "b")};
    EXPECT_TRUE(normalize_operator_ids(ops, "op"));
    EXPECT_EQ(ops[1].id, "op_2");
    EXPECT_EQ(ops[2].id, "op_3");
    EXPECT_EQ(first.operand_operators[0].id, "operand_op_1");
    EXPECT_EQ(first.operand_operators[1].id, "operand_op_2");
    // Its own list would number it 1, which the first nested list already holds.
    EXPECT_EQ(first.operand_operators[0].operand_operators[0].id, "operand_op_6");
    EXPECT_EQ(first.operand_operators[0].operand_operators[0].operand_operators[0].id, "operand_op_4");
    EXPECT_EQ(first.operand_operators[0].operand_operators[0].operand_operators[1].id, "operand_op_5");
    // A second run finds nothing to change, so it returns false.
    EXPECT_FALSE(normalize_operator_ids(ops, "op"));
    EXPECT_EQ(next_operator_id(ops, "op"), "op_4");
}

TEST(OperatorIds, OperandsOfDifferentOperatorsGetDistinctIds) {
    // Blank operand ids under two top-level operators, and an explicit repeat across them.
    std::vector<mesh_recipe_operator> ops = {make_op("op_1", "boolean"), make_op("op_2", "boolean")};
    ops[0].operand_operators = {make_op("", "scale"), make_op("shared", "move")};
    ops[1].operand_operators = {make_op("", "scale"), make_op("shared", "move")};
    // Both blanks become operand_op_1 within their own lists. Across the tree the first holder
    // keeps its id and the later one is renamed, so the second operand_op_1 becomes operand_op_2
    // and the second shared becomes operand_op_3.
    EXPECT_TRUE(normalize_operator_ids(ops, "op"));
    EXPECT_EQ(ops[0].operand_operators[0].id, "operand_op_1");
    EXPECT_EQ(ops[0].operand_operators[1].id, "shared");
    EXPECT_EQ(ops[1].operand_operators[0].id, "operand_op_2");
    EXPECT_EQ(ops[1].operand_operators[1].id, "operand_op_3");
    EXPECT_FALSE(normalize_operator_ids(ops, "op"));
}

TEST(OperatorIds, TreeScanSeesEveryDepthInNormalizeOrder) {
    std::vector<mesh_recipe_operator> ops = {make_op("op_1", "boolean_union"), make_op("op_2", "mesh_edit")};
    ops[0].operand_operators = {make_op("operand_op_1", "scale"), make_op("operand_op_7", "rotate")};
    ops[0].operand_operators[0].operand_operators = {make_op("op_9", "translate")};
    ops[1].operand_operators = {make_op("operand_op_2", "edit_weld")};

    // A whole list is reported before its children, and then the operands of each entry are
    // visited in turn. So op_1 and op_2 come first, op_9 follows its parent's sibling
    // operand_op_7, and the operand of op_2 comes last.
    const std::vector<std::string_view> ids = operator_ids_in_tree(ops);
    EXPECT_EQ(ids, (std::vector<std::string_view>{"op_1", "op_2", "operand_op_1", "operand_op_7", "op_9",
                                                  "operand_op_2"}));
    // The top-level list alone would give op_3 and operand_op_1.
    EXPECT_EQ(next_operator_id(ops, "op"), "op_3");
    // The nested op_9 holds the highest op number in the tree, hence op_10. The number in
    // operand_op_7 does not count here, because that id has another prefix.
    EXPECT_EQ(next_operator_id_in_tree(ops, "op"), "op_10");
    EXPECT_EQ(next_operator_id_in_tree(ops, "operand_op"), "operand_op_8");
    EXPECT_EQ(next_operator_id_in_tree(ops, "legacy_scale"), "legacy_scale_1");
    EXPECT_TRUE(operator_id_in_tree(ops, "op_9"));
    EXPECT_FALSE(operator_id_in_tree(ops, "op_3"));
    EXPECT_TRUE(operator_ids_in_tree({}).empty());
    EXPECT_EQ(next_operator_id_in_tree({}, "op"), "op_1");
}

// The reader refuses more than 256 levels, but a tree built in memory can go deeper. This chain of
// 1000 one-entry lists must still be walked to its end.
TEST(OperatorIds, TreeScanWalksTreesDeeperThanTheReaderAllows) {
    std::vector<mesh_recipe_operator> ops = {make_op("op_1", "boolean_union")};
    std::vector<mesh_recipe_operator>* list = &ops;
    for (int depth = 2; depth <= 1000; ++depth) {
        (*list)[0].operand_operators = {make_op(fmt::format("operand_op_{}", depth), "boolean_union")};
        // Steps into the list just assigned. The pointer stays valid because lists already passed
        // are not changed again.
        list = &(*list)[0].operand_operators;
    }
    EXPECT_EQ(operator_ids_in_tree(ops).size(), 1000u);
    EXPECT_EQ(next_operator_id_in_tree(ops, "operand_op"), "operand_op_1001");
}

}  // namespace
}  // namespace velmar::gamedev::engine
