#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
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

// Mesh ids as the messages quote them, where they differ from the ids checked:
// an import checks its assets under their new ids and names them as its file
// does.
using shown_mesh_ids = std::unordered_map<std::string, std::string>;

// Recipe, snapshot and linked assets; legacy-template and file assets get no
// check here.
void check_object_asset(const object_asset& asset, const project& document, std::vector<issue>& issues,
                        const shown_mesh_ids* shown = nullptr);

// One operator list of the asset's recipe tree, depth first: an operator's
// operands before its next sibling. `seen_ids` spans the whole tree; `root` is
// true for the recipe's own list, `parent_type` the type of the operator that
// owns the list (empty at the top). `depth` is the list's nesting level (1 for
// the recipe's own list); operands deeper than the project reader accepts are
// reported, not walked.
void check_mesh_recipe_operators(const object_asset& asset, const project& document,
                                 const std::vector<mesh_recipe_operator>& operators,
                                 std::unordered_set<std::string>& seen_ids, std::vector<issue>& issues, bool root,
                                 std::string_view parent_type, int depth = 1, const shown_mesh_ids* shown = nullptr);

}  // namespace velmar::gamedev::engine::project_validation
