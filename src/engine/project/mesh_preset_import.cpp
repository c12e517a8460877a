#include "engine/project/mesh_preset_import.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "engine/project/mesh_group_paths.h"
#include "engine/project/record_ids.h"

namespace velmar::gamedev::engine {

namespace {

// The group an imported asset joins under `target`: the library's own root and its subgroups are
// re-rooted there, any other stored group goes below it.
std::string imported_group(const std::string& group, const std::string& library_name, const std::string& target) {
    if (group.empty() || group == library_name) return target;
    if (!library_name.empty() && group_path_contains(group, library_name))
        return target + group.substr(library_name.size());
    return target + "/" + group;
}

}  // namespace

std::vector<object_asset> imported_mesh_preset(const std::vector<object_asset>& assets, mesh_library library,
                                               bool group) {
    if (!group && library.objects.size() > 1) library.objects.resize(1);
    std::string target;
    if (group) {
        const std::size_t slash = library.name.rfind('/');
        target = unique_group_name(assets, slash == std::string::npos ? library.name : library.name.substr(slash + 1));
    }
    std::unordered_map<std::string, std::string> ids;
    std::vector<object_asset> working = assets;
    for (object_asset& o : library.objects) {
        std::string fresh = next_unique_id(working, "object");
        // An empty reference names no asset: an asset stored without an id must not become its target.
        if (!o.id.empty()) ids.insert_or_assign(o.id, fresh);
        o.id = std::move(fresh);
        working.push_back(o);
    }
    for (object_asset& o : library.objects) {
        o.group = group ? imported_group(o.group, library.name, target) : std::string();
        if (const auto it = ids.find(o.source_object_id); it != ids.end()) o.source_object_id = it->second;
        for (mesh_recipe_operator& op : o.recipe.operators) remap_operator_mesh_ids(op, ids);
    }
    return std::move(library.objects);
}

}  // namespace velmar::gamedev::engine
