// The texture editor's list actions: a new texture, the preview of a listed texture and the deletion of
// one with every use other records make of it, asked first when there is any.
#include "engine/gui/workspace/editor_workspace.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/assets/texture_asset_builder.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/editing/edit_history.h"
#include "engine/editing/resource_deletion.h"
#include "engine/editing/runtime_resource_changes.h"
#include "engine/gui/asset_editors/texture_editor.h"
#include "engine/gui/workspace/list_view_in_place.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/project.h"
#include "gui/gui_panel.h"

namespace velmar::gamedev::engine::gui {

void editor_workspace::preview_texture(std::uint64_t index) {
    if (texture_editor == nullptr) return;
    const std::vector<texture_asset>& textures = document().resources.textures;
    if (index >= textures.size()) return;
    current_texture_index = index;
    const texture_asset& texture = textures[index];
    // Shared, so a rebuild or a clear of the cache while the editor shows them never frees them.
    std::shared_ptr<const core::pixel_data> pixels = built_texture(texture.id);
    const bool built = pixels != nullptr;
    texture_editor->show_texture_preview(index, texture, std::move(pixels));
    if (!built && index < document().resources.textures.size())
        app_.texture_builds().queue(index, document().resources.textures[index], app_.project_path(), false);
}

void editor_workspace::new_texture() {
    const std::uint64_t index = add_texture();
    current_texture_index = index;
    const std::vector<texture_asset>& textures = document().resources.textures;
    core::logger::instance().log(
        core::log_level::info,
        fmt::format("[materials] new texture index={} count={} (deferred runtime rebuild)", index, textures.size()),
        false);
    if (texture_editor != nullptr) texture_editor->set_textures(textures);
    if (index < textures.size()) open_texture_editor(index);
}

void editor_workspace::ask_before_deleting(std::size_t uses, const char* title, const std::string& label,
                                          std::function<void()> remove) {
    if (uses == 0) {
        remove();
        return;
    }
    show_confirm(title,
                 fmt::format("'{}' is used by {} item{}: delete it and clear them?", label, uses, uses == 1 ? "" : "s"),
                 "DELETE", "CANCEL", std::move(remove), {});
    bring_to_front(editor_dialog::message);
}

void editor_workspace::delete_texture(std::uint64_t index) {
    const std::vector<texture_asset>& textures = document().resources.textures;
    if (index >= textures.size()) return;
    const std::string id = textures[index].id;
    ask_before_deleting(count_texture_uses(document(), id), "DELETE TEXTURE", record_label(textures[index]),
                        [this, id] { delete_texture_by_id(id); });
}

void editor_workspace::delete_texture_by_id(const std::string& id) {
    const std::optional<std::size_t> index = index_of_record(document().resources.textures, id);
    if (!index) {
        show_message("DELETE TEXTURE", fmt::format("Texture '{}' no longer exists.", id));
        return;
    }
    app_.history().execute_edit(app_.project(), timeline_change_kind::material, {}, [&id](project& p) {
        delete_texture_and_uses(p, id);
        return timeline_command_result{true, true, timeline_change_kind::none, {}};
    });
    const std::vector<texture_asset>& textures = document().resources.textures;
    current_texture_index = textures.empty() ? 0 : std::min<std::uint64_t>(*index, textures.size() - 1);
    refresh_editors();
    app_.sync_runtime(true);
    if (texture_editor == nullptr) return;
    texture_editor->set_textures(document().resources.textures);
    list_view_in_place(*texture_editor);
}

void editor_workspace::follow_resource_changes(const runtime_resource_changes& changes) {
    const std::vector<texture_asset>& now = document().resources.textures;
    const auto listed = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // Meshes hold the pixels they were built with: the textures built from other inputs now are built again
    // from their records (each stored under a new revision, so no cache keeps the old picture), then the
    // rebuild builds the meshes from them. A rename builds nothing.
    if (changes.any) {
        if (playback::runtime_context* ctx = app_.runtime()) {
            for (std::size_t i = 0; i < now.size(); ++i) {
                const texture_asset& t = now[i];
                if (!listed(changes.rebuilt_textures, t.id)) continue;
                // A background build of the record before the step must not land over this one.
                app_.texture_builds().supersede(i);
                try {
                    assets::build_texture_asset(ctx->templates, ctx->resource_manager, t, app_.project_path());
                } catch (const std::exception& e) {
                    show_message("TEXTURE NOT BUILT",
                                 fmt::format("Texture '{}' could not be built: {}", t.id, e.what()));
                }
            }
        }
        app_.sync_runtime(true);
    }
    const auto changed = [&](const std::string& id) { return listed(changes.textures, id); };
    if (texture_editor == nullptr || texture_editor->mode != 1 || texture_editor->current_id.empty()) return;
    const std::string id = texture_editor->current_id;
    const auto it = std::find_if(now.begin(), now.end(), [&](const texture_asset& t) { return t.id == id; });
    if (it == now.end() || !changed(id)) return;
    // The panels hold the values from before the step: an edit from them would write those back.
    const auto index = static_cast<std::uint64_t>(it - now.begin());
    const texture_asset texture = *it;
    const bool shown = texture_editor->window != nullptr && texture_editor->window->visible;
    texture_editor->open_texture(index, texture, built_texture(id));
    if (!shown && texture_editor->window != nullptr) texture_editor->window->visible = false;
}

}  // namespace velmar::gamedev::engine::gui
