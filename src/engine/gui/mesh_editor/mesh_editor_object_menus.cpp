// The object list's right-click menus: one for an object entry, one for a group entry.
#include <set>
#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_object_list_tree.h"
#include "engine/project/mesh_group_paths.h"
#include "gui/gui_context_menu.h"

namespace velmar::gamedev::engine::gui {

namespace {

using menu_item = toolkit::gui_context_menu::item;
using object_callback = std::function<void(std::size_t)> MeshEditor::*;

// Builds the right-click menus and ties their entries to the editor's callbacks. A menu or dialog
// can stay open while the object list changes, so an entry keeps its own copies of the object id
// and index, or of the group path, and looks them up again when it is picked. If the target is
// gone, a warning is logged and the callback is not run. Entries that need a name go through the
// group dialog and look the target up a second time when the name is accepted.
constexpr int k_warning = static_cast<int>(core::log_level::warning);
constexpr std::string_view k_group_prefix = "group/";

// The distinct non-empty group fields as stored, ascending by byte value.
std::set<std::string> group_fields(const std::vector<object_asset>& objects) {
    // The set both removes duplicates and fixes the order of the "Move to" entries.
    std::set<std::string> fields;
    for (const object_asset& o : objects)
        if (!o.group.empty()) fields.insert(o.group);
    return fields;
}

// "Group n" for the first n that no object holds as its whole group field.
std::string suggested_group_name(const std::vector<object_asset>& objects) {
    const std::set<std::string> taken = group_fields(objects);
    // Ends because the taken names are finite. With "Group 1" and "Group 3" taken it gives "Group
    // 2"; an object in "Group 1/Props" does not by itself take "Group 1".
    for (std::size_t n = 1;; ++n) {
        std::string name = fmt::format("Group {}", n);
        if (!taken.count(name)) return name;
    }
}

}  // namespace

void MeshEditor::show_object_context_menu(const toolkit::gui_tree_view::tree_node& node, float x, float y) {
    if (!object_menu) return;
    std::vector<menu_item> items;
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    if (node.id.rfind("object/", 0) == 0) {
        const std::optional<std::size_t> index = object_list_index(node.id);
        if (!index || *index >= objects.size()) return;
        items = object_entry_menu(*index);
    } else if (node.id.rfind(k_group_prefix, 0) == 0) {
        // "group/Props/Small" gives the path "Props/Small".
        items = group_entry_menu(node.id.substr(k_group_prefix.size()));
    } else {
        // Other nodes have no menu, and one that is already open is left as it is.
        return;
    }
    open_object_menu(std::move(items), x, y);
}

// The index must be valid; the caller has checked it. The id and group are copied because the
// entries outlive this call and the list may be replaced meanwhile.
std::vector<menu_item> MeshEditor::object_entry_menu(std::size_t index) {
    const object_asset& object = objects[index];
    const std::string id = object.id;
    const std::string group = object.group;
    // An entry that hands the object's index at the time it is picked to one callback.
    const auto call = [this, &id, index](std::string_view label, object_callback callback) {
        return [this, id, index, label, callback] {
            // Tested before the lookup, so an unset callback does not cause a warning about a
            // missing object.
            if (!(this->*callback)) return;
            if (const auto now = find_menu_object(id, index, label)) fire(this->*callback, *now);
        };
    };
    // Owns its label and target as strings, unlike the entries above, because labels such as "Move
    // to " + field are temporaries.
    const auto move_to = [this, &id, index](std::string label, std::string target) {
        return [this, id, index, label = std::move(label), target = std::move(target)] {
            if (!on_set_object_group) return;
            if (const auto now = find_menu_object(id, index, label)) fire(on_set_object_group, *now, target);
        };
    };
    // The dialog's name becomes the group, under `parent` when the object had one when the entry was chosen.
    const auto ask_group = [this, &id, index](std::string_view label, bool subgroup) {
        return [this, id, index, label, subgroup] {
            // The first lookup happens at the pick and gives the parent and a fresh index, the
            // second when the name is accepted. An object in "Props" given the name "Small" goes
            // to "Props/Small".
            const auto chosen = find_menu_object(id, index, label);
            if (!chosen) return;
            const std::string parent = subgroup ? objects[*chosen].group : std::string();
            auto accept = [this, id, index = *chosen, label, parent](const std::string& name) {
                if (!on_set_object_group) return;
                const auto now = find_menu_object(id, index, label);
                if (now) fire(on_set_object_group, *now, parent.empty() ? name : parent + "/" + name);
            };
            if (subgroup)
                open_group_dialog("NEW MESH SUBGROUP", "Subgroup", std::move(accept));
            else
                open_group_dialog("NEW MESH GROUP", suggested_group_name(objects), std::move(accept));
        };
    };

    std::vector<menu_item> items{
        {"Edit", true, call("Edit", &MeshEditor::on_open_object)},
        {"Save Mesh...", true, call("Save Mesh...", &MeshEditor::on_save_mesh)},
        {"Copy as Editable Source", true, call("Copy as Editable Source", &MeshEditor::on_copy_as_editable_source)},
        {"Create Linked Mesh", true, call("Create Linked Mesh", &MeshEditor::on_create_linked_mesh)},
        {"Replace with Editable Mesh...", object.source_kind != object_source_kind::snapshot,
         call("Replace with Editable Mesh...", &MeshEditor::on_replace_with_editable_mesh)},
        {"Move to New Group...", true, ask_group("Move to New Group...", false)},
    };
    if (!group.empty()) items.push_back({"Move to New Subgroup...", true, ask_group("Move to New Subgroup...", true)});
    // Shown but disabled for an object that has no group.
    items.push_back({"Move to Ungrouped", !group.empty(), move_to("Move to Ungrouped", std::string())});
    for (const std::string& field : group_fields(objects)) {
        // The object's own group is skipped, as moving there would change nothing.
        if (field == group) continue;
        items.push_back({"Move to " + field, true, move_to("Move to " + field, field)});
    }
    return items;
}

std::vector<menu_item> MeshEditor::group_entry_menu(const std::string& path) {
    const auto rename = [this, path] {
        if (!group_still_listed(path, "Rename Group...")) return;
        // Only the last part is offered for editing: "Props/Small/Old" has the parent
        // "Props/Small", and the name "New" gives "Props/Small/New".
        const std::size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        open_group_dialog("RENAME MESH GROUP", last, [this, path, parent](const std::string& name) {
            // Checked again, because the group may have vanished while the dialog was open.
            if (!on_rename_group || !group_still_listed(path, "Rename Group...")) return;
            fire(on_rename_group, path, parent.empty() ? name : parent + "/" + name);
        });
    };
    const auto save = [this, path] {
        if (on_save_group && group_still_listed(path, "Save Group...")) fire(on_save_group, path);
    };
    const auto ungroup = [this, path] {
        if (!on_set_object_group) return;
        // Ids and indices are collected before the first call, since a callback that changes the
        // list would upset a loop running over it.
        std::vector<std::pair<std::string, std::size_t>> members;
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (group_path_contains(objects[i].group, path)) members.emplace_back(objects[i].id, i);
        // Each call may bring a new list: every member is found again by its id before its own call.
        for (const auto& [id, index] : members)
            if (const auto now = find_menu_object(id, index, "Ungroup Meshes")) fire(on_set_object_group, *now, std::string());
    };
    return {{"Rename Group...", true, rename}, {"Save Group...", true, save}, {"Ungroup Meshes", true, ungroup}};
}

// Tries the remembered index first, then searches by id. If "a" was at 3 and an entry before it
// was removed, the search finds it at 2. An object without an id can be matched by position alone,
// and just while the object there has no id either.
std::optional<std::size_t> MeshEditor::find_menu_object(const std::string& id, std::size_t index,
                                                        std::string_view action) {
    if (index < objects.size() && objects[index].id == id) return index;
    if (!id.empty()) {
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i].id == id) return i;
    }
    // An object without an id is named by its index, such as "#3".
    log(k_warning, fmt::format("[modeler] {} skipped: object {} is gone from the list", action,
                               id.empty() ? fmt::format("#{}", index) : id));
    return {};
}

bool MeshEditor::group_still_listed(const std::string& path, std::string_view action) {
    // A group has no record of its own here; it exists as long as some object lies in it or below
    // it.
    for (const object_asset& o : objects)
        if (group_path_contains(object_list_group_path(o.group), path)) return true;
    log(k_warning, fmt::format("[modeler] {} skipped: group {} is gone from the list", action, path));
    return false;
}

}  // namespace velmar::gamedev::engine::gui
