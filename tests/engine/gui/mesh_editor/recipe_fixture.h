#pragma once
// A recipe operator in one expression, for the recipe tests.

#include <string>
#include <utility>
#include <vector>

#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine::gui::recipe_test {

inline mesh_recipe_operator make_op(std::string id, std::string type, parameter_list params = {},
                                    std::vector<mesh_recipe_operator> operands = {}) {
    mesh_recipe_operator op;
    op.id = std::move(id);
    op.type = std::move(type);
    op.params = std::move(params);
    op.operand_operators = std::move(operands);
    return op;
}

}  // namespace velmar::gamedev::engine::gui::recipe_test
