#include "engine/gui/mesh_editor/mesh_object_list_tree.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

namespace {

using node = toolkit::gui_tree_view::tree_node;

int count_objects(node& entry) {
    int count = entry.id.rfind("object/", 0) == 0 ? 1 : 0;
    for (node& child : entry.children) count += count_objects(child);
    if (entry.id.rfind("group/", 0) == 0) entry.detail = fmt::format("{} meshes", count);
    return count;
}

}  // namespace

std::vector<node> make_object_list_tree(const std::vector<object_asset>& objects) {
    std::vector<node> top;
    // Each group's position among its parent's children: stable, since entries are only appended.
    std::unordered_map<std::string, std::size_t> groups;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const object_asset& object = objects[i];
        std::vector<node>* level = &top;
        std::string path;
        std::string_view rest = object.group;
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string_view name = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            if (name.empty()) continue;
            if (!path.empty()) path += '/';
            path += name;
            auto found = groups.find(path);
            if (found == groups.end()) {
                node group;
                group.id = "group/" + path;
                group.label = std::string(name);
                group.detail = "0 meshes";
                level->push_back(std::move(group));
                found = groups.emplace(path, level->size() - 1).first;
            }
            level = &(*level)[found->second].children;
        }
        node entry;
        entry.id = fmt::format("object/{}", i);
        entry.label = object.name.empty() ? fmt::format("Object {}", i + 1) : object.name;
        entry.detail = object.id;
        level->push_back(std::move(entry));
    }
    for (node& entry : top) count_objects(entry);
    return top;
}

}  // namespace velmar::gamedev::engine::gui
