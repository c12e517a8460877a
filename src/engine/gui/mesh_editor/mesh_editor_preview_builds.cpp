// The working copy's preview builds (synchronous, or asynchronous with revision tokens) and the automatic
// apply of committed edits.
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/gui/asset_editors/fire_callback.h"
#include "engine/gui/mesh_editor/mesh_editor.h"
#include "engine/gui/mesh_editor/mesh_recipe_vocabulary.h"

namespace velmar::gamedev::engine::gui {

namespace {

constexpr int k_info = static_cast<int>(core::log_level::info);
constexpr int k_debug = static_cast<int>(core::log_level::debug);

bool same_operators(const std::vector<mesh_recipe_operator>& a, const std::vector<mesh_recipe_operator>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const mesh_recipe_operator& x = a[i];
        const mesh_recipe_operator& y = b[i];
        if (x.id != y.id || x.enabled != y.enabled || x.type != y.type || x.params != y.params ||
            x.secondary_mesh_id != y.secondary_mesh_id || !same_operators(x.operand_operators, y.operand_operators))
            return false;
    }
    return true;
}

bool same_tuning(const renderer::csg::tuning_parameters& a, const renderer::csg::tuning_parameters& b) {
    return a.eps == b.eps && a.min_area == b.min_area && a.max_depth == b.max_depth && a.cut_eps == b.cut_eps;
}

// Everything a build reads from the object; the built mesh, topology and CSG data are what it writes.
bool same_definition(const object_asset& a, const object_asset& b) {
    return a.id == b.id && a.name == b.name && a.group == b.group && a.source_kind == b.source_kind &&
           a.source_object_id == b.source_object_id && a.params == b.params &&
           a.recipe.source.primitive == b.recipe.source.primitive && a.recipe.source.params == b.recipe.source.params &&
           same_operators(a.recipe.operators, b.recipe.operators) && same_tuning(a.csg_tuning, b.csg_tuning) &&
           a.shader_id == b.shader_id && a.editable_mesh.block() == b.editable_mesh.block();
}

}  // namespace

void MeshEditor::refresh_preview(bool commit) {
    capture_panel_values();
    working_object.csg_tuning = csg_tuning.read_fields(csg_tuning.values);
    csg_tuning.set_values(working_object.csg_tuning);
    if (working_object.source_kind == object_source_kind::recipe && working_object.recipe.source.primitive.empty())
        working_object.recipe.source.primitive = "cube";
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
    show_result(ok);
    refresh_impacted_faces();
    if (ok && unapplied_edit && !opening && on_apply) auto_apply("auto-apply");
}

void MeshEditor::request_build(bool commit) {
    commit_pending = commit;
    preview_revision += 1;
    requested_object = working_object;
    const auto request = request_preview_build;
    request(preview_revision, working_object);
}

void MeshEditor::apply_async_preview_result(std::uint64_t token, object_asset object, bool ok) {
    if (token != preview_revision) return;
    // Built for another object: the working copy is not what was requested any more.
    if (ok && object.id != requested_object.id) return;
    // Changes made since the request stay: only what the build writes is taken, and the new state is built.
    const bool changed = !same_definition(working_object, requested_object);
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
    log(k_info, fmt::format("[modeler] applying the unapplied edit of object_index={} name={} before leaving it ({})",
                            object_index, working_object.name, reason));
    const values v = make_values();
    unapplied_edit = false;
    fire(on_apply, v);
    return true;
}

MeshEditor::values MeshEditor::make_values() {
    values v;
    v.object_index = object_index;
    v.object = working_object;
    v.object.name = identity.name();
    if (is_operand_source_node()) {
        if (mesh_recipe_operator* op = find_operator(selected_path)) {
            const parameter* stored = find_parameter(op->params, "primitive");
            const std::string* text = stored ? std::get_if<std::string>(&stored->value) : nullptr;
            set_parameter_string(op->params, "primitive", text ? *text : std::string("cube"));
            primitive_panel.read_parameters(op->params, false);
        }
    } else if (is_source_node() && v.object.source_kind == object_source_kind::recipe) {
        // The primitive rows hold the source only while the source node is selected; otherwise they show
        // whatever operand was selected last.
        primitive_panel.read_parameters(v.object.recipe.source.params, true);
    }
    return v;
}

}  // namespace velmar::gamedev::engine::gui
