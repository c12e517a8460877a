// The resource editors opened on project records, the project's lists pushed into them, and the built
// pixels they show (always shared, never pointers into the runtime's cache).
#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "core/logger.h"
#include "engine/app/zudadedudo_app.h"
#include "engine/assets/texture_build_queue.h"
#include "engine/gui/asset_editors/audio_editor.h"
#include "engine/gui/asset_editors/texture_preview_control.h"
#include "engine/gui/explorer/object_explorer.h"
#include "engine/gui/workspace/editor_workspace.h"
#include "engine/playback/runtime_context.h"
#include "engine/project/app_paths.h"
#include "engine/project/project.h"
#include "gui/gui_manager.h"
#include "gui/gui_panel.h"
#include "gui/gui_slider.h"
#include "platform/audio_decoding.h"
#include "platform/audio_player.h"

namespace velmar::gamedev::engine::gui {

namespace {

void log_line(core::log_level level, const std::string& text) { core::logger::instance().log(level, text, false); }

void bring_window_to_front(toolkit::gui_manager& manager, toolkit::gui_panel* window) {
    if (window != nullptr) manager.bring_to_front(window);
}

// Clears the audio editor's guard however the opening ends.
struct busy_scope {
    // A reference to the caller's flag, which must outlive this scope.
    bool& flag;
    explicit busy_scope(bool& f) : flag(f) { flag = true; }
    ~busy_scope() { flag = false; }
    // Copying is ruled out because a copy's destructor would lower the flag while the first scope
    // was still running.
    busy_scope(const busy_scope&) = delete;
    busy_scope& operator=(const busy_scope&) = delete;
};

}  // namespace

// Returns null without a runtime or for an empty id, and callers take null as "no picture to
// show". The lookup also yields a revision, which is dropped here.
std::shared_ptr<const core::pixel_data> editor_workspace::built_texture(const std::string& id) {
    playback::runtime_context* ctx = app_.runtime();
    if (ctx == nullptr || id.empty()) return nullptr;
    return ctx->resource_manager.find_texture_with_revision(id).texture;
}

// Each editor is checked on its own, so this works with any subset of them created. The mesh
// editor needs the texture list twice, as its surface and operator panels each keep their own
// choices.
void editor_workspace::refresh_editors() {
    const project& p = document();
    if (object_explorer != nullptr) object_explorer->rebuild_tree(p, app_.texture_ids());
    if (mesh_editor != nullptr) {
        mesh_editor->set_objects(p.resources.object_assets);
        mesh_editor->surface_panel.set_texture_choices(p.resources.textures);
        mesh_editor->operator_panel.set_texture_choices(p.resources.textures);
    }
    if (texture_editor != nullptr) texture_editor->set_textures(p.resources.textures);
    if (audio_editor != nullptr) audio_editor->set_tracks(p.resources.audio_tracks);
}

// Brings the open editors in line with a finished rebuild. After a failed one the texture preview
// is offered no image, and the mesh panels keep the choices they already have.
void editor_workspace::runtime_rebuilt(bool ok) {
    if (texture_editor != nullptr) {
        TextureEditor& t = *texture_editor;
        // The texture on display by its id; whatever the rebuild left under it, or nothing.
        TextureEditor::image_ptr image = ok ? built_texture(t.current_id) : nullptr;
        // The editor's own status goes back in, so a rebuild brings no new status text. When the
        // result is not taken, the picture is cleared in both places that hold it, the editor and
        // its preview control, before the info is refreshed.
        if (!t.show_build_result(t.current_id, image, t.status)) {
            t.preview_image = nullptr;
            if (t.edit_space.preview.control != nullptr) t.edit_space.preview.control->image = nullptr;
            t.refresh_info();
        }
    }
    if (ok && mesh_editor != nullptr) {
        const project& p = document();
        mesh_editor->surface_panel.set_texture_choices(p.resources.textures);
        mesh_editor->operator_panel.set_texture_choices(p.resources.textures);
    }
}

void editor_workspace::open_texture_editor(std::uint64_t index) {
    const std::vector<texture_asset>& textures = document().resources.textures;
    if (texture_editor == nullptr || index >= textures.size()) {
        log_line(core::log_level::warning,
                 fmt::format("[materials] open_texture_editor rejected index={} size={}", index, textures.size()));
        return;
    }
    current_texture_index = index;
    // A copy, so the values handed to the editor do not depend on the project's list staying put
    // through the workspace change below.
    const texture_asset texture = textures[index];
    log_line(core::log_level::info,
             fmt::format("[materials] open texture index={} id={} name={}", index, texture.id, texture.name));
    // May be null when the texture has no built pixels yet; the editor opens all the same, and the
    // build queue is asked for them afterwards.
    TextureEditor::image_ptr image = built_texture(texture.id);
    app_.set_workspace(workspace_mode::materials);
    setup_main_menu();
    texture_editor->open_texture(index, texture, std::move(image));
    app_.texture_builds().find_or_queue(index, document().resources.textures, app_.project_path());
    bring_window_to_front(texture_editor->manager, texture_editor->window);
}

void editor_workspace::open_mesh_editor(std::uint64_t index, bool activate) {
    const std::vector<object_asset>& assets = document().resources.object_assets;
    if (mesh_editor == nullptr || index >= assets.size()) {
        log_line(core::log_level::warning,
                 fmt::format("[modeler] open_mesh_editor rejected index={} size={}", index, assets.size()));
        return;
    }
    current_object_asset_index = index;
    // A copy: opening applies the edit of the object left, which may change the project's list.
    const object_asset asset = assets[index];
    log_line(core::log_level::info, fmt::format("[modeler] open object index={} id={} name={} activate={}", index,
                                                asset.id, asset.name, activate));
    MeshEditor& m = *mesh_editor;
    // The choices and the object list go in before the object is opened, so the panels already
    // know the textures it may name.
    m.surface_panel.set_texture_choices(document().resources.textures);
    m.operator_panel.set_texture_choices(document().resources.textures);
    m.set_objects(assets);
    m.open_object(index, asset);
    if (activate) switch_workspace_mode(2);
    // Read from the member again instead of through m, since opening the object and switching the
    // workspace have run in between.
    if (mesh_editor != nullptr) bring_window_to_front(mesh_editor->manager, mesh_editor->window);
}

// A re-entrant call or a missing editor changes nothing, while a bad index (3 with three tracks,
// say) also resets the open track and lays the editor out again. With preview set, the source file
// is decoded and given a player before the editor is filled.
void editor_workspace::open_audio_editor(std::uint64_t index, bool activate, bool preview) {
    const std::vector<audio_track>& tracks = document().resources.audio_tracks;
    if (audio_editor_opening) {
        log_line(core::log_level::warning, "[composer] open_audio_editor rejected (re-entrant call)");
        return;
    }
    if (audio_editor == nullptr) {
        log_line(core::log_level::warning, "[composer] open_audio_editor rejected (null editor)");
        return;
    }
    AudioEditor& a = *audio_editor;
    if (tracks.empty() || index >= tracks.size()) {
        log_line(core::log_level::warning,
                 tracks.empty() ? std::string("[composer] open_audio_editor rejected (no audio tracks)")
                                : fmt::format("[composer] open_audio_editor rejected index={} size={}", index,
                                              tracks.size()));
        a.track_open = 0;
        a.layout();
        return;
    }
    // Raised only after the checks, so the early returns above never touch the flag. From here on,
    // a nested call is turned away until this one ends, also by an exception.
    busy_scope busy(audio_editor_opening);
    current_audio_index = index;
    // Refers into the project's list, so nothing may resize that list before the last use, the
    // stored duration below. The workspace switch comes after it.
    const audio_track& track = tracks[index];
    log_line(core::log_level::info, fmt::format("[composer] open track index={} id={} name={} activate={} preview={}",
                                                index, track.id, track.name, activate, preview));

    std::string status = "Selected";
    if (preview) {
        const std::filesystem::path resolved = core::resolve_project_resource_path(app_.project_path(), track.path);
        reset_audio_preview();
        preview_track_index = index;
        // Set before the file is looked at and left set when loading fails, so this flag alone
        // does not mean there is something to play; the player must be checked too.
        preview_loaded = true;
        std::error_code ec;
        // With the error code, exists does not throw: a path that cannot be queried gives false
        // and is reported as missing.
        if (resolved.empty() || !std::filesystem::exists(resolved, ec)) {
            preview_status = "Audio source is missing";
            status = preview_status;
            a.playback_state = 5;
        } else {
            // Decoded into a local first, so a failed decode, signalled by any nonzero result,
            // leaves no partial data in preview_audio.
            runtime::decoded_audio decoded;
            if (runtime::decode_audio_file(&decoded, resolved.string().c_str()) != 0) {
                preview_status = "Audio preview load failed";
                status = preview_status;
                a.playback_state = 5;
            } else {
                preview_audio = std::move(decoded);
                preview_path = resolved.string();
                // The player is given the member's address, so the audio has to be moved in first;
                // the local is gone once this block ends.
                preview_player = runtime::audio_player::create(&preview_audio);
                preview_state = 0;
                preview_status.clear();
                preview_completed = false;
                status = "Ready to preview";
                a.playback_state = 1;
            }
        }
    } else {
        a.playback_state = 1;
    }
    a.set_status(status);
    a.layout();

    a.set_tracks(tracks);
    a.select_track(index, track);
    // Selecting shows the track's details afresh; the status line keeps what the opening found.
    a.set_status(status);
    a.edit_space.equalizer_gains = preview_equalizer_gains;
    // The gains are indexed by slider, so there must be at least as many gains as slider slots.
    // Slots without a slider are skipped.
    for (std::size_t band = 0; band < a.edit_space.eq_sliders.size(); ++band) {
        if (toolkit::gui_slider* slider = a.edit_space.eq_sliders[band]) slider->set_value(preview_equalizer_gains[band]);
    }
    // A preview loaded by an earlier call counts if it belongs to this track. With track 2
    // previewed, opening track 4 without a preview uses track 4's stored duration, while reopening
    // track 2 uses the player's.
    const bool previewing = preview_loaded && preview_track_index == index && preview_player != nullptr;
    const double duration =
        previewing ? runtime::audio_player::duration(preview_player.get()) : track.decoded.duration;
    a.set_playback_position(0.0f, static_cast<float>(duration));

    if (activate) switch_workspace_mode(3);
    if (audio_editor != nullptr) bring_window_to_front(audio_editor->manager, audio_editor->window);
}

// Loads the preview without switching the workspace; the audio editor's window still comes to the
// front.
void editor_workspace::open_playlist_track(std::uint64_t index) { open_audio_editor(index, false, true); }

}  // namespace velmar::gamedev::engine::gui
