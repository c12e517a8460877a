/*
 * Builds one fixed object in memory, with no file or random input, so the benchmarks that include
 * it work on the same recipe in every run. A single counter numbers top-level and nested operators
 * alike, which keeps each id unique within the object.
 */
#pragma once
// The modeler benchmarks' recipe: 200 operators, 120 at the top level, of which 20 booleans with two
// operands and 20 mesh edits with two actions.

#include <string>
#include <utility>

#include "engine/project/object_asset.h"

namespace mesh_editor_bench {

inline velmar::gamedev::engine::object_asset recipe_of_200() {
    namespace engine = velmar::gamedev::engine;
    engine::object_asset object;
    object.name = "Bench rock";
    object.source_kind = engine::object_source_kind::recipe;
    object.recipe.source.primitive = "sphere";
    const char* plain[] = {"translate", "rotate", "scale", "bend", "twirl", "slice", "lod", "normalize"};
    int id = 0;
    const auto make = [&id](const char* type) {
        engine::mesh_recipe_operator op;
        op.id = "op_" + std::to_string(++id);
        op.type = type;
        // Every seventh operator made is disabled, nested ones included: op_7, op_14 and so on up
        // to op_196, 28 of the 200.
        op.enabled = id % 7 != 0;
        return op;
    };
    for (int i = 0; i < 120; ++i) {
        if (i % 6 == 1) {
            engine::mesh_recipe_operator op = make("boolean_subtract");
            op.params = {{"primitive", std::string("cube")}};
            // A braced list is evaluated left to right, so ids are stable: the first boolean is
            // op_2 and its operands are op_3 and op_4.
            op.operand_operators = {make("scale"), make("translate")};
            object.recipe.operators.push_back(std::move(op));
        } else if (i % 6 == 4) {
            engine::mesh_recipe_operator op = make("mesh_edit");
            op.operand_operators = {make("edit_translate"), make("edit_bevel")};
            object.recipe.operators.push_back(std::move(op));
        } else {
            object.recipe.operators.push_back(make(plain[i % 8]));
        }
    }
    return object;
}

}  // namespace mesh_editor_bench
