// The mesh editor's list actions: new, delete, group moves and renames, the derived editable and linked
// assets, and undo and redo from the modeler. Direct list edits are one undo step each; the derived
// assets go through the history as create and update commands.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/editing/resource_deletion.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/gui/workspace/list_view_in_place.h"
#include "engine/meshes/inline_snapshot.h"
#include "engine/project/mesh_group_paths.h"
#include "engine/project/project.h"

namespace velmar::gamedev::engine::gui {

namespace {

// Each operation changes the project first, then brings the selection, the open editors and the
// runtime back in line with it. Group moves, group renames and deletion edit the list inside a
// lambda given to execute_edit, while editable and linked meshes are built as separate values and
// submitted through execute. Code that runs after a confirmation finds its mesh by id, because an
// index can go stale in between. The mesh editor may be absent: the project change still happens
// and the editor steps are skipped.
timeline_command_result changed(bool any) { return {true, any, timeline_change_kind::value, {}}; }

// The remembered selection kept inside a list of `count` assets.
std::uint64_t clamped_index(std::uint64_t index, std::size_t count) {
    // The zero test comes first because count - 1 would wrap around on an empty list. A remembered
    // index of 4 in a list of 4 becomes 3, and an empty list gives 0.
    return count == 0 ? 0 : std::min<std::uint64_t>(index, count - 1);
}

}  // namespace

void editor_workspace::new_mesh() {
    add_mesh();
    const std::vector<object_asset>& assets = document().resources.object_assets;
    // Without this check, size() - 1 on an empty list would wrap to a huge index.
    if (assets.empty()) return;
    current_object_asset_index = assets.size() - 1;
    // The editor receives the grown list before it is asked to open the new index.
    if (mesh_editor != nullptr) mesh_editor->set_objects(assets);
    open_mesh_editor(current_object_asset_index, false);
}

void editor_workspace::delete_object_asset(std::uint64_t index) {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    if (index >= assets.size()) return;
    // The lambda keeps a copy of the id, not the index, so it still names the same mesh if the
    // list changes before the deletion runs.
    const std::string id = assets[index].id;
    ask_before_deleting(count_mesh_uses(document(), id), "DELETE MESH", record_label(assets[index]),
                        [this, id] { delete_object_asset_by_id(id); });
}

void editor_workspace::delete_object_asset_by_id(const std::string& id) {
    const std::optional<std::size_t> index = index_of_record(document().resources.object_assets, id);
    if (!index) {
        show_message("DELETE MESH", fmt::format("Mesh '{}' no longer exists.", id));
        return;
    }
    // The mesh and its uses go in a single edit, so one undo brings them back together.
    app_.history().execute_edit(app_.project(), timeline_change_kind::track_structure, {}, [&id](project& p) {
        delete_mesh_and_uses(p, id);
        return timeline_command_result{true, true, timeline_change_kind::track_structure, {}};
    });
    const std::vector<object_asset>& assets = document().resources.object_assets;
    // The old position is reused for the selection. Removing index 2 of 5 keeps 2, now the
    // following mesh, while removing index 4 of 5 is clamped to 3.
    current_object_asset_index = clamped_index(*index, assets.size());
    rebuild_timeline_entries();
    refresh_editors();
    app_.sync_runtime(true);
    if (mesh_editor == nullptr) return;
    mesh_editor->set_objects(assets);
    list_view_in_place(*mesh_editor);
}

void editor_workspace::set_object_group(std::uint64_t index, const std::string& group) {
    // The lambda below indexes the list unchecked and relies on this test.
    if (index >= document().resources.object_assets.size()) return;
    // "Ungroup Meshes" moves its members one call each within one frame: they fold into one step.
    const std::string merge_key = fmt::format("mesh group moves {}", mesh_poll_frames);
    app_.history().execute_edit(app_.project(), timeline_change_kind::value, merge_key, [&](project& p) {
        std::string& stored = p.resources.object_assets[index].group;
        // The comparison must come before the assignment. Setting the group a mesh already has
        // reports no change.
        const bool any = stored != group;
        stored = group;
        return changed(any);
    });
    if (mesh_editor != nullptr) mesh_editor->set_objects(document().resources.object_assets);
}

void editor_workspace::rename_mesh_group(const std::string& old_group, const std::string& new_group) {
    // An empty name on either side is refused, as is a rename to the same name, so the loop always
    // has a real prefix to replace.
    if (old_group.empty() || new_group.empty() || old_group == new_group) return;
    app_.history().execute_edit(app_.project(), timeline_change_kind::value, {}, [&](project& p) {
        bool any = false;
        for (object_asset& a : p.resources.object_assets) {
            if (!group_path_contains(a.group, old_group)) continue;
            // Only the leading part is exchanged, which relies on the test above accepting just
            // groups that begin with old_group. Renaming "props" to "items" cuts 5 characters: a
            // mesh directly in "props" ends up in "items", and a deeper path keeps its tail. If
            // new_group is already in use, the meshes of both share it afterwards.
            a.group = new_group + a.group.substr(old_group.size());
            any = true;
        }
        return changed(any);
    });
    if (mesh_editor != nullptr) mesh_editor->set_objects(document().resources.object_assets);
}

void editor_workspace::copy_as_editable(std::uint64_t index) {
    if (index >= document().resources.object_assets.size()) return;
    // The preview is built on a local copy, so a failed build leaves the project as it was.
    object_asset copy = document().resources.object_assets[index];
    if (!build_modeler_preview(copy)) return;
    const std::string id = next_unique_id(document().resources.object_assets, "mesh");
    add_derived_mesh(assets::make_inline_snapshot_asset(copy, id, copy.name + " Editable"),
                     "copy as editable failed");
}

void editor_workspace::create_linked_mesh(std::uint64_t index) {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    if (index >= assets.size()) return;
    const object_asset& source = assets[index];
    // The new asset is complete before add_derived_mesh changes the list, so the source reference
    // is not needed once the list may have moved its elements.
    add_derived_mesh(assets::make_linked_object_asset(source, next_unique_id(assets, "mesh"), source.name + " Linked"),
                     "linked mesh creation failed");
}

// Shared last step of the editable and linked copies. The failure text only prefixes the log
// entry, and a failed command returns before selection, editors or runtime are touched.
void editor_workspace::add_derived_mesh(object_asset asset, const char* failure) {
    const timeline_command_result r = execute(make_create_object_asset_command(std::move(asset)));
    if (!r.ok) {
        core::logger::instance().log(core::log_level::error, fmt::format("[modeler] {}: {}", failure, r.message), true);
        return;
    }
    // Counts on the create command having appended the asset at the end of the list.
    current_object_asset_index = document().resources.object_assets.size() - 1;
    refresh_editors();
    app_.request_runtime_sync(true);
    open_mesh_editor(current_object_asset_index, false);
}

void editor_workspace::replace_with_editable(std::uint64_t index) {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    // Without the message dialog there is no way to confirm, so nothing is replaced.
    if (index >= assets.size() || !has_dialog(editor_dialog::message)) return;
    // The confirmation runs later: the asset is found again by its id then (the list may have changed).
    const std::string id = assets[index].id;
    show_confirm("REPLACE WITH EDITABLE MESH",
                 fmt::format("Replace '{}' with its current evaluated geometry?\n\nThe procedural recipe will be "
                             "removed. Save or duplicate it first if it must remain reusable.",
                             assets[index].name),
                 "REPLACE", "CANCEL", [this, index, id] { replace_with_editable_now(index, id); }, {});
    bring_to_front(editor_dialog::message);
}

void editor_workspace::replace_with_editable_now(std::uint64_t index, const std::string& id) {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    // The index is tried first and the id decides. If a mesh ahead of index 3 was deleted
    // meanwhile, the id no longer matches there and the search finds it at 2.
    if (index >= assets.size() || assets[index].id != id) {
        const auto it = std::find_if(assets.begin(), assets.end(), [&id](const object_asset& a) { return a.id == id; });
        // An empty id could match an unrelated mesh that also lacks one, so the search result is
        // not used for it.
        if (id.empty() || it == assets.end()) return;
        index = static_cast<std::uint64_t>(it - assets.begin());
    }
    object_asset copy = assets[index];
    if (!build_modeler_preview(copy)) return;
    assets::convert_to_inline_snapshot(copy);
    // The id is copied out first because the next call moves from the asset, and reading copy.id
    // in the same argument list would depend on evaluation order.
    const std::string asset_id = copy.id;
    const timeline_command_result r = execute(make_update_object_asset_command(asset_id, std::move(copy)));
    if (!r.ok) {
        core::logger::instance().log(core::log_level::error,
                                     fmt::format("[modeler] replace with editable failed: {}", r.message), true);
        return;
    }
    current_object_asset_index = index;
    refresh_editors();
    app_.request_runtime_sync(true);
    open_mesh_editor(index, false);
}

void editor_workspace::mesh_editor_undo() {
    if (!undo()) return;
    after_mesh_editor_history_step();
}

void editor_workspace::mesh_editor_redo() {
    if (!redo()) return;
    after_mesh_editor_history_step();
}

void editor_workspace::settle_modeler_edit(bool undoing) {
    if (mesh_editor == nullptr || !mesh_editor->has_unapplied_edit()) return;
    // Before an undo the pending edit is applied, so it becomes a step that can be undone. Before
    // a redo it is applied only when nothing can be redone; otherwise it is dropped so that the
    // waiting redo goes first.
    if (undoing || !app_.history().can_redo()) mesh_editor->apply_unapplied_edit(undoing ? "undo" : "redo");
    else mesh_editor->drop_unapplied_edit("a redo came first");
}

void editor_workspace::after_mesh_editor_history_step() {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    // The step may have removed meshes, so the selection is pulled back into range before anything
    // uses it.
    current_object_asset_index = clamped_index(current_object_asset_index, assets.size());
    app_.request_runtime_sync(true);
    if (mesh_editor == nullptr) return;
    mesh_editor->set_objects(assets);
    // The mesh that was open may not exist after the step, so the editor returns to its list.
    mesh_editor->show_list();
}

}  // namespace velmar::gamedev::engine::gui
