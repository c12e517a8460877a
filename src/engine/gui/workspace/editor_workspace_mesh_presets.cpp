// Mesh presets: one object asset, or a group of them, written to a mesh library file of its own together
// with every mesh they use, and such a file merged back into the project under fresh ids, its group
// re-rooted and its references following. An import is checked as an apply is: one that would leave the
// project invalid is refused with the report and changes nothing.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/printable_text.h"

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/project/mesh_group_paths.h"
#include "engine/project/mesh_library.h"
#include "engine/project/mesh_preset_import.h"
#include "engine/project/project.h"
#include "engine/project_validation/object_asset_checks.h"

namespace velmar::gamedev::engine::gui {

namespace {

// The picker requests of the four preset flows.
constexpr std::int32_t k_save_mesh_request = 12;
constexpr std::int32_t k_save_mesh_group_request = 13;

// What the chosen group's assets are written as: the group path made relative to it.
mesh_library group_preset(const std::vector<object_asset>& assets, const std::string& group) {
    mesh_library library;
    library.name = group;
    for (const object_asset& a : assets) {
        if (!group_path_contains(a.group, group)) continue;
        object_asset copy = a;
        copy.group = std::string(group_path_rest(a.group, group));
        library.objects.push_back(std::move(copy));
    }
    return library;
}

const object_asset* find_by_id(const std::vector<object_asset>& list, const std::string& id) {
    const auto it = std::find_if(list.begin(), list.end(), [&id](const object_asset& a) { return a.id == id; });
    return it == list.end() ? nullptr : &*it;
}

// Appends to the library, ungrouped, every mesh of `from` its objects use and it lacks, to any depth, so
// the file holds what it references. False, with the reason, when a used mesh is nowhere.
bool add_used_meshes(mesh_library& library, const std::vector<object_asset>& from, std::string* error) {
    for (std::size_t i = 0; i < library.objects.size(); ++i) {
        const std::vector<std::string> used = used_mesh_ids(library.objects[i]);
        for (const std::string& id : used) {
            if (find_by_id(library.objects, id) != nullptr) continue;
            const object_asset* found = find_by_id(from, id);
            if (found == nullptr) {
                *error = fmt::format("Mesh '{}' uses mesh '{}', which the project does not hold", library.objects[i].id, id);
                return false;
            }
            library.objects.push_back(*found);
            library.objects.back().group.clear();
        }
    }
    return true;
}

}  // namespace

void editor_workspace::request_mesh_save(std::uint64_t object_asset_index) {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    if (object_asset_index >= assets.size()) return;
    mesh_preset_index = object_asset_index;
    const std::string& name = assets[object_asset_index].name;
    open_file_request(k_save_mesh_request, (name.empty() ? std::string("mesh") : name) + ".qdmesh.txt");
}

void editor_workspace::request_mesh_group_save(const std::string& group) {
    if (group.empty()) return;
    mesh_preset_group = group;
    open_file_request(k_save_mesh_group_request, group + ".qdmeshgroup.txt");
}

void editor_workspace::save_mesh_preset(const std::filesystem::path& path, bool group) {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    mesh_library library;
    if (group) {
        library = group_preset(assets, mesh_preset_group);
    } else if (mesh_preset_index < assets.size()) {
        library.name = assets[mesh_preset_index].name;
        library.objects.push_back(assets[mesh_preset_index]);
        library.objects.back().group.clear();
    }
    std::string error;
    if (library.objects.empty()) {
        error = "No meshes were available to save";
    } else if (add_used_meshes(library, assets, &error) && save_mesh_library_file(library, path, &error)) {
        return;
    }
    if (!has_dialog(editor_dialog::message)) return;
    show_message("MESH SAVE FAILED", error);
    bring_to_front(editor_dialog::message);
}

std::string editor_workspace::import_mesh_library(mesh_library library, bool group, std::size_t& imported) {
    // What the messages need of the file: its lines and its ids.
    mesh_library where;
    where.object_lines = library.object_lines;
    std::vector<std::string> stored_ids;
    for (const object_asset& o : library.objects) stored_ids.push_back(o.id);
    std::string refusal;
    std::vector<std::size_t> origins;
    std::vector<object_asset> added =
        imported_mesh_preset(document().resources.object_assets, std::move(library), group, &refusal, &origins);
    if (!refusal.empty()) return refusal;
    // Checked as an apply is: what would leave the project invalid is refused whole. The checks run on the
    // new ids; the report names each asset by its id in the file and the line that holds it.
    project candidate = document();
    for (const object_asset& o : added) candidate.emplace_object_asset(o);
    project_validation::shown_mesh_ids shown;
    for (std::size_t k = 0; k < added.size(); ++k) shown.emplace(added[k].id, stored_ids[origins[k]]);
    std::vector<project_validation::issue> issues;
    for (std::size_t k = 0; k < added.size(); ++k) {
        const std::size_t first = issues.size();
        project_validation::check_object_asset(added[k], candidate, issues, &shown);
        for (std::size_t i = first; i < issues.size(); ++i)
            issues[i].message = mesh_library_line(where, origins[k]) + issues[i].message;
    }
    if (!issues.empty()) return project_validation::format_issues(issues);

    imported = added.size();
    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& p) {
        for (object_asset& o : added) p.emplace_object_asset(std::move(o));
        return timeline_command_result{true, true, timeline_change_kind::track_structure, {}};
    });
    return {};
}

void editor_workspace::load_mesh_preset(const std::filesystem::path& path, bool group) {
    mesh_library library;
    std::string error;
    if (!load_mesh_library_file(path, &library, &error)) {
        if (!has_dialog(editor_dialog::message)) return;
        show_message("MESH LOAD FAILED", error);
        bring_to_front(editor_dialog::message);
        return;
    }
    std::size_t imported = 0;
    const std::string refused = import_mesh_library(std::move(library), group, imported);
    if (!refused.empty()) {
        if (!has_dialog(editor_dialog::message)) return;
        show_message("MESH LOAD FAILED", core::file_message(path, refused));
        bring_to_front(editor_dialog::message);
        return;
    }

    current_object_asset_index = document().resources.object_assets.size() - imported;
    refresh_editors();
    app_.sync_runtime(true);
    if (mesh_editor == nullptr) return;
    mesh_editor->set_objects(document().resources.object_assets);
    mesh_editor->show_list();
}

}  // namespace velmar::gamedev::engine::gui
