/*
 * Finds what is built from an asset, directly or through others. One pass over the list turns
 * every asset's references into a map from source to users, then a breadth-first walk over that
 * map collects the users level by level. Map and walk hold views into the strings of the list
 * instead of copies.
 */
#include "engine/project/mesh_dependants.h"

#include <string_view>
#include <unordered_map>

namespace velmar::gamedev::engine {

namespace {

void add_operands(const std::vector<mesh_recipe_operator>& operators, std::vector<const std::string*>& out) {
    for (const mesh_recipe_operator& op : operators) {
        if (!op.secondary_mesh_id.empty()) out.push_back(&op.secondary_mesh_id);
        add_operands(op.operand_operators, out);
    }
}

}  // namespace

std::vector<std::size_t> mesh_dependants(const std::vector<object_asset>& assets, const std::string& id) {
    if (id.empty()) return {};
    // Who is built from whom, read once: source id -> positions of the assets built from it.
    std::unordered_map<std::string_view, std::vector<std::size_t>> users;
    std::vector<const std::string*> sources;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const object_asset& a = assets[i];
        sources.clear();
        if (a.source_kind == object_source_kind::linked_object && !a.source_object_id.empty())
            sources.push_back(&a.source_object_id);
        add_operands(a.recipe.operators, sources);
        for (const std::string* source : sources) {
            std::vector<std::size_t>& list = users[*source];
            // Positions arrive in rising order, so looking at the last entry is enough: an asset
            // using one mesh for two operands is listed once.
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    }
    std::vector<std::size_t> out;
    std::vector<bool> seen(assets.size(), false);
    // Marked before the walk so that a circle of references leading back here does not list the
    // asset as its own dependant.
    for (std::size_t i = 0; i < assets.size(); ++i) seen[i] = assets[i].id == id;
    std::vector<std::string_view> level{id};
    for (int depth = 0; depth < k_max_operator_depth && !level.empty(); ++depth) {
        std::vector<std::string_view> next;
        for (std::string_view source : level) {
            const auto found = users.find(source);
            if (found == users.end()) continue;
            for (std::size_t i : found->second) {
                if (seen[i]) continue;
                seen[i] = true;
                out.push_back(i);
                // An asset without an id is still a dependant, but nothing can refer to it, so the
                // walk ends there.
                if (!assets[i].id.empty()) next.push_back(assets[i].id);
            }
        }
        level = std::move(next);
    }
    return out;
}

}  // namespace velmar::gamedev::engine
