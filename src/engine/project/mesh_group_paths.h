#pragma once
// Group paths of object assets ("Props/Trees": names joined with "/") and the id references between
// assets, as mesh presets and group edits read and rewrite them.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/project/object_asset.h"

namespace velmar::gamedev::engine {

// True when path is group itself or lies below it: "Props/Trees" contains "Props/Trees" and
// "Props/Trees/Pines", but neither "Props/TreesOld" nor "Props". An empty group contains only "".
bool group_path_contains(std::string_view path, std::string_view group);

// The group path after `group` and its "/" for a path that group_path_contains; "" for the group itself.
std::string_view group_path_rest(std::string_view path, std::string_view group);

// "Imported Group" for an empty base; else base, or "base 2", "base 3", ... whichever no asset has as its
// whole group path (a group that is only the parent of others is not taken).
std::string unique_group_name(const std::vector<object_asset>& assets, const std::string& base);

// The operator's operand id, then every nested operand operator's (depth first), replaced where the map
// holds it.
void remap_operator_mesh_ids(mesh_recipe_operator& op, const std::unordered_map<std::string, std::string>& ids);

}  // namespace velmar::gamedev::engine
