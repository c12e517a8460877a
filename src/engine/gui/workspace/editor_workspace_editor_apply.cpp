// The texture and mesh editors' applies, written into the record the editor opened, and the modeler's
// immediate preview build.
#include <algorithm>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/editing/command_builders.h"
#include "engine/editing/edit_history.h"
#include "engine/gui/inspector/property_editor_dialog.h"
#include "engine/gui/mesh_editor/mesh_opening_record.h"
#include "engine/gui/workspace/edit_keeping_validity.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/meshes/mesh_asset_evaluation.h"
#include "engine/meshes/template_parameters.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/mesh_dependants.h"
#include "engine/project/object_asset.h"
#include "engine/project/project.h"
#include "engine/project_validation/object_asset_checks.h"

namespace velmar::gamedev::engine::gui {

namespace {

void log_line(core::log_level level, const std::string& text) { core::logger::instance().log(level, text, false); }

// The record an editor opened: by its id when it has one (wherever it sits now), else by position.
template <typename Record>
std::optional<std::size_t> opened_record(const std::vector<Record>& list, const std::string& id, std::size_t index) {
    if (id.empty()) {
        if (index < list.size() && list[index].id.empty()) return index;
        return std::nullopt;
    }
    const auto it = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.id == id; });
    if (it == list.end()) return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
}

// A size the editor shows rounded (a stored 255.5 shows as 256) is kept as stored until another is typed.
void write_texture_side(parameter_list& params, const char* name, int shown) {
    const parameter* stored = find_parameter(params, name);
    if (stored != nullptr && std::holds_alternative<float>(stored->value) && parameter_int(params, name, 0) == shown)
        return;
    set_parameter(params, name, std::int32_t{shown});
}

// The editor's fields written over the texture's own: its name, the source and the generator parameters,
// each only where it differs from what the editor loaded. The rest keeps the record as it is now, also a
// default the editor shows for a value the record does not hold. Another template writes every field.
void write_texture_values(texture_asset& texture, const TextureEditor::values& v) {
    const TextureEditor::fields* was = v.loaded && v.loaded->template_id == v.template_id ? &*v.loaded : nullptr;
    const auto changed = [was, &v](auto member) { return was == nullptr || !(v.*member == was->*member); };
    using fields = TextureEditor::fields;
    if (changed(&fields::name)) texture.name = v.name;
    if (changed(&fields::template_id)) set_parameter(texture.params, "template_id", v.template_id);
    if (v.template_id == "texture.file") {
        if (changed(&fields::path)) set_parameter(texture.params, "path", v.path);
    } else {
        if (changed(&fields::width)) write_texture_side(texture.params, "width", v.width);
        if (changed(&fields::height)) write_texture_side(texture.params, "height", v.height);
    }
    for (const parameter& p : v.params) {
        const parameter* shown = was != nullptr ? find_parameter(was->params, p.name) : nullptr;
        if (shown == nullptr || !(shown->value == p.value)) set_parameter(texture.params, p.name, p.value);
    }
}

// Panels committed with nothing typed hand back the record as stored, or as the modeler opened it (a
// primitive's template shown as its recipe): nothing to write, and no step.
bool unchanged_by_modeler(const object_asset& edited, const object_asset& stored) {
    if (same_object_definition(edited, make_opening_record(0, stored, "", {}).object)) return true;
    std::ostringstream edited_text;
    std::ostringstream stored_text;
    project_format::write_object_asset(edited_text, edited);
    project_format::write_object_asset(stored_text, stored);
    return edited_text.str() == stored_text.str();
}

// The runtime's scene meshes of the asset and of every asset built from it are patched in place, in the same
// step: no runtime sync, unless one built from it no longer builds (the sync then draws it empty and reports
// it). Those that build are no longer listed as drawn empty.
void patch_runtime_meshes(ZudaDedudoApp& app, project& document, std::size_t index) {
    playback::runtime_context* ctx = app.runtime();
    std::vector<object_asset>& now = document.resources.object_assets;
    if (ctx == nullptr || index >= now.size()) return;
    const auto place = [ctx](std::size_t at, const renderer::mesh& built) {
        if (at >= ctx->scene.meshes.size()) return;
        renderer::mesh& mesh = ctx->scene.meshes[at];
        mesh = built;
        for (renderer::mesh_instance& instance : ctx->scene.instances) {
            if (instance.mesh_index == at) instance.update_world_bounds(mesh);
        }
    };
    place(index, now[index].evaluated_mesh.get());
    ctx->forget_mesh_build_failure(now[index].id);
    // The edited mesh is built already: what follows it starts from that build, not from its recipe again.
    assets::mesh_build_cache cache;
    if (!now[index].id.empty()) cache.built.emplace(now[index].id, now[index].evaluated_mesh.get());
    for (const std::size_t at : mesh_dependants(now, now[index].id)) {
        try {
            place(at, assets::build_object_asset_mesh(ctx->templates, ctx->primitive_builder, ctx->resource_manager,
                                                      now[at], &document.resources, &cache, {}));
            ctx->forget_mesh_build_failure(now[at].id);
        } catch (const std::exception& e) {
            log_line(core::log_level::error,
                     fmt::format("[modeler] mesh '{}' built from '{}' failed: {}", now[at].id, now[index].id, e.what()));
            app.request_runtime_sync(true);
            return;
        }
    }
}

}  // namespace

