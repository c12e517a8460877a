/*
 * Works on group paths as plain text and rewrites mesh references inside operators; nothing here
 * changes the asset list.
 */
#include "engine/project/mesh_group_paths.h"

#include <fmt/format.h>

namespace velmar::gamedev::engine {

bool group_path_contains(std::string_view path, std::string_view group) {
    if (group.empty()) return path.empty();
    // The character after the prefix must be a slash: for "Props/Trees" that is position 11, where
    // "Props/TreesOld" has an "O".
    return path.substr(0, group.size()) == group && (path.size() == group.size() || path[group.size()] == '/');
}

std::string_view group_path_rest(std::string_view path, std::string_view group) {
    // The prefix is not compared here, so call group_path_contains first.
    return path.size() > group.size() ? path.substr(group.size() + 1) : std::string_view{};
}

std::string unique_group_name(const std::vector<object_asset>& assets, const std::string& base) {
    if (base.empty()) return "Imported Group";
    const auto taken = [&assets](const std::string& name) {
        for (const object_asset& a : assets)
            if (a.group == name) return true;
        return false;
    };
    if (!taken(base)) return base;
    for (std::size_t n = 2;; ++n) {
        std::string name = fmt::format("{} {}", base, n);
        if (!taken(name)) return name;
    }
}

void remap_operator_mesh_ids(mesh_recipe_operator& op, const std::unordered_map<std::string, std::string>& ids) {
    // Each id is looked up once, so a map that swaps two ids works.
    if (const auto it = ids.find(op.secondary_mesh_id); it != ids.end()) op.secondary_mesh_id = it->second;
    for (mesh_recipe_operator& nested : op.operand_operators) remap_operator_mesh_ids(nested, ids);
}

}  // namespace velmar::gamedev::engine
