// Mesh presets: one object asset, or a group of them, written to a mesh library file of its own, and such
// a file merged back into the project under fresh ids, its group re-rooted and its references following.
#include <utility>

#include "engine/app/zudadedudo_app.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/project/mesh_group_paths.h"
#include "engine/project/mesh_library.h"
#include "engine/project/mesh_preset_import.h"
#include "engine/project/project.h"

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
    } else if (save_mesh_library_file(library, path, &error)) {
        return;
    }
    if (!has_dialog(editor_dialog::message)) return;
    show_message("MESH SAVE FAILED", error);
    bring_to_front(editor_dialog::message);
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
    if (!group) library.objects.resize(1);
    const std::size_t imported = library.objects.size();

    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&](project& p) {
        for (object_asset& o : imported_mesh_preset(p.resources.object_assets, library, group))
            p.emplace_object_asset(std::move(o));
        return timeline_command_result{true, true, timeline_change_kind::track_structure, {}};
    });

    current_object_asset_index = document().resources.object_assets.size() - imported;
    refresh_editors();
    app_.sync_runtime(true);
    if (mesh_editor == nullptr) return;
    mesh_editor->set_objects(document().resources.object_assets);
    mesh_editor->show_list();
}

}  // namespace velmar::gamedev::engine::gui