void editor_workspace::apply_texture_editor_values(const TextureEditor::values& values) {
    project& p = document();
    const std::optional<std::size_t> at = opened_record(p.resources.textures, values.id, values.index);
    if (!at) {
        log_line(core::log_level::warning, fmt::format("[materials] apply rejected index={} size={}", values.index,
                                                       p.resources.textures.size()));
        if (!values.id.empty()) show_message("TEXTURE APPLY FAILED", fmt::format("Texture '{}' no longer exists", values.id));
        return;
    }
    const std::size_t index = *at;
    const std::string id = p.resources.textures[index].id;
    log_line(core::log_level::info, fmt::format("[materials] apply texture index={} id={} name={} template={}", index,
                                                id, values.name, values.template_id));
    // What its pixels were built from: an apply that changes none of it (a rename) builds nothing.
    const texture_asset before = p.resources.textures[index];
    // Consecutive applies to one texture fold into one step. A project that validated keeps validating:
    // a value that would break it (a cubemap face no longer square, say) is refused and nothing changes.
    const timeline_command_result r = execute_edit_keeping_validity(
        app_.history(), p, app_.project_path(), timeline_change_kind::value, "texture editor " + id, [&](project& q) {
            texture_asset& texture = q.resources.textures[index];
            const texture_asset before = texture;
            write_texture_values(texture, values);
            return timeline_command_result{true, !(texture == before), timeline_change_kind::value, {}};
        });
    if (!r.ok) {
        log_line(core::log_level::error, fmt::format("[materials] apply refused: {}", r.message));
        show_message("TEXTURE APPLY FAILED", r.message);
        // The editor shows the texture as it stays.
        if (texture_editor != nullptr && texture_editor->current_id == id)
            texture_editor->open_texture(index, p.resources.textures[index], built_texture(id));
        return;
    }

    current_texture_index = index;
    const texture_asset& after = document().resources.textures[index];
    const bool building = app_.texture_builds().queue_changed(index, &before, after, app_.project_path(), true);
    if (!building) {
        // No build reports back: the views follow the record now, and the editor shows how its picture stands.
        if (r.changed) app_.editor_refresh_pending = app_.timeline_rebuild_pending = app_.stats_refresh_pending = true;
        texture_build_status(id, app_.texture_builds().failed(index) ? "Error" : "Applied");
    }
    if (inspector != nullptr && inspector->visible && inspector->target.kind == 11) {
        const property_editor_target_ref target = inspector->target;
        property_editor_open(document(), target);
    }
}

void editor_workspace::apply_mesh_editor_values(const MeshEditor::values& values) {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    const std::optional<std::size_t> at = opened_record(assets, values.object.id, values.object_index);
    if (!at) {
        log_line(core::log_level::warning,
                 fmt::format("[modeler] apply rejected index={} size={}", values.object_index, assets.size()));
        if (!values.object.id.empty())
            show_message("MESH APPLY FAILED", fmt::format("Object asset '{}' no longer exists", values.object.id));
        return;
    }
    const std::size_t index = *at;
    log_line(core::log_level::info, fmt::format("[modeler] apply object index={} name={} source_kind={}", index,
                                                values.object.name, static_cast<int>(values.object.source_kind)));
    object_asset edited = values.object;
    edited.id = assets[index].id;
    if (unchanged_by_modeler(edited, assets[index])) {
        log_line(core::log_level::info, fmt::format("[modeler] apply of object index={} changes nothing", index));
        return;
    }

    std::vector<project_validation::issue> issues;
    project_validation::check_object_asset(edited, document(), issues);
    if (!issues.empty()) {
        const std::string report = project_validation::format_issues(issues);
        log_line(core::log_level::error, fmt::format("[modeler] apply refused: {}", report));
        show_message("MESH APPLY FAILED", report);
        return;
    }

    const std::string id = edited.id;
    const timeline_command_result r = execute(make_update_object_asset_command(id, std::move(edited)));
    if (!r.ok) {
        log_line(core::log_level::error, fmt::format("[modeler] apply command failed: {}", r.message));
        return;
    }
    app_.set_pending_edit(app_.history().has_unsaved_changes());
    patch_runtime_meshes(app_, document(), index);
    app_.editor_refresh_pending = true;
    app_.timeline_rebuild_pending = true;
    app_.stats_refresh_pending = true;
}

bool editor_workspace::build_modeler_preview(object_asset& asset) {
    playback::runtime_context* ctx = app_.runtime();
    if (ctx == nullptr) return false;
    log_line(core::log_level::info, "[modeler] flushing deferred updates before preview");
    app_.process_deferred_updates();
    try {
        const parameter_list resolved =
            ctx->templates.resolve_mesh_parameters(assets::collect_template_parameters(asset));
        const parameter* named = find_parameter(resolved, "texture");
        const std::string* texture_name = named != nullptr ? std::get_if<std::string>(&named->value) : nullptr;
        renderer::mesh built = assets::build_object_asset_mesh(ctx->templates, ctx->primitive_builder,
                                                               ctx->resource_manager, asset,
                                                               &document().resources, nullptr, {});
        // The mesh holds the pixels it draws with: a later store or clear of the cache leaves them alive.
        const std::shared_ptr<const core::pixel_data> image =
            texture_name != nullptr ? built_texture(*texture_name) : nullptr;
        built.texture_owner = image;
        built.texture = image.get();
        built.material_texture_owners.assign(built.material_texture_ids.size(), nullptr);
        built.material_textures.assign(built.material_texture_ids.size(), nullptr);
        for (std::size_t slot = 0; slot < built.material_texture_ids.size(); ++slot) {
            const std::string& name = built.material_texture_ids[slot];
            if (name.empty()) continue;
            built.material_texture_owners[slot] = built_texture(name);
            built.material_textures[slot] = built.material_texture_owners[slot].get();
        }
        asset.evaluated_mesh = std::move(built);
        return true;
    } catch (...) {
        // Unknown templates and operator errors alike: the caller shows the failure.
        return false;
    }
}

}  // namespace velmar::gamedev::engine::gui
