#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/project/object_asset.h"
#include "engine/project/validation_issue.h"

namespace velmar::gamedev::engine {
struct project;
}

// Object assets: recipe primitive, editable snapshot, linked source and every
// operator of the recipe tree. The issues carry only their message.
namespace velmar::gamedev::engine::project_validation {

// Recipe, snapshot and linked assets; legacy-template and file assets get no
// check here.
void check_object_asset(const object_asset& asset, const project& document, std::vector<issue>& issues);

// One operator list of the asset's recipe tree, depth first: an operator's
// operands before its next sibling. `seen_ids` spans the whole tree; `root` is
// true for the recipe's own list, `parent_type` the type of the operator that
// owns the list (empty at the top). `depth` is the list's nesting level (1 for
// the recipe's own list); operands deeper than the project reader accepts are
// reported, not walked.
void check_mesh_recipe_operators(const object_asset& asset, const project& document,
                                 const std::vector<mesh_recipe_operator>& operators,
                                 std::unordered_set<std::string>& seen_ids, std::vector<issue>& issues, bool root,
                                 std::string_view parent_type, int depth = 1);

}  // namespace velmar::gamedev::engine::project_validation
