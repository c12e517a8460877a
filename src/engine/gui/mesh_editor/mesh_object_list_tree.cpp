/*
 * Turns the flat list of objects into a tree of nested groups, and reads an entry's id back into a
 * list index. Group fields are split by one helper that skips empty names, so the tree and the
 * normalised group path agree on what a group is. The tree is built in one pass over the objects;
 * a recursive walk afterwards writes the counts into the group entries.
 */
#include "engine/gui/mesh_editor/mesh_object_list_tree.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

namespace velmar::gamedev::engine::gui {

namespace {

using node = toolkit::gui_tree_view::tree_node;

// Returns the objects in this subtree, the entry itself included. Children are added up first, so
// a group's text is made from its full count.
int count_objects(node& entry) {
    int count = entry.id.rfind("object/", 0) == 0 ? 1 : 0;
    for (node& child : entry.children) count += count_objects(child);
    if (entry.id.rfind("group/", 0) == 0) entry.detail = fmt::format("{} meshes", count);
    return count;
}

// The next non-empty name of a group field, consumed from `rest`; empty when none is left.
std::string_view next_group_name(std::string_view& rest) {
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        // With no slash left the rest becomes empty, which also ends the callers' loops on their
        // next call.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (!name.empty()) return name;
    }
    return {};
}

void extend_path(std::string& path, std::string_view name) {
    if (!path.empty()) path += '/';
    path += name;
}

}  // namespace

std::optional<std::size_t> object_list_index(std::string_view id) {
    constexpr std::string_view prefix = "object/";
    if (id.size() < prefix.size() + 1 || id.substr(0, prefix.size()) != prefix) return {};
    std::size_t index = 0;
    for (char c : id.substr(prefix.size())) {
        if (c < '0' || c > '9') return {};
        const std::size_t digit = static_cast<std::size_t>(c - '0');
        // Tested before the multiplication, which would wrap. With a 64-bit size_t,
        // 18446744073709551615 is still accepted and 18446744073709551616 is refused.
        if (index > (static_cast<std::size_t>(-1) - digit) / 10) return {};
        index = index * 10 + digit;
    }
    return index;
}

std::string object_list_group_path(std::string_view group) {
    std::string path;
    for (std::string_view name = next_group_name(group); !name.empty(); name = next_group_name(group))
        extend_path(path, name);
    return path;
}

std::vector<node> make_object_list_tree(const std::vector<object_asset>& objects) {
    std::vector<node> top;
    // Each group's position among its parent's children: stable, since entries are only appended.
    std::unordered_map<std::string, std::size_t> groups;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const object_asset& object = objects[i];
        // Each object walks down from the top again, because a push_back may move the nodes of a
        // level and leave older pointers into it dangling.
        std::vector<node>* level = &top;
        std::string path;
        std::string_view rest = object.group;
        for (std::string_view name = next_group_name(rest); !name.empty(); name = next_group_name(rest)) {
            extend_path(path, name);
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
        // Ids count from 0 and labels from 1: a nameless first object has the id "object/0" and
        // the label "Object 1".
        entry.label = object.name.empty() ? fmt::format("Object {}", i + 1) : object.name;
        entry.detail = object.id;
        level->push_back(std::move(entry));
    }
    for (node& entry : top) count_objects(entry);
    return top;
}

}  // namespace velmar::gamedev::engine::gui
