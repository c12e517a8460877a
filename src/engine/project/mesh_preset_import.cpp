#include "engine/project/mesh_preset_import.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "core/printable_text.h"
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

void collect_operand_meshes(const mesh_recipe_operator& op, std::vector<std::string>& out) {
    if (!op.secondary_mesh_id.empty()) out.push_back(op.secondary_mesh_id);
    for (const mesh_recipe_operator& nested : op.operand_operators) collect_operand_meshes(nested, out);
}

// The places of the first asset and of every asset of the list it uses, to any depth (a repeated id: the
// later asset).
std::vector<std::size_t> first_with_used(const std::vector<object_asset>& objects) {
    std::vector<std::size_t> kept;
    if (objects.empty()) return kept;
    kept.push_back(0);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        for (const std::string& id : used_mesh_ids(objects[kept[i]])) {
            const auto held = [&](std::size_t k) { return objects[k].id == id; };
            if (std::any_of(kept.begin(), kept.end(), held)) continue;
            const auto later =
                std::find_if(objects.rbegin(), objects.rend(), [&id](const object_asset& a) { return a.id == id; });
            if (later != objects.rend()) kept.push_back(static_cast<std::size_t>(objects.rend() - later) - 1);
        }
    }
    return kept;
}

// Points a reference at the imported asset it named; false when the library holds none of that id.
bool follow(std::string& id, const std::unordered_map<std::string, std::string>& ids) {
    if (id.empty()) return true;
    const auto it = ids.find(id);
    if (it == ids.end()) return false;
    id = it->second;
    return true;
}

// The first operand mesh, at any depth, the library does not hold ("" when all follow).
std::string follow_operands(mesh_recipe_operator& op, const std::unordered_map<std::string, std::string>& ids) {
    if (!follow(op.secondary_mesh_id, ids)) return op.secondary_mesh_id;
    for (mesh_recipe_operator& nested : op.operand_operators) {
        std::string missing = follow_operands(nested, ids);
        if (!missing.empty()) return missing;
    }
    return {};
}

}  // namespace

std::vector<std::string> used_mesh_ids(const object_asset& asset) {
    std::vector<std::string> out;
    if (asset.source_kind == object_source_kind::linked_object && !asset.source_object_id.empty())
        out.push_back(asset.source_object_id);
    for (const mesh_recipe_operator& op : asset.recipe.operators) collect_operand_meshes(op, out);
    return out;
}

std::string mesh_library_line(const mesh_library& library, std::size_t index) {
    return index < library.object_lines.size() ? fmt::format("line {}: ", library.object_lines[index]) : std::string();
}

std::vector<object_asset> imported_mesh_preset(const std::vector<object_asset>& assets, mesh_library library,
                                               bool group, std::string* refusal, std::vector<std::size_t>* origins) {
    std::vector<std::size_t> from;
    std::vector<object_asset> objects;
    if (group) {
        from.resize(library.objects.size());
        std::iota(from.begin(), from.end(), std::size_t{0});
        objects = std::move(library.objects);
    } else {
        from = first_with_used(library.objects);
        for (const std::size_t i : from) objects.push_back(std::move(library.objects[i]));  // each place once
    }
    std::string target;
    if (group) {
        const std::size_t slash = library.name.rfind('/');
        target = unique_group_name(assets, slash == std::string::npos ? library.name : library.name.substr(slash + 1));
    }
    std::unordered_map<std::string, std::string> ids;
    std::vector<object_asset> working = assets;
    std::vector<std::string> stored_ids;
    for (object_asset& o : objects) {
        stored_ids.push_back(o.id);
        std::string fresh = next_unique_id(working, "object");
        // An empty reference names no asset: an asset stored without an id must not become its target.
        if (!o.id.empty()) ids.insert_or_assign(o.id, fresh);
        o.id = std::move(fresh);
        working.push_back(o);
    }
    for (std::size_t k = 0; k < objects.size(); ++k) {
        object_asset& o = objects[k];
        o.group = group ? imported_group(o.group, library.name, target) : std::string();
        // Only a linked asset reads its source; another kind's stored source id follows where it can.
        std::string missing;
        if (!follow(o.source_object_id, ids) && o.source_kind == object_source_kind::linked_object)
            missing = o.source_object_id;
        for (mesh_recipe_operator& op : o.recipe.operators)
            if (missing.empty()) missing = follow_operands(op, ids);
        if (missing.empty()) continue;
        if (refusal != nullptr) {
            // Named as the file holds it: the fresh id means nothing to whoever reads the file.
            *refusal = fmt::format("{}Mesh '{}' uses mesh '{}', which the file does not hold; nothing was loaded.",
                                   mesh_library_line(library, from[k]),
                                   core::printable_text(o.name.empty() ? stored_ids[k] : o.name),
                                   core::printable_text(missing));
        }
        return {};
    }
    if (origins != nullptr) *origins = std::move(from);
    return objects;
}

}  // namespace velmar::gamedev::engine
