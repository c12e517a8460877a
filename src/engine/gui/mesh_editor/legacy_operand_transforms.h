#pragma once

#include <vector>

#include "engine/gui/components/toolkit.h"
#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine::gui {

// Older projects placed a union's or subtract's operand with "x".."rz" parameters of
// the boolean operator itself. Those nine parameters become scale, rotate and translate
// operand operators (each only when it is not the identity) and are removed; other
// types are left as they are. A new operand is named "legacy_{type}_{n}", n one past the
// operand count, raised while the id is taken anywhere in `recipe` (the object's
// operator list, which may hold `op`) or below `op`: recipe ids are unique over the tree.
void migrate_legacy_operand_transforms(mesh_recipe_operator& op, const std::vector<mesh_recipe_operator>& recipe = {});

}  // namespace velmar::gamedev::engine::gui
