// The working copy's preview builds (synchronous, or asynchronous with revision tokens) and the automatic
// apply of committed edits.
#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_opening_record.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"
#include "gui/gui_label.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr int k_info = static_cast<int>(core::log_level::info);
constexpr int k_debug = static_cast<int>(core::log_level::debug);

}  // namespace

void MeshEditor::refresh_preview(bool commit) {
    if (!read_only_reason.empty()) {
        // Shown as stored: nothing the panels hold is taken, built or applied.
        if (commit && !opening) notice(read_only_reason);
        show_result(true);
        return;
    }
    // A refused value is not an edit: nothing is committed or built until the user mends it.
    if (!capture_panel_values()) return;
    working_object.csg_tuning = csg_tuning.read_fields(csg_tuning.values);
    csg_tuning.set_values(working_object.csg_tuning);
    if (working_object.source_kind == object_source_kind::recipe && working_object.recipe.source.primitive.empty())
        working_object.recipe.source.primitive = "cube";
    recipe_tree.show_name_and_source(working_object);
    log(k_debug, fmt::format("[modeler] preview refresh object_index={} commit={} node={}", object_index, commit,
                             selected_node));
    if (commit) unapplied_edit = true;
    if (request_preview_build) {
        request_build(commit);
        return;
    }
    bool ok = false;
    if (build_preview_mesh) {
        const auto build = build_preview_mesh;
        ok = build(working_object);
    }
    newest_build = ok ? build_state::succeeded : build_state::failed;
    show_result(ok);
    refresh_impacted_faces();
    if (ok && unapplied_edit && !opening && on_apply) auto_apply("auto-apply");
}

void MeshEditor::request_build(bool commit) {
    commit_pending = commit;
    preview_revision += 1;
    requested_object = working_object;
    newest_build = build_state::running;
    const auto request = request_preview_build;
    request(preview_revision, working_object);
}

void MeshEditor::apply_async_preview_result(std::uint64_t token, object_asset object, bool ok) {
    if (token != preview_revision) return;
    // Built for another object: the working copy is not what was requested any more.
    if (ok && object.id != requested_object.id) return;
    // Changes made since the request stay: only what the build writes is taken, and the new state is built.
    const bool changed = !same_object_definition(working_object, requested_object);
    if (ok && !changed) {
        working_object = std::move(object);
    } else if (ok) {
        working_object.evaluated_mesh = std::move(object.evaluated_mesh);
        working_object.evaluated_topology = std::move(object.evaluated_topology);
        working_object.csg_diagnostics = std::move(object.csg_diagnostics);
    }
    show_result(ok);
    refresh_impacted_faces();
    const bool pending = commit_pending;
    commit_pending = false;
    if (changed && request_preview_build) {
        request_build(pending);
        return;
    }
    newest_build = ok ? build_state::succeeded : build_state::failed;
    if (ok && unapplied_edit && !opening && on_apply) auto_apply("async auto-apply");
}

void MeshEditor::show_result(bool ok) {
    preview_panel.show_result(working_object, ok, static_cast<int>(display_mode), use_lights, overlay_mask());
}

void MeshEditor::auto_apply(const char* what) {
    log(k_info, fmt::format("[modeler] {} object_index={} name={}", what, object_index, working_object.name));
    const values v = make_values();
    unapplied_edit = false;
    fire(on_apply, v);
}

bool MeshEditor::apply_unapplied_edit(std::string_view reason) {
    if (!unapplied_edit || !object_open || !on_apply) return false;
    if (newest_build == build_state::running) {
        // Its answer would come after the object was left: the edit is built now, so what is applied
        // carries its own mesh, and the answer still on its way is no longer the newest.
        if (!build_preview_mesh) return drop_unapplied_edit("its mesh build had not finished");
        preview_revision += 1;
        commit_pending = false;
        const auto build = build_preview_mesh;
        const bool ok = build(working_object);
        newest_build = ok ? build_state::succeeded : build_state::failed;
        show_result(ok);
    }
    if (newest_build != build_state::succeeded) return drop_unapplied_edit("its mesh build failed");
    log(k_info, fmt::format("[modeler] applying the unapplied edit of object_index={} name={} before leaving it ({})",
                            object_index, working_object.name, reason));
    const values v = make_values();
    unapplied_edit = false;
    fire(on_apply, v);
    return true;
}

bool MeshEditor::drop_unapplied_edit(std::string_view reason) {
    if (!unapplied_edit) return false;
    unapplied_edit = false;
    commit_pending = false;
    const std::string& name = working_object.name.empty() ? working_object.id : working_object.name;
    notice(fmt::format("The edit of mesh '{}' was not applied: {}.", name, reason));
    return true;
}

void MeshEditor::notice(const std::string& text) {
    log(static_cast<int>(core::log_level::warning), "[modeler] " + text);
    if (preview_panel.status_label) preview_panel.status_label->set_text(text);
    fire(on_notice, text);
}

MeshEditor::values MeshEditor::make_values() {
    values v;
    v.object_index = object_index;
    v.object = working_object;
    v.object.name = identity.name();
    if (is_operand_source_node()) {
        // The operand's primitive is written only when picked; the rows only where typed.
        if (mesh_recipe_operator* op = find_operator(selected_path)) primitive_panel.read_parameters(op->params);
    } else if (is_source_node() && v.object.source_kind == object_source_kind::recipe) {
        // The primitive rows hold the source only while the source node is selected; otherwise they show
        // whatever operand was selected last.
        primitive_panel.read_parameters(v.object.recipe.source.params);
    }
    return v;
}

}  // namespace velmar::gamedev::engine::gui
