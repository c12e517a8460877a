// The property inspector's apply: its values written into the record it opened, as a history step,
// then the views, the runtime and, for a texture, the rebuild and the texture editor.
#include <fmt/format.h>

#include <memory>
#include <optional>

#include "engine/app/zudadedudo_app.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/editing/edit_history.h"
#include "engine/editing/property_values_apply.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/workspace/edit_keeping_validity.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/keyframe_time_key.h"
#include "engine/project/project.h"
#include "engine/project/property_target.h"

namespace velmar::gamedev::engine::gui {

namespace {

// A record by kind and ids, a keyframe also by its time to the microsecond.
std::string record_key(const property_editor_target_ref& t) {
    return fmt::format("{}|{}|{}|{}|{}", t.kind, t.scene_id, t.item_id, t.modifier_id,
                       t.has_keyframe ? keyframe_time_key(t.keyframe_time) : -1);
}

}  // namespace

timeline_command_result editor_workspace::apply_property_editor_values(const property_editor_values& values) {
    project& p = document();
    // Positions alone are taken once, as they stand, and then kept to by ids like an opened target.
    std::optional<property_editor_values> bound;
    std::string record;
    // A texture's record before the apply: only a change to what its pixels are built from builds them again.
    std::optional<texture_asset> texture_before;
    if (std::optional<property_editor_target_ref> at = resolve_property_target(p, values.target)) {
        if (at->kind == 0 && at->item_index < p.resources.textures.size())
            texture_before = p.resources.textures[at->item_index];
        if (!at->bound) {
            bind_property_target(p, *at);
            bound = values;
            bound->target = *at;
        }
        record = record_key(*at);
    }
    const property_editor_values& v = bound ? *bound : values;
    // Applies to the record the previous apply left fold into its step.
    if (record.empty() || record != property_apply_record_)
        property_apply_merge_key_ = fmt::format("property editor {}", ++property_apply_steps_);

    property_apply_outcome outcome;
    // A project that validated keeps validating: a pair of values validation refuses (a fog end before its
    // start, say) is refused with its reasons and nothing changes.
    const timeline_command_result r =
        execute_edit_keeping_validity(app_.history(), p, app_.project_path(), property_change_kind(v.target.kind),
                                      property_apply_merge_key_, [&v, &outcome](project& q) {
                                          outcome = apply_property_values(q, v);
                                          return outcome.result;
                                      });
    property_apply_record_ = r.ok ? record_key(outcome.target) : std::string();

    const std::int32_t kind = outcome.target.kind;
    const std::size_t texture_index = outcome.target.item_index;
    bool texture_building = false;
    if (r.ok && kind == 0 && texture_index < p.resources.textures.size()) {
        current_texture_index = texture_index;
        const texture_asset* before = texture_before ? &*texture_before : nullptr;
        texture_building = app_.texture_builds().queue_changed(texture_index, before, p.resources.textures[texture_index],
                                                               app_.project_path(), true);
    }
    property_editor_applying_ = true;
    refresh_after_edit();
    property_editor_applying_ = false;
    if (r.ok && r.changed && outcome.sync_runtime) app_.sync_runtime(true);

    if (r.ok && kind == 0 && texture_editor != nullptr && texture_index < document().resources.textures.size()) {
        const texture_asset& texture = document().resources.textures[texture_index];
        property_editor_hide();
        texture_editor->open_texture(texture_index, texture, built_texture(texture.id));
        // A rebuild queued above reports back by the texture's id.
        texture_editor->status = texture_building                                   ? "Queued"
                                 : app_.texture_builds().failed(texture_index) ? "Error"
                                                                               : "Applied";
        texture_editor->refresh_info();
    }
    return r;
}

void editor_workspace::texture_build_status(const std::string& id, const std::string& status) {
    if (texture_editor == nullptr || id.empty() || texture_editor->current_id != id) return;
    texture_editor->status = status;
    texture_editor->refresh_info();
}

void editor_workspace::texture_build_stored(const std::string& id) {
    if (texture_editor == nullptr) return;
    texture_editor->show_build_result(id, built_texture(id), "Applied");
}

}  // namespace velmar::gamedev::engine::gui
